#include "list/record_deletion.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTableWidget>
#include <algorithm>

#include "db/db.h"
#include "db/statements.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

void ShowListMenu(QMenu* menu, const QPoint& pointer) { menu->popup(pointer + QPoint(3, 3)); }

void DeleteSelectedRecord(const AccountListControls& controls) {
    QTableWidget* list = controls.超级列表框_信息管理;
    int row = -1;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
        row = row < 0 ? index.row() : std::min(row, index.row());
    }
    if (row < 0) {
        return;
    }
    const QTableWidgetItem* idCell = list->item(row, kIdColumn);
    std::string id;
    if (idCell != nullptr) {
        ToGbk(idCell->text(), id);
    }
    // A record id that is not a plain number gives no statement, which then fails.
    DbExecuteWrite(DbConnection, StmtDeleteRecord(id));
    if (DbAffectedRows(DbConnection) <= 0) {
        ShowMessage(QStringLiteral("删除信息失败！"));
        return;
    }
    ShowMessage(QStringLiteral("删除信息成功！"));
    ApplyCompanyFilter(controls);
}

void ClearAccountRecords(const AccountListControls& controls) {
    if (!DbDeleteAllInBatches(DbConnection, StmtTruncateRecords, StmtFirstRecordId,
                              kEmptyingBatchRows)) {
        ShowMessage(QStringLiteral("清空账号管理信息失败！"));
        ApplyCompanyFilter(controls);
        return;
    }
    // The records are gone for sure: only now may new ones get ids from 1 again. Whether that
    // works or not, the table is empty, and new records then go on from the last id.
    DbExecute(DbConnection, StmtRestartRecordIds());
    controls.超级列表框_信息管理->setRowCount(0);
    ShowMessage(QStringLiteral("清空账号管理信息成功！"));
}

void ClearSignInRecords(const AccountListControls& controls) {
    if (!DbExecuteWrite(DbConnection, StmtTruncateLogins())) {
        ShowMessage(QStringLiteral("清空登录信息失败！"));
        ApplyCompanyFilter(controls);
        return;
    }
    ShowMessage(QStringLiteral("清空登录信息成功！"));
}
