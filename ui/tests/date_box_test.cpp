// The date box tells the user's changes of its date from the program's.

#include "ui/date_box.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// The spy is built before SetUp's setDate runs, so that program change would be counted if the box
// took it for the user's. Every test starts from a shown, focused box on 2020-04-09.
class DateBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        box_.setDate(QDate(2020, 4, 9));
        window_.show();
        window_.activateWindow();
        box_.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    // window_ must come first: it is built before the box it parents and destroyed after it, so it
    // never deletes a member.
    DateBox box_{&window_};
    QSignalSpy byUser_{&box_, &DateBox::dateChangedByUser};
};

TEST_F(DateBoxTest, ShowsTodayAsYearMonthDay) {
    // With no date set, the box holds today; box_ shows its date in the YYYY-MM-DD form.
    DateBox fresh(nullptr);
    EXPECT_EQ(fresh.date(), QDate::currentDate());
    EXPECT_EQ(box_.text(), QStringLiteral("2020-04-09"));
}

TEST_F(DateBoxTest, TheProgramsChangesAreNotTheUsers) {
    box_.setDate(QDate(2021, 1, 1));
    box_.setDateTime(QDateTime(QDate(2022, 2, 2), QTime(0, 0)));
    // Calendar() builds the calendar if it has never dropped down, and a selection made in it by
    // code is still not the user's.
    box_.Calendar()->setSelectedDate(QDate(2023, 3, 3));
    EXPECT_EQ(byUser_.count(), 0);
}

TEST_F(DateBoxTest, KeysAndTheWheelAreTheUsers) {
    // The day must be the current part, so that Up steps 9 to 10 rather than changing the year.
    box_.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&box_, Qt::Key_Up);
    ASSERT_EQ(byUser_.count(), 1);
    EXPECT_EQ(byUser_.at(0).at(0).toDate(), QDate(2020, 4, 10));

    QTest::keyClick(&box_, Qt::Key_Down);
    EXPECT_EQ(byUser_.count(), 2);
    EXPECT_EQ(box_.date(), QDate(2020, 4, 9));
}

// The user clicks into a part of the date and types its new digits over it.
TEST_F(DateBoxTest, AClickSelectsThePartThatTheDigitsTypedNextReplace) {
    struct Case {
        int characterClicked;  // in "2020-04-09"
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {1, "2018", "2018-04-09"},
        {2, "1999", "1999-04-09"},
        {6, "11", "2020-11-09"},
        {9, "25", "2020-04-25"},
    };
    auto* text = box_.findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box_.setDate(QDate(2020, 4, 9));
        text->setCursorPosition(c.characterClicked);
        // Two pixels right of the caret's place before the clicked character puts the click inside
        // that character. The caret then goes back to 0, so any selection comes from the click
        // alone.
        const QPoint place =
            text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(2, 0);
        text->setCursorPosition(0);
        const int changesBefore = byUser_.count();
        QTest::mouseClick(text, Qt::LeftButton, {}, place);
        QTest::keyClicks(&box_, QString::fromLatin1(c.typed));
        EXPECT_EQ(box_.text().toStdString(), c.expected);
        EXPECT_GT(byUser_.count(), changesBefore);
    }
}

TEST_F(DateBoxTest, APickInTheCalendarIsTheUsers) {
    // Five pixels in from the right edge is taken to be the drop-down arrow.
    QTest::mouseClick(&box_, Qt::LeftButton, {}, QPoint(box_.width() - 5, box_.height() / 2));
    QCalendarWidget* calendar = box_.calendarWidget();
    ASSERT_TRUE(calendar->window()->isVisible()) << "the calendar dropped down";
    EXPECT_EQ(calendar, box_.Calendar());
    EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers)
        << "the calendar shows the week numbers";
    // Right moves the calendar's selection from the 9th to the 10th, and Return picks it.
    QTest::keyClick(calendar->focusWidget(), Qt::Key_Right);
    QTest::keyClick(calendar->focusWidget(), Qt::Key_Return);
    // At least one: the pick may report the change more than once.
    EXPECT_GE(byUser_.count(), 1);
    EXPECT_EQ(box_.date(), QDate(2020, 4, 10));
    EXPECT_EQ(byUser_.last().at(0).toDate(), QDate(2020, 4, 10));
}

}  // namespace
