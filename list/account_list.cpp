/*
 * Builds the account table and fills it and its filter combo boxes from query results on the
 * shared DbConnection. Each filter first sends "set names gbk", then one list statement.
 * FillAccountList reads the result by the field names in ListColumns into columns 1 onwards, and
 * DecryptListColumns then replaces the enciphered password and registration-info text with plain
 * text. Text crosses to and from the database as GBK through ToGbk and FromGbk. Combos filled here
 * end with index -1, and the filters treat that index as "nothing picked" and send no statements.
 */
#include "list/account_list.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <optional>
#include <vector>

#include "cipher/field_cipher.h"
#include "db/db.h"
#include "db/statements.h"
#include "signin/signin.h"
#include "ui/gbk_text.h"

namespace {

struct ColumnLook {
    const char* title;
    int width;
    Qt::Alignment alignment;
};

// The order must match the ListColumn enum, because SetCell looks up a cell's alignment by its
// column index. The id column is 0 wide, so it holds each row's record id without showing it.
const ColumnLook kColumns[] = {
    {"序号", 50, Qt::AlignLeft | Qt::AlignVCenter},
    {"科技公司", 80, Qt::AlignCenter},
    {"服务器", 80, Qt::AlignCenter},
    {"账号", 80, Qt::AlignCenter},
    {"密码", 80, Qt::AlignCenter},
    {"注册信息", 200, Qt::AlignCenter},
    {"注册时间", 80, Qt::AlignCenter},
    {"备注", 120, Qt::AlignCenter},
    {"id", 0, Qt::AlignCenter},
};
// This is 9, one more than the highest column, kIdColumn = 8.
constexpr int kColumnCount = static_cast<int>(sizeof kColumns / sizeof kColumns[0]);

// The GBK text a combo box shows, or nothing when the text has no GBK form, which no
// statement can then be built for.
std::optional<std::string> GbkTextOf(const QComboBox* combo) {
    std::string text;
    if (!ToGbk(combo->currentText(), text)) {
        return std::nullopt;
    }
    return text;
}

// The flags leave out Qt::ItemIsEditable, so cells cannot be edited even apart from
// NoEditTriggers. `column` must be below kColumnCount, because it indexes kColumns.
void SetCell(QTableWidget* list, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(kColumns[column].alignment);
    list->setItem(row, column, item);
}

// The comma-separated names of `columns`, an empty name where two commas meet.
std::vector<std::string> SplitFieldNames(const std::string& columns) {
    // Trace for "a,,b": a comma at 1 gives "a", then start 2; a comma at 2 gives "", then start 3;
    // no comma is left, so "b" is pushed. The result is {"a","","b"}. An empty input gives {""}.
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t comma; (comma = columns.find(',', start)) != std::string::npos;
         start = comma + 1) {
        names.push_back(columns.substr(start, comma - start));
    }
    names.push_back(columns.substr(start));
    return names;
}

// Runs "set names gbk" and then the list statement, fills the list and deciphers it.
void ReloadList(QTableWidget* list, const std::string& statement) {
    // "set names gbk" comes first so that the server exchanges text as GBK, which is what FromGbk
    // decodes when the list is filled.
    DbExecute(DbConnection, StmtSetNames());
    DbExecute(DbConnection, statement);
    FillAccountList(list, ListColumns);
    DecryptListColumns(list);
}

// Fills a combo box from the one column of a DISTINCT statement, after a first item.
void FillCombo(QComboBox* combo, const std::string& statement, const QString& firstItem,
               const char* field) {
    DbExecute(DbConnection, StmtSetNames());
    DbExecute(DbConnection, statement);
    // The first callback clears the combo and puts `firstItem` back at index 0. The second adds
    // one item per result row, decoded from GBK.
    DbReadResult(
        [&](std::uint64_t) {
            combo->clear();
            combo->addItem(firstItem);
        },
        [&] {
            std::string value;
            DbReadText(RecordSet, field, value);
            combo->addItem(FromGbk(value));
        });
    // Adding to an empty combo selects its first item; the user has picked nothing yet.
    combo->setCurrentIndex(-1);
    // An editable combo can still show typed text at index -1, so that text is cleared as well.
    if (combo->isEditable()) {
        combo->clearEditText();
    }
}

}  // namespace

