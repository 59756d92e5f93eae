#pragma once
// Deleting the selected record from the list's popup menu, and emptying the record table or the
// sign-in table. None of them asks for confirmation.

#include <QPoint>

#include "list/account_list.h"

class QMenu;

// Pops the menu up 3 pixels right of and below the pointer and returns at once, so that the
// list goes on to select the row under the pointer before a command of the menu runs.
void ShowListMenu(QMenu* menu, const QPoint& pointer);

// Deletes the record of the selected row, says how it went and, once the user has read that it
// worked, refreshes the list. Without a selected row it does nothing.
void DeleteSelectedRecord(const AccountListControls& controls);

// Empty r_info or login_record and say whether it worked; what they say stays true whatever
// the server does afterwards: a failed emptying has removed nothing and never will. Once r_info
// is empty the list is too: new records get ids from 1 again, and a row left listed would delete
// or overwrite one of those. After a failure the list is refreshed as after a deletion, by the
// company combo box (with none selected it stays as it is: nothing was removed). The combos
// stay as they are. Sign-ins keep numbering on: their ids are never shown.
void ClearAccountRecords(const AccountListControls& controls);
void ClearSignInRecords(const AccountListControls& controls);
