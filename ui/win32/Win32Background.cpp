/*
 * Keeps a form responsive while a background task runs, and shows a progress window if the task
 * takes long enough. KeepAliveUntilFinished disables the form's controls, publishes its run
 * through Busy and pumps messages until finished is set. The window procedures reach that run only
 * through Busy: a cancel or a close of the form is recorded there and passed to the task, which
 * may take a while to stop. The loop then puts the controls, focus and any quit message back and
 * tells the caller whether the form should close.
 */
#include "ui/Background.h"
#include "ui/win32/Win32Native.h"

#include <commctrl.h>

#include <utility>
#include <vector>

namespace {

const wchar_t ProgressClassName[] = L"OmbreluneProgress";
// The progress window's layout, in pixels at 96 dots per inch.
constexpr int ProgressWidth = 360;
constexpr int ProgressHeight = 108;
constexpr int TextId = 101;
constexpr int BarId = 102;

struct TProgressWindow {
    HWND Window = nullptr;
    HWND Text = nullptr;
    HWND Bar = nullptr;
    HWND Cancel = nullptr;
};

// The run under way; the progress window's procedure and the form's close go to it.
struct TBusyRun {
    HWND Form = nullptr;
    const TBackgroundTask* Task = nullptr;
    // Only noted here: the form stays open during the run, and KeepAliveUntilFinished returns this
    // to its caller.
    bool CloseRequested = false;
    bool Cancelled = false;
    TProgressWindow Progress;

    // Asks the task to stop, at most once a run, and greys the button if the window exists by
    // then. It does not end the wait: the loop goes on until finished is set.
    void Cancel()
    {
        if (Cancelled)
            return;
        Cancelled = true;
        if (Progress.Cancel)
            EnableWindow(Progress.Cancel, FALSE);
        Task->Cancel();
    }
};
// Points to a local of KeepAliveUntilFinished, so it is valid only during that call, and is null
// when nothing runs.
TBusyRun* Busy = nullptr;

// Cancel, Escape (IDCANCEL from the dialog manager) and the close box all cancel the work.
LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && Busy)
            Busy->Cancel();
        return 0;
    case WM_CLOSE:
        if (Busy)
            Busy->Cancel();
        // Not passed to DefWindowProcW, which would destroy the window while the loop still uses
        // its handles.
        return 0;
    case WM_CTLCOLORSTATIC: {
        const auto context = reinterpret_cast<HDC>(wParam);
        SetBkColor(context, GetSysColor(COLOR_BTNFACE));
        SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        // TRUE ends the handling here, so that no default cursor replaces this one.
        return TRUE;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterProgressClass()
{
    // The static's initialiser runs on the first call only, so later progress windows reuse the
    // class.
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ProgressProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = ProgressClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// The right and bottom of bounds hold a width and a height, not edges, in pixels at 96 dots per
// inch: a width of 88 becomes 132 at 144.
HWND MakeChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id,
               RECT bounds)
{
    HWND child = CreateWindowExW(
        0, className, text, WS_CHILD | WS_VISIBLE | style, Scaled(bounds.left), Scaled(bounds.top),
        Scaled(bounds.right), Scaled(bounds.bottom), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFontHandle()), FALSE);
    return child;
}

// A small window owned by the form, centred over it, that takes the keyboard: Cancel has the
// focus, so that Enter, Space or Escape cancel.
TProgressWindow MakeProgressWindow(HWND form)
{
    RegisterProgressClass();
    TProgressWindow progress;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD extendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame = {0, 0, Scaled(ProgressWidth), Scaled(ProgressHeight)};
    // Grows the client size by the caption and borders; left and top turn negative, so the outer
    // size is taken from differences.
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner = {};
    GetWindowRect(form, &owner);
    // Made without WS_VISIBLE, so it can be filled before it is shown. For an owner from 100 to
    // 900 and a width of 400, left is 100 + (800 - 400) / 2 = 300.
    progress.Window = CreateWindowExW(extendedStyle, ProgressClassName, L"", style,
                                      owner.left + (owner.right - owner.left - width) / 2,
                                      owner.top + (owner.bottom - owner.top - height) / 2, width,
                                      height, form, nullptr, GetModuleHandleW(nullptr), nullptr);
    progress.Text =
        MakeChild(progress.Window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, TextId,
                  {12, 12, ProgressWidth - 24, 16});
    progress.Bar = MakeChild(progress.Window, PROGRESS_CLASSW, L"", 0, BarId,
                             {12, 36, ProgressWidth - 24, 18});
    // The range matches PerMille, so a report's value is the bar's position as it stands.
    SendMessageW(progress.Bar, PBM_SETRANGE32, 0, 1000);
    progress.Cancel =
        MakeChild(progress.Window, L"BUTTON", L"Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL,
                  {ProgressWidth - 12 - 88, 68, 88, 28});
    return progress;
}

