// Answers the next modal dialog of a Win32 test from a helper thread, so that a test that opens a
// real message box or open dialog never hangs.
#pragma once

#include "ui/win32/Win32Native.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// One child window of a dialog, as the helper thread saw it.
struct TDialogPart {
    HWND Handle;
    std::wstring ClassName;
    int Id;
    std::string Text;
    DWORD Style;
};

// The children of a dialog, in z-order.
std::vector<TDialogPart> PartsOf(HWND dialog);

// From construction on, a helper thread watches the calling thread for a shown dialog (window
// class #32770) until Answered is called; the first one is handed to answer, on the helper thread,
// which must close it, for example by pressing one of its buttons. However slowly the dialog
// comes, it is answered; one that answer leaves open past the time limit is closed with Cancel or
// No, and the test fails.
class TDialogAnswer {
public:
    explicit TDialogAnswer(std::function<void(HWND dialog)> answer, int limitMs = 10000);
    ~TDialogAnswer();
    TDialogAnswer(const TDialogAnswer&) = delete;
    TDialogAnswer& operator=(const TDialogAnswer&) = delete;

    // Ends the watch; true when a dialog was shown and answered. Call it once the call that shows
    // the dialog has returned.
    bool Answered();

private:
    void Watch(DWORD thread, int limitMs);

    std::function<void(HWND)> Answer;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Done{false};
    std::atomic<bool> TimedOut{false};
    std::thread Helper;
};

// Presses a dialog's button as a user would.
void PressButton(HWND dialog, int id);
