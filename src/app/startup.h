// Start-up of the program, from its arguments to its exit status.
#pragma once

namespace kestrum {

// Runs the program with the process's arguments; returns the exit status.
int RunApplication(int argc, char** argv);

}  // namespace kestrum
