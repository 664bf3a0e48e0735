// The engine's seam for tests, which hold a run where they need it: a call
// as a reading thread starts a directory. Not part of the engine's interface:
// only the readers and the tests include it; the program sets no hook.
#pragma once

#include <functional>
#include <string>

namespace kestrum {

// Called by a reading thread as it starts a directory, with the directory's
// prefix, outside the walk's lock; it may block, holding that thread there.
using TDirectoryHook = std::function<void(const std::string& prefix)>;

// Makes `hook` the one that walks started from now on call; an empty one, none.
void SetDirectoryHook(TDirectoryHook hook);

// The hook that a walk starting now calls.
TDirectoryHook DirectoryHook();

}  // namespace kestrum
