#pragma once
// What follows a successful connect: the administrator's sign-in, then the company filter, the
// signed-in user in the status bar and the editor in add mode.

#include <QString>

#include "list/account_list.h"

class QLabel;

// Shown when the sign-in fails; the process then ends once the user has closed it.
QString SignInFailureMessage();

// Signs the administrator in. On failure it says so and ends the process with exit code 0; on
// success it fills the company combo and shows the user in `userPart` of the status bar.
void RunStartUpSequence(const AccountListControls& controls, QLabel* userPart);
