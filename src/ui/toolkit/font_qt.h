// The one font of every window (the Qt backend's).
#pragma once

#include <QFont>

class QLabel;

namespace kestrum::ui {

// A Japanese proportional Gothic, 12 pixels high: the first of a list that is
// installed, so that every label is drawn in one font.
QFont WindowFont();

// Widens `label` to its text where the font draws it wider than designed:
// labels size themselves to what they say, so none is ever cut.
void FitToText(QLabel* label);

}  // namespace kestrum::ui
