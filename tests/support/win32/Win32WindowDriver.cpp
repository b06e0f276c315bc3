#include "WindowDriver.h"

#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

#include "runtime/WindowsText.h"

#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <cstring>

void ActivateForm(TForm& form)
{
    form.Show();
    SetForegroundWindow(HandleOf(form));
    Application->ProcessMessages();
}

void PressKey(TControl& control, TKey key)
{
    HWND window = HandleOf(control);
    SetFocus(window);
    const WPARAM code = key == TKey::Escape ? VK_ESCAPE : VK_RETURN;
    // The keypad's Enter is the same key code, marked as an extended key.
    const LPARAM extended = key == TKey::Enter ? (1 << 24) : 0;
    PostMessageW(window, WM_KEYDOWN, code, 1 | extended);
    PostMessageW(window, WM_KEYUP, code, 1 | extended | (1u << 30) | (1u << 31));
    Application->ProcessMessages();
}

namespace {

// The deepest visible window of the form at a point of its client area.
HWND WindowAt(HWND form, POINT onScreen)
{
    HWND window = form;
    for (;;) {
        POINT local = onScreen;
        ScreenToClient(window, &local);
        HWND child = ChildWindowFromPointEx(window, local, CWP_SKIPINVISIBLE);
        if (!child || child == window)
            return window;
        window = child;
    }
}

// The files as the shell hands them over: a DROPFILES header, then the wide-character names, each
// ended by a null, and one more null.
HDROP DropHandle(const std::vector<std::string>& paths, POINT at)
{
    std::wstring names;
    for (const std::string& path : paths) {
        names += WideText(path);
        names.push_back(L'\0');
    }
    names.push_back(L'\0');
    const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = at;
    header->fNC = FALSE;
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace

void DropFiles(TForm& form, TPoint at, const std::vector<std::string>& paths)
{
    HWND formWindow = HandleOf(form);
    POINT onScreen = {at.X, at.Y};
    ClientToScreen(formWindow, &onScreen);
    // The system hands the drop to the window under the pointer, or the nearest window around it
    // that takes files; where none does, the drop is refused.
    HWND target = WindowAt(formWindow, onScreen);
    while (target && !(GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = target == formWindow ? nullptr : GetParent(target);
    if (!target)
        return;
    POINT local = onScreen;
    ScreenToClient(target, &local);
    // The receiver frees the handle with DragFinish.
    SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(DropHandle(paths, local)), 0);
    Application->ProcessMessages();
}

std::string AccessibleName(const TControl& control)
{
    // What a screen reader does when the control takes the focus: it asks the window for the
    // accessible object of its client area, then asks that object its own name.
    Microsoft::WRL::ComPtr<IAccessible> accessible;
    if (FAILED(AccessibleObjectFromWindow(HandleOf(control), static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), &accessible)))
        return {};
    VARIANT self = {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) != S_OK || !name)
        return {};
    const std::string text = Utf8FromWide(std::wstring(name, SysStringLen(name)));
    SysFreeString(name);
    return text;
}
