// Work run in the background for the real window, with the Win32 front end: the window goes on
// running while the work takes time, shows its progress in a window of its own after a while, and
// stops it on Cancel or when it is closed.
#include "app/Main.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

#include "WindowDriver.h"

#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs a check on the window's thread after a delay, from the message loop that the run keeps.
class TLater {
public:
    TLater(std::chrono::milliseconds delay, std::function<void()> check) : Check(std::move(check))
    {
        Current = this;
        Timer = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), Fire);
    }
    ~TLater()
    {
        KillTimer(nullptr, Timer);
        Current = nullptr;
    }
    TLater(const TLater&) = delete;
    TLater& operator=(const TLater&) = delete;

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR timer, DWORD)
    {
        KillTimer(nullptr, timer);
        if (Current && Current->Check)
            std::exchange(Current->Check, nullptr)();
    }

    static inline TLater* Current = nullptr;
    std::function<void()> Check;
    UINT_PTR Timer = 0;
};

class Win32BackgroundTest : public testing::Test {
protected:
    void TearDown() override { Form.Hide(); }

    // Work that runs until it is cancelled, or for at most 10 s, so that no test can hang.
    TBackgroundTask WorkUntilCancelled()
    {
        return {[this] {
                    for (int wait = 0; wait < 2000 && !Cancelled; ++wait)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                },
                [this] {
                    ++ProgressAsked;
                    return TProgressReport{"Reading \"fw.hex\": 320 of 640 MB", 500};
                },
                [this] { Cancelled = true; }};
    }

    TfmMain Form;
    std::atomic<bool> Cancelled{false};
    int ProgressAsked = 0;
};

TEST_F(Win32BackgroundTest, LongWorkDisablesTheWindowAndShowsItsProgressUntilCancel)
{
    ActivateForm(Form);
    Form.btConvertHex->SetFocus();
    bool disabled = false;
    std::string caption;
    std::string text;
    TLater later(ProgressDelay + std::chrono::milliseconds(300), [&] {
        disabled = !Form.edInputFileHex->Enabled() && !Form.btConvertHex->Enabled() &&
                   !Form.edOutputFileHex->Enabled();
        HWND progress = FindWindowW(L"OmbreluneProgress", nullptr);
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(IsWindowVisible(progress));
        caption = WindowText(progress);
        HWND cancel = GetDlgItem(progress, IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(WindowText(cancel), "Cancel");
        EXPECT_EQ(GetFocus(), cancel) << "Enter, Space and Escape cancel";
        text = WindowText(FindWindowExW(progress, nullptr, L"Static", nullptr));
        SendMessageW(cancel, BM_CLICK, 0, 0);
    });
    EXPECT_FALSE(RunInBackground(Form, WorkUntilCancelled()));
    EXPECT_TRUE(Cancelled);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(caption, "Ombrelune - 50%");
    EXPECT_EQ(text, "Reading \"fw.hex\": 320 of 640 MB");
    EXPECT_EQ(FindWindowW(L"OmbreluneProgress", nullptr), nullptr);
    EXPECT_TRUE(Form.edInputFileHex->Enabled() && Form.btConvertHex->Enabled());
    Application->ProcessMessages();
    EXPECT_TRUE(Form.btConvertHex->Focused()) << "the focus is back where it was";
}

TEST_F(Win32BackgroundTest, ClosingTheWindowCancelsTheWorkAndLeavesTheCloseToTheCaller)
{
    ActivateForm(Form);
    TLater later(std::chrono::milliseconds(300),
                 [&] { SendMessageW(HandleOf(Form), WM_CLOSE, 0, 0); });
    EXPECT_TRUE(RunInBackground(Form, WorkUntilCancelled()));
    EXPECT_TRUE(Cancelled);
    EXPECT_TRUE(Form.Visible());
    EXPECT_EQ(ProgressAsked, 0) << "no progress window within half a second";
}

TEST_F(Win32BackgroundTest, ShortWorkShowsNothingAndWhatWorkThrowsIsThrownAgain)
{
    TBackgroundTask task = WorkUntilCancelled();
    task.Work = [] {};
    EXPECT_FALSE(RunInBackground(Form, task));
    task.Work = [] { throw EInOutError("Cannot read file \"fw.hex\": Input/output error"); };
    EXPECT_THROW(RunInBackground(Form, task), EInOutError);
    EXPECT_EQ(ProgressAsked, 0);
    EXPECT_TRUE(Form.edInputFileHex->Enabled());
}

} // namespace
