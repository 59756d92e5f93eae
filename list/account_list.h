#pragma once
// The account list and its three filters: by company, by company and server, and by a range of
// registration dates. Each filter replaces the whole list by at most 100 of the signed-in
// user's records, then deciphers the password and registration-info cells in place.

#include <string>

class QComboBox;
class QDateEdit;
class QTableWidget;

// The controls of the main window's account page that the filters, the deletion and the
// refresh work on.
struct AccountListControls {
    QComboBox* 组合框_科技公司 = nullptr;
    QComboBox* 组合框_服务器 = nullptr;
    QDateEdit* 日期框_开始日期 = nullptr;
    QDateEdit* 日期框_结束日期 = nullptr;
    QTableWidget* 超级列表框_信息管理 = nullptr;
};

// List columns, counted from 0: 0 the row's number in this fill, 1 to 7 the record's fields,
// 8 the record id, present in every row but 0 pixels wide.
enum ListColumn {
    kNumberColumn = 0,
    kCompanyColumn = 1,
    kServerColumn = 2,
    kAccountColumn = 3,
    kPasswordColumn = 4,
    kRegInfoColumn = 5,
    kDateColumn = 6,
    kRemarkColumn = 7,
    kIdColumn = 8,
};

// Gives the list its nine columns with their titles, widths and alignments, and its looks:
// whole-row single selection, grid lines, no sorting, no editing in place, and no selection
// drawn while the list does not have the focus.
void SetUpAccountList(QTableWidget* list);

// "全部", then the user's distinct companies in the order the database gives them. Nothing is
// selected afterwards.
void FillCompanyCombo(QComboBox* combo);
// The empty item, then the distinct servers of `company` (GBK) among the user's records.
// Nothing is selected afterwards, and an editable combo's text is emptied too.
void FillServerCombo(QComboBox* combo, const std::string& company);

// The date the box shows as YYYY-MM-DD.
std::string FormatDateText(const QDateEdit* box);

// Replaces the rows of the list by the result of the statement run last on DbConnection,
// reading the comma-separated field names of `columns` into columns 1 onwards and numbering
// the rows from 1 in column 0. No row is selected afterwards.
void FillAccountList(QTableWidget* list, const std::string& columns);

// The company filter, also the list refresh after a deletion or a save: "全部" lists all the
// user's records; a company lists its records and refills the server combo; with nothing
// selected the list stays as it is.
void ApplyCompanyFilter(const AccountListControls& controls);
// The server filter: the empty item runs the company filter again; a server lists the records
// of the company shown on that server; with nothing selected nothing happens.
void ApplyServerFilter(const AccountListControls& controls);
// The records whose registration date lies between the two boxes' dates, both included.
void ApplyDateRangeFilter(const AccountListControls& controls);

// Deciphers the password and registration-info cells of every row in place; a cell that does
// not decipher becomes empty. Run exactly once after each reload: deciphering plain text again
// would empty it.
void DecryptListColumns(QTableWidget* list);
