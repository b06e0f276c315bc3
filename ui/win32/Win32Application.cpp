/*
 * Sets up the common controls and OLE for the thread, pumps its messages and derives the program's
 * title from its executable. The blocking main loop and the non-blocking ProcessMessages both hand
 * messages to DispatchProgramMessage, so forms get the same keyboard handling in either. There a
 * form's keys are tried first, and only what they leave is translated and dispatched.
 */
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

#include "runtime/WindowsText.h"

#include <commctrl.h>
#include <ole2.h>

#include <filesystem>

namespace {

// The common controls registered (the progress bar among them) and COM set up for the thread, as
// the open dialog wants it.
struct TWin32Application final : TNativeApplication {
    TWin32Application()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls,
                                         ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        // S_FALSE, for a thread already initialised, counts as success too and needs its own
        // OleUninitialize.
        Ole = SUCCEEDED(OleInitialize(nullptr));
    }
    ~TWin32Application() override
    {
        if (Ole)
            OleUninitialize();
    }
    TWin32Application(const TWin32Application&) = delete;
    TWin32Application& operator=(const TWin32Application&) = delete;

    bool Ole = false;
};

} // namespace

void DispatchProgramMessage(MSG& message)
{
    if (!PreTranslateFormMessage(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::unique_ptr<TNativeApplication> NewNativeApplication(int&, char**)
{
    return std::make_unique<TWin32Application>();
}

int RunMessageLoop()
{
    MSG message;
    BOOL status = 0;
    while ((status = GetMessageW(&message, nullptr, 0, 0)) > 0)
        DispatchProgramMessage(message);
    // GetMessageW gives 0 for WM_QUIT, which carries the exit code, and -1 on failure.
    return status == 0 ? static_cast<int>(message.wParam) : 1;
}

void TApplication::ProcessMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PM_REMOVE has taken the quit message, so it is posted again for the outer loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        DispatchProgramMessage(message);
    }
}

std::string ApplicationTitle()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means a cut path: 260 characters grow to 520, then
        // 1040.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Utf8FromWide(std::filesystem::path(path).stem().wstring());
}
