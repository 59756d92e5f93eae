#pragma once
// The end of the process: the one end-of-process cleanup, and ending the process with an exit
// code from wherever the program decides to.

#include <functional>

// Releases the process-wide texts. Runs once, however the process ends.
void RunEndOfProcessCleanup();

// Runs the cleanup and ends the process at once with the exit code. While a sink is set (by a
// test that watches for the end) the sink gets the code instead and EndProcess returns.
void EndProcess(int exitCode);
void SetProcessEndSink(std::function<void(int exitCode)> sink);
