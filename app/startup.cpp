#include "app/startup.h"

#include <QComboBox>
#include <QLabel>

#include "app/process_end.h"
#include "editor/editor_state.h"
#include "signin/signin.h"
#include "ui/message_box.h"

namespace {

// Where a user whose database turned out unusable gets help: the build's ACCOUNTS_SUPPORT_QQ
// (set in the top CMakeLists.txt).
const char* const kSupportNumber = ACCOUNTS_SUPPORT_QQ;

}  // namespace

QString SignInFailureMessage() {
    return QStringLiteral("数据库出现故障！请联系QQ：") + QString::fromLatin1(kSupportNumber) +
           QStringLiteral("帮忙解决！");
}

void RunStartUpSequence(const AccountListControls& controls, QLabel* userPart) {
    if (!SignInAdministrator()) {
        ShowMessage(SignInFailureMessage());
        EndProcess(0);
        return;
    }
    FillCompanyCombo(controls.组合框_科技公司);
    userPart->setText(QStringLiteral("当前用户：超级管理员"));
    EditorMode = 0;
}
