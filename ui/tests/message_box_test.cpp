// The one message box every message of the program goes through.

#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

TEST(MessageBox, IsTheKindTitledBoxWithOneButtonAndWaitsForIt) {
    bool looked = false;
    // ShowMessage blocks in the box's exec, so the checks run from a zero-delay timer that fires
    // inside that loop. Clicking OK ends the loop and lets ShowMessage return.
    QTimer::singleShot(0, [&looked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda, so looked stays false and the check after
        // ShowMessage reports it.
        ASSERT_NE(box, nullptr) << "a modal box is up while ShowMessage waits";
        looked = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("温馨提示！"));
        EXPECT_EQ(box->text(), QStringLiteral("删除信息成功！"));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->parentWidget(), nullptr) << "no owner window";
        ASSERT_EQ(box->buttons().size(), 1);
        QAbstractButton* ok = box->buttons().front();
        EXPECT_EQ(ok->text(), QStringLiteral("确定"));
        EXPECT_TRUE(ok->icon().isNull());
        ok->click();
    });
    ShowMessage(QStringLiteral("删除信息成功！"));
    EXPECT_TRUE(looked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "closed once the button is pressed";
}

TEST(MessageBox, ARecorderTakesTheTextInstead) {
    std::vector<QString> shown;
    SetMessageSink([&shown](const QString& text) { shown.push_back(text); });
    ShowMessage(QStringLiteral("连接数据库失败！"));
    // The sink is static and outlives this test, so it is emptied at once to give the other tests
    // the real box back.
    SetMessageSink(nullptr);
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("连接数据库失败！")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
