// Modal dialogs: the message box, the notice and the file-open dialog, all behind one seam.
#pragma once

#include "ui/Controls.h"

#include <string>

#ifdef MB_OK
#error "<windows.h> came first: include ui/win32/Win32Native.h, which orders the two"
#endif

// Message box styles: one button set, optionally or-ed with one icon. With MB_YESNO, Yes is the
// default button.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;

// The button a message box was closed with.
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Where every modal dialog of the program goes. By default the front end's real dialogs; tests
// install a scripted stand-in with SetDialogs.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // Shows text under caption with the buttons and icon of style, modal, owned by owner (none:
    // modal to the whole program), and answers the button pressed. A carriage return, a line
    // feed or the two together start a new line; the text is never read as markup.
    virtual int MessageBox(TForm* owner, const std::string& text, const std::string& caption,
                           unsigned style) = 0;
    // A notice: text, one OK button, the icon of style (none for 0), centred on the screen;
    // returns when it is closed.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             unsigned style) = 0;
    // Runs the file-open dialog with filter, "description|pattern;pattern" (further
    // description|patterns pairs may follow), its first entry selected, showing initialFolder
    // first, or where the system's dialog starts by itself when that is empty. On confirmation
    // sets fileName to the full path of the choice and answers true; a name typed for a file that
    // does not exist, even in a folder that does not exist, is accepted. The process's current
    // folder stays what it was, so that relative paths keep their meaning.
    virtual bool ExecuteOpenDialog(TForm* owner, const std::string& filter,
                                   const std::string& initialFolder, std::string& fileName) = 0;
};

// The front end's real dialogs. Defined by the front end.
TDialogs& PlatformDialogs();

// The dialogs in use.
TDialogs& Dialogs();
// Sends every later dialog to dialogs, which the caller keeps alive; nullptr restores the real
// dialogs.
void SetDialogs(TDialogs* dialogs);

// A message box through the dialogs in use.
int MessageBox(TForm* owner, const std::string& text, const std::string& caption, unsigned style);
// A notice titled with the application's title, through the dialogs in use; style is 0 (no
// icon) or an icon (MB_ICONWARNING).
void ShowMessage(const std::string& text, unsigned style = 0);

// The file-open dialog as a component of its owner window, which frees it. Filter and InitialDir
// are set before a run; FileName holds the confirmed choice.
class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TForm* owner);
    ~TOpenDialog() override;

    // Runs the dialog modally; true when a file was chosen, and FileName is then its full path.
    bool Execute();

    std::string Filter;
    // The folder shown first; empty: where the system's dialog starts by itself.
    std::string InitialDir;
    std::string FileName;

private:
    TForm* Owner;
};
