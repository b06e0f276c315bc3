// Work run in the background for the real window, with the Qt front end: the window goes on
// running while the work takes time, shows its progress after a while, and stops it on Cancel or
// when it is closed.
#include "app/Main.h"

#include "WindowDriver.h"

#include "runtime/Exception.h"
#include "ui/qt/QtNative.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Hidden dialogs do not count, so a null result also shows that the progress window has gone away
// again.
QProgressDialog* ShownProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress && progress->isVisible())
            return progress;
    return nullptr;
}

class QtBackgroundTest : public testing::Test {
protected:
    // Work that runs until it is cancelled, or for at most 10 s, so that no test can hang.
    TBackgroundTask WorkUntilCancelled()
    {
        // The three callbacks are the work itself, the progress report and the cancel request, in
        // that order.
        return {[this] {
                    for (int wait = 0; wait < 2000 && !Cancelled; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                },
                [this] {
                    ++ProgressAsked;
                    // Progress is in thousandths: 320 of 640 is 500, which the caption shows as
                    // 50%.
                    return TProgressReport{"Reading \"fw.hex\": 320 of 640 MB", 500};
                },
                [this] { Cancelled = true; }};
    }

    TfmMain Form;
    // Atomic because the work polls it in its loop while the cancel callback sets it from outside.
    std::atomic<bool> Cancelled{false};
    int ProgressAsked = 0;
};

TEST_F(QtBackgroundTest, LongWorkDisablesTheWindowAndShowsItsProgressUntilCancel)
{
    ActivateForm(Form);
    // Disabling a button takes the focus away from it, so it is set here to check at the end that
    // it comes back.
    Form.btConvertHex->SetFocus();
    bool disabled = false;
    QString caption;
    QString text;
    // RunInBackground blocks this function, so the checks run from a timer while it handles
    // events, 300 ms after the progress window is due.
    QTimer::singleShot(ProgressDelay + std::chrono::milliseconds(300), [&] {
        disabled = !Form.edInputFileHex->Enabled() && !Form.btConvertHex->Enabled() &&
                   !Form.edOutputFileHex->Enabled();
        QProgressDialog* progress = ShownProgressWindow();
        // A failure here leaves only the lambda. The work then runs out its 10 s and the test goes
        // on.
        ASSERT_NE(progress, nullptr);
        caption = progress->windowTitle();
        text = progress->labelText();
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    // Cancel gives false; only a close request during the work gives true.
    EXPECT_FALSE(RunInBackground(Form, WorkUntilCancelled()));
    EXPECT_TRUE(Cancelled);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(caption, "Ombrelune - 50%");
    EXPECT_EQ(text, "Reading \"fw.hex\": 320 of 640 MB");
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_TRUE(Form.edInputFileHex->Enabled() && Form.btConvertHex->Enabled());
    (void)QTest::qWaitForWindowActive(WidgetOf(Form));
    EXPECT_TRUE(Form.btConvertHex->Focused()) << "the focus is back where it was";
    Form.Hide();
}

TEST_F(QtBackgroundTest, ClosingTheWindowCancelsTheWorkAndLeavesTheCloseToTheCaller)
{
    ActivateForm(Form);
    // Comes before the progress window is due, so the close reaches the main window itself.
    QTimer::singleShot(std::chrono::milliseconds(300), [&] { WidgetOf(Form)->close(); });
    EXPECT_TRUE(RunInBackground(Form, WorkUntilCancelled()));
    EXPECT_TRUE(Cancelled);
    // The close request was held back while the work ran. The true result tells the caller to
    // close the form, as the test does next.
    EXPECT_TRUE(Form.Visible());
    EXPECT_EQ(ProgressAsked, 0) << "no progress window within half a second";
    Form.Close();
    QTest::qWait(50);
    EXPECT_FALSE(Form.Visible());
}

TEST_F(QtBackgroundTest, ShortWorkShowsNothingAndWhatWorkThrowsIsThrownAgain)
{
    TBackgroundTask task = WorkUntilCancelled();
    // Only the work is replaced. The progress callback stays, so ProgressAsked would still show a
    // report being asked for.
    task.Work = [] {};
    EXPECT_FALSE(RunInBackground(Form, task));
    task.Work = [] { throw EInOutError("Cannot read file \"fw.hex\": Input/output error"); };
    EXPECT_THROW(RunInBackground(Form, task), EInOutError);
    EXPECT_EQ(ProgressAsked, 0);
    // The window is enabled again even when the work ended with an exception.
    EXPECT_TRUE(Form.edInputFileHex->Enabled());
}

} // namespace
