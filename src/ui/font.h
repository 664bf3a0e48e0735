// The one font of every window.
#pragma once

#include <QFont>

namespace kestrum {

// A Japanese proportional Gothic, 12 pixels high: the first of a list that is
// installed, so that every label is drawn in one font.
QFont WindowFont();

}  // namespace kestrum
