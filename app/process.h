#pragma once
// The process: the user-interface framework, the main window and the message loop.

// Runs the program and returns its exit code, 0. Reads no command line.
int RunProcess();
