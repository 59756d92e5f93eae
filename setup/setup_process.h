#pragma once
// The set-up tool's process: its window, or with --batch a run without a display.

// Runs the tool and returns its exit status.
//   account-db-setup            the window
//   account-db-setup --batch    no window, no question: the administrator root without a
//                               password, over the local socket on Linux (as the OS user that
//                               runs it), else over TCP to 127.0.0.1:3306; prints its one
//                               sentence and exits with BatchExitCode (setup/setup_messages.h)
//   account-db-setup --help     what it takes
int RunSetupProcess(int argc, char** argv);
