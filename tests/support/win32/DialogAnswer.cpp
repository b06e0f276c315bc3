/*
 * Looks every 20 ms, from a helper thread, through the top-level windows of the thread that built
 * the object, and runs the callback on the first visible dialog. It then waits for that dialog to
 * close, up to the time limit. The threads talk through atomic flags: Stop ends the search, while
 * Done and TimedOut carry the outcome back and are read after the join, when they can no longer
 * change.
 */
#include "DialogAnswer.h"

#include "runtime/WindowsText.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct TSearch {
    HWND Found = nullptr;
};

// Returning FALSE ends the enumeration, so the first match is kept. A dialog still hidden is
// passed over and found on a later round.
BOOL CALLBACK FindDialog(HWND window, LPARAM data)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<TSearch*>(data)->Found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::vector<TDialogPart> PartsOf(HWND dialog)
{
    std::vector<TDialogPart> parts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        parts.push_back({child, className, GetDlgCtrlID(child), WindowText(child),
                         static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE))});
    }
    return parts;
}

void PressButton(HWND dialog, int id)
{
    // Posted, not sent: the helper thread does not wait while the dialog handles the press.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TDialogAnswer::TDialogAnswer(std::function<void(HWND dialog)> answer, int limitMs)
    : Answer(std::move(answer))
{
    Helper = std::thread(&TDialogAnswer::Watch, this, GetCurrentThreadId(), limitMs);
}

TDialogAnswer::~TDialogAnswer()
{
    Stop = true;
    if (Helper.joinable())
        Helper.join();
}

void TDialogAnswer::Watch(DWORD thread, int limitMs)
{
    TSearch search;
    while (!Stop && !search.Found) {
        EnumThreadWindows(thread, FindDialog, reinterpret_cast<LPARAM>(&search));
        if (!search.Found)
            Sleep(20);
    }
    if (!search.Found)
        return;
    Answer(search.Found);
    Done = true;
    using namespace std::chrono;
    for (const auto deadline = steady_clock::now() + milliseconds(limitMs);
         steady_clock::now() < deadline; Sleep(20))
        if (!IsWindow(search.Found) || !IsWindowVisible(search.Found))
            return;
    // Still open: closed the way that changes nothing.
    TimedOut = true;
    PostMessageW(search.Found, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(search.Found, WM_COMMAND, IDNO, 0);
}

bool TDialogAnswer::Answered()
{
    // Stop ends the search alone; once a dialog is found, the join waits until it closes or the
    // limit passes.
    Stop = true;
    if (Helper.joinable())
        Helper.join();
    if (TimedOut)
        ADD_FAILURE() << "the dialog was left open";
    return Done;
}
