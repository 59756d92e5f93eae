// The set-up tool's window, offscreen, driven as a user drives it: the administrator's name and
// password typed, the button clicked or Enter pressed, the sentence read where it shows.

#include "setup/setup_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "setup/tests/setup_test_support.h"
#include "testsupport/gui.h"

using setuptest::kRoot;
using testsupport::Find;

namespace {

// Each test gets a new window aimed at the test server over TCP with an empty user and password,
// so only what the test types reaches the server.
class SetupWindowTest : public setuptest::SetupServerTest {
  protected:
    void SetUp() override {
        SetupServerTest::SetUp();
        window_ = new SetupWindow(OverTcp("", ""));
        window_->show();
        // ASSERT in SetUp stops the test when the window is never shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.data()));
    }
    void TearDown() override {
        // The window is destroyed before the base TearDown restores the server.
        testsupport::DestroyWindow(window_.data());
        SetupServerTest::TearDown();
    }

    // The controls are found by their object names, so renaming one in the window breaks these
    // lookups.
    QLineEdit* Administrator() { return Find<QLineEdit>(window_.data(), "编辑框_管理员账号"); }
    QLineEdit* Password() { return Find<QLineEdit>(window_.data(), "编辑框_管理员密码"); }
    QPushButton* Button() { return Find<QPushButton>(window_.data(), "按钮_设置数据库"); }
    QString Result() { return Find<QLabel>(window_.data(), "标签_结果")->text(); }

    // Types into a box as the user does: what it held selected and typed over.
    void TypeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        // Selecting first makes the typed text replace what the box held, such as the default
        // "root".
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    QPointer<SetupWindow> window_;
};

TEST_F(SetupWindowTest, StartsAskingForRootsPassword) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("设置数据库"));
    EXPECT_EQ(Administrator()->text(), QStringLiteral("root"));
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Result().isEmpty());
    EXPECT_EQ(testsupport::AccessibleName(Password()), QStringLiteral("管理员密码："));
}

TEST_F(SetupWindowTest, SetsUpWhenClickedAndSaysSoTheSecondTime) {
    TypeInto(Administrator(), QString::fromUtf8(kRoot));
    TypeInto(Password(), QString::fromStdString(password_));
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_TRUE(Result().startsWith(QStringLiteral("数据库设置完成"))) << Result().toStdString();
    // After a run, the password box is emptied and has no undo history to restore it.
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_FALSE(Password()->isUndoAvailable()) << "the password could be brought back";
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_TRUE(ProgramSignsIn());

    TypeInto(Password(), QString::fromStdString(password_));
    // The second run sends the same credentials with Enter in the password box, which acts like
    // the button. The tool then reports that nothing was changed.
    QTest::keyClick(Password(), Qt::Key_Return);
    EXPECT_TRUE(Result().contains(QStringLiteral("没有做任何改动"))) << Result().toStdString();
}

TEST_F(SetupWindowTest, AWrongPasswordIsSaidAndForgotten) {
    TypeInto(Administrator(), QString::fromUtf8(kRoot));
    TypeInto(Password(), QStringLiteral("wrong"));
    QTest::mouseClick(Button(), Qt::LeftButton);
    EXPECT_TRUE(Result().startsWith(QStringLiteral("数据库服务器拒绝了管理员账号“%1”和所填的密码")
                                        .arg(QString::fromUtf8(kRoot))))
        << Result().toStdString();
    EXPECT_TRUE(Password()->text().isEmpty());
    EXPECT_FALSE(Password()->isUndoAvailable());
    // The cursor returns to the password box, and the name box is left unselected.
    EXPECT_TRUE(Password()->hasFocus()) << "the password is typed again where it was typed";
    EXPECT_FALSE(Administrator()->hasSelectedText());
    EXPECT_FALSE(ProgramSignsIn());
}

TEST_F(SetupWindowTest, AnEmptyNameIsAskedForWithoutAskingTheServer) {
    // The statement log is in place before typing, so the count below covers only this test's
    // connections.
    testsupport::StatementLog log(admin_);
    TypeInto(Administrator(), QStringLiteral("  "));
    TypeInto(Password(), QStringLiteral("secret"));
    QTest::keyClick(Password(), Qt::Key_Return);
    EXPECT_EQ(Result(), QStringLiteral("请填写数据库服务器管理员的账号（通常是 root）。"));
    EXPECT_TRUE(Password()->text().isEmpty());
    // A name of spaces counts as empty, so no Connect entry may reach the log.
    EXPECT_EQ(admin_.Count("select count(*) from mysql.general_log where command_type='Connect'"),
              0);
}

}  // namespace
