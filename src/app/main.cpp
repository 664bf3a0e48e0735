/*
 * Entry point: returns RunApplication's exit status for the process's arguments.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return kestrum::RunApplication(argc, argv); }