void SetUpAccountList(QTableWidget* list) {
    list->setColumnCount(kColumnCount);
    QHeaderView* header = list->horizontalHeader();
    // A minimum section size of 0 is what lets the id column keep its width of 0.
    header->setMinimumSectionSize(0);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    for (int column = 0; column < kColumnCount; ++column) {
        auto* title = new QTableWidgetItem(QString::fromUtf8(kColumns[column].title));
        title->setTextAlignment(kColumns[column].alignment);
        list->setHorizontalHeaderItem(column, title);
        list->setColumnWidth(column, kColumns[column].width);
    }
    list->verticalHeader()->hide();
    // FillAccountList places cells by row index as it appends rows. Sorting stays off so that Qt
    // does not move rows while they are being filled.
    list->setSortingEnabled(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setFrameStyle(QFrame::Box | QFrame::Plain);
    list->setLineWidth(1);

    // Black on white, and the selected row is drawn only while the list has the focus.
    QPalette palette = list->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    // With Highlight set to white and HighlightedText set to black in the inactive group, a
    // selected row looks like any other row once the list loses the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    list->setPalette(palette);
}

void FillCompanyCombo(QComboBox* combo) {
    // "全部" sits at index 0, and ApplyCompanyFilter reads index 0 as "list every record".
    FillCombo(combo, StmtDistinctCompanies(CurrentUserName), QStringLiteral("全部"), "r_type");
}

void FillServerCombo(QComboBox* combo, const std::string& company) {
    // The empty first item is index 0, and ApplyServerFilter reads it as "run the company filter
    // again".
    FillCombo(combo, StmtDistinctServers(CurrentUserName, company), QString(), "r_type1");
}

// Only month and day are padded to two digits, so 2015-3-7 becomes "2015-03-07".
std::string FormatDateText(const QDateEdit* box) {
    const QDate date = box->date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .toStdString();
}

void FillAccountList(QTableWidget* list, const std::string& columns) {
    std::vector<std::string> fields;
    DbReadResult(
        [&](std::uint64_t) {
            // Rows are cleared and the names are split once per result, before any row callback
            // runs.
            list->setRowCount(0);
            fields = SplitFieldNames(columns);
        },
        [&] {
            // Each row is appended at the end, and its number is row + 1, so the first row shows
            // 1.
            const int row = list->rowCount();
            list->insertRow(row);
            SetCell(list, row, kNumberColumn, QString::number(row + 1));
            std::string value;
            // The condition j + 1 < kColumnCount stops at column 8. If more than eight names are
            // given, the extra ones are not read.
            for (std::size_t j = 0; j < fields.size() && j + 1 < kColumnCount; ++j) {
                value.clear();
                DbReadText(RecordSet, fields[j], value);
                SetCell(list, row, static_cast<int>(j) + 1, FromGbk(value));
            }
        });
    list->clearSelection();
    list->setCurrentItem(nullptr);
}

void ApplyCompanyFilter(const AccountListControls& controls) {
    // Index 0 is "全部", and an index above 0 is a company. Index -1 matches neither branch, so
    // nothing is sent and the list keeps its rows.
    const int k = controls.组合框_科技公司->currentIndex();
    if (k == 0) {
        ReloadList(controls.超级列表框_信息管理, StmtListAll(CurrentUserName));
    } else if (k > 0) {
        const std::optional<std::string> company = GbkTextOf(controls.组合框_科技公司);
        DbExecute(DbConnection, StmtSetNames());
        // If the company text has no GBK form, an empty string is sent in place of the list
        // statement.
        DbExecute(DbConnection, company ? StmtListByCompany(CurrentUserName, *company) : "");
        FillAccountList(controls.超级列表框_信息管理, ListColumns);
        // The server combo is refilled with only this company's servers, and nothing in it is
        // picked.
        if (company) {
            FillServerCombo(controls.组合框_服务器, *company);
        } else {
            FillCombo(controls.组合框_服务器, std::string(), QString(), "r_type1");
        }
        // This runs once, after the fill, like every other reload.
        DecryptListColumns(controls.超级列表框_信息管理);
    }
}

void ApplyServerFilter(const AccountListControls& controls) {
    // Index 0 is the empty item, which lists the whole company again. Index -1 does nothing.
    const int k = controls.组合框_服务器->currentIndex();
    if (k == 0) {
        ApplyCompanyFilter(controls);
    } else if (k > 0) {
        const std::optional<std::string> company = GbkTextOf(controls.组合框_科技公司);
        const std::optional<std::string> server = GbkTextOf(controls.组合框_服务器);
        ReloadList(controls.超级列表框_信息管理,
                   company && server ? StmtListByCompanyServer(CurrentUserName, *company, *server)
                                     : std::string());
    }
}

void ApplyDateRangeFilter(const AccountListControls& controls) {
    const std::string start = FormatDateText(controls.日期框_开始日期);
    const std::string end = FormatDateText(controls.日期框_结束日期);
    ReloadList(controls.超级列表框_信息管理, StmtListByDateRange(CurrentUserName, start, end));
}

void DecryptListColumns(QTableWidget* list) {
    const int rows = list->rowCount();
    for (int row = 0; row < rows; ++row) {
        // Each column is paired with its own key. A password text deciphered with the
        // registration-info key gives empty text, and so does the reverse.
        for (const auto& [column, key] :
             {std::pair<int, const std::string*>{kPasswordColumn, &PasswordFieldKey},
              {kRegInfoColumn, &RegInfoFieldKey}}) {
            QTableWidgetItem* cell = list->item(row, column);
            // This skips cells that the fill never set, for example when fewer field names were
            // given than there are columns.
            if (cell == nullptr) {
                continue;
            }
            std::string stored;
            // The cell text is turned back into GBK bytes, because DecryptField works on the
            // stored bytes.
            if (!ToGbk(cell->text(), stored)) {
                stored.clear();  // not a stored field text: it deciphers to nothing
            }
            // Running this again on plain text would empty the cell, since plain text does not
            // decipher.
            cell->setText(FromGbk(DecryptField(stored, *key)));
        }
    }
}
