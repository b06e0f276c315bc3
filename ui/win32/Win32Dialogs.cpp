#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

#include "runtime/WindowsText.h"

#include <commdlg.h>

#include <vector>

namespace {

// "Intel HEX (*.hex)|*hex" becomes "Intel HEX (*.hex)\0*hex\0\0", the open dialog's list of
// description and pattern pairs.
std::wstring FilterList(const std::string& filter)
{
    std::wstring list = WideText(filter);
    for (wchar_t& character : list)
        if (character == L'|')
            character = L'\0';
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

class TWin32Dialogs : public TDialogs {
public:
    int MessageBox(TForm* owner, const std::string& text, const std::string& caption,
                   unsigned style) override
    {
        // Without an owner the box is modal to every window of the program.
        const UINT modality = owner ? MB_APPLMODAL : MB_TASKMODAL;
        const int answer = MessageBoxW(HandleOf(owner), WideText(text).c_str(),
                                       WideText(caption).c_str(), style | modality);
        if (answer == IDYES || answer == IDNO || answer == IDOK)
            return answer;
        return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }

    // The notice is owned by the main window while that is shown. An owned box hands activation
    // back to its owner when it closes, on Windows as under Wine; a box without an owner leaves
    // activation to whichever window comes next, perhaps another program's or none, and the
    // window is left without the keyboard until it is clicked. The system centres a message box
    // on the screen (the owner's monitor) either way.
    void ShowMessage(const std::string& text, const std::string& caption, unsigned style) override
    {
        HWND owner =
            Application && Application->MainForm ? HandleOf(Application->MainForm) : nullptr;
        if (owner && !IsWindowVisible(owner))
            owner = nullptr;
        MessageBoxW(owner, WideText(text).c_str(), WideText(caption).c_str(),
                    MB_OK | (style & MB_ICONMASK) | (owner ? MB_APPLMODAL : MB_TASKMODAL));
    }

    bool ExecuteOpenDialog(TForm* owner, const std::string& filter,
                           const std::string& initialFolder, std::string& fileName) override
    {
        const std::wstring filters = FilterList(filter);
        const std::wstring folder = WideText(initialFolder);
        std::vector<wchar_t> chosen(32768, L'\0');
        OPENFILENAMEW dialog = {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = HandleOf(owner);
        dialog.lpstrFilter = filters.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = chosen.data();
        dialog.nMaxFile = static_cast<DWORD>(chosen.size());
        // Without a folder the system starts where this program's last choice was.
        dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        // Neither the file nor its folder need exist. The dialog leaves the process's current
        // folder alone: a relative path in a box means the same before and after a choice.
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        if (!GetOpenFileNameW(&dialog))
            return false;
        fileName = Utf8FromWide(chosen.data());
        return true;
    }
};

} // namespace

TDialogs& PlatformDialogs()
{
    static TWin32Dialogs dialogs;
    return dialogs;
}