void ShowProgress(const TProgressWindow& progress, HWND form, const TProgressReport& report)
{
    SetWindowTextW(progress.Window,
                   WideText(ProgressCaption(WindowText(form), report.PerMille)).c_str());
    SetWindowTextW(progress.Text, WideText(report.Text).c_str());
    const LONG_PTR style = GetWindowLongPtrW(progress.Bar, GWL_STYLE);
    const bool unknown = report.PerMille < 0;
    // A negative PerMille means the share done is unknown. The style and the animation are touched
    // only when that changes, not at each report.
    if (unknown != ((style & PBS_MARQUEE) != 0)) {
        SetWindowLongPtrW(progress.Bar, GWL_STYLE,
                          unknown ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
        SendMessageW(progress.Bar, PBM_SETMARQUEE, unknown, 0);
    }
    if (!unknown)
        SendMessageW(progress.Bar, PBM_SETPOS, static_cast<WPARAM>(report.PerMille), 0);
}

// The form's controls, each disabled that was enabled; they are enabled again as the run ends.
std::vector<HWND> DisableControls(HWND form)
{
    // The enumeration reaches nested windows too, such as the controls inside a group box. Those
    // already disabled are left out, so the end of the run does not enable them.
    std::vector<HWND> controls;
    EnumChildWindows(
        form,
        [](HWND child, LPARAM list) -> BOOL {
            if (IsWindowEnabled(child))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    for (HWND control : controls)
        EnableWindow(control, FALSE);
    return controls;
}

} // namespace

// True tells the form to drop its WM_CLOSE; false, for a form without the current run, lets it
// close as usual.
bool InterceptBusyClose(HWND form)
{
    if (!Busy || Busy->Form != form)
        return false;
    Busy->CloseRequested = true;
    Busy->Cancel();
    return true;
}

bool SetBusyCursor(HWND form)
{
    if (!Busy || Busy->Form != form)
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    return true;
}

bool KeepAliveUntilFinished(TForm& form, const TBackgroundTask& task,
                            const std::atomic<bool>& finished,
                            std::chrono::steady_clock::time_point started)
{
    HWND window = HandleOf(&form);
    // Read before the controls are disabled, as a disabled window loses the focus.
    HWND focus = GetFocus();
    const std::vector<HWND> disabled = DisableControls(window);
    TBusyRun run;
    run.Form = window;
    run.Task = &task;
    // A run can start from a message handled inside another run; the outer one is kept and put
    // back at the end.
    TBusyRun* const outer = std::exchange(Busy, &run);
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));

    bool quit = false;
    int quitCode = 0;
    auto lastShown = std::chrono::steady_clock::now();
    while (!finished) {
        // The timeout lets the loop look at finished and the progress times even when no input
        // comes. MWMO_INPUTAVAILABLE also wakes it for messages already seen but still queued.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ProgressInterval.count() / 2),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (!finished && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Quitting does not cut the run short: the code is kept and posted again after the
                // clean-up.
                quit = true;
                quitCode = static_cast<int>(message.wParam);
                continue;
            }
            // Gives the progress window its Tab, Enter and Escape keys before the forms' own key
            // handling sees the message.
            if (run.Progress.Window && IsDialogMessageW(run.Progress.Window, &message))
                continue;
            DispatchProgramMessage(message);
        }
        const auto now = std::chrono::steady_clock::now();
        if (!run.Progress.Window && now - started >= ProgressDelay) {
            run.Progress = MakeProgressWindow(window);
            // Closing the form may have cancelled the run before there was a button to disable.
            if (run.Cancelled)
                EnableWindow(run.Progress.Cancel, FALSE);
            ShowProgress(run.Progress, window, task.Progress());
            ShowWindow(run.Progress.Window, SW_SHOW);
            SetForegroundWindow(run.Progress.Window);
            SetFocus(run.Progress.Cancel);
            lastShown = now;
        } else if (run.Progress.Window && now - lastShown >= ProgressInterval) {
            ShowProgress(run.Progress, window, task.Progress());
            lastShown = now;
        }
    }

    Busy = outer;
    // The controls are enabled before the focus goes back, since a disabled window cannot take it.
    for (HWND control : disabled)
        EnableWindow(control, TRUE);
    if (run.Progress.Window)
        DestroyWindow(run.Progress.Window);
    // Messages handled during the run may have destroyed the control, and the focus may have been
    // outside this form.
    if (focus && IsWindow(focus) && IsChild(window, focus))
        SetFocus(focus);
    if (quit)
        PostQuitMessage(quitCode);
    return run.CloseRequested;
}
