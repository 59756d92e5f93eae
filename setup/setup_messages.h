#pragma once
// What the set-up tool tells its user: one sentence for each outcome, in Chinese, saying what
// happened and, when it failed, what to do; and the exit status of a run without a window.

#include <QString>

#include "setup/db_setup.h"

QString SetupMessage(const SetupReport& report);

// The exit status of `account-db-setup --batch`:
//   0  the database is ready for the program (set up now, or already)
//   1  no database server answers on this machine (nothing on the socket or on 127.0.0.1:3306)
//   2  the server refused the administrator (no password given, a wrong one, too few rights)
//   3  the server refused the schema (too old a version, its password policy, a statement)
//   4  set up, but the program's own connection or sign-in does not work
int BatchExitCode(SetupOutcome outcome);

// The exit status for a command line the tool does not take.
constexpr int kUsageExitCode = 64;
