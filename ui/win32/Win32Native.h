// The Win32 front end's side of the window kinds: each control is one window of the system's own
// classes (BUTTON, EDIT, STATIC), made and destroyed with it. The one way the front end and its
// tests reach the Windows API: it brings in the ui/ headers first, since <windows.h> makes macros
// of the message box names (MB_OK, IDOK, ...) that ui/Dialogs.h declares as constants of the same
// values, and checks that the values agree.
#pragma once

#include "ui/Controls.h"
#include "ui/Dialogs.h"

namespace Win32Native {
// The ui/ values, taken before <windows.h> hides their names.
inline constexpr unsigned UiMessageBoxStyles[] = {MB_OK,           MB_YESNO,          MB_ICONERROR,
                                                  MB_ICONQUESTION, MB_TYPEMASK,       MB_ICONMASK,
                                                  MB_ICONWARNING,  MB_ICONINFORMATION};
inline constexpr int UiMessageBoxAnswers[] = {IDOK, IDYES, IDNO};
} // namespace Win32Native

#include <windows.h>
// The program's own message box function keeps its name.
#undef MessageBox

static_assert(Win32Native::UiMessageBoxStyles[0] == MB_OK &&
                  Win32Native::UiMessageBoxStyles[1] == MB_YESNO &&
                  Win32Native::UiMessageBoxStyles[2] == MB_ICONERROR &&
                  Win32Native::UiMessageBoxStyles[3] == MB_ICONQUESTION &&
                  Win32Native::UiMessageBoxStyles[4] == MB_TYPEMASK &&
                  Win32Native::UiMessageBoxStyles[5] == MB_ICONMASK &&
                  Win32Native::UiMessageBoxStyles[6] == MB_ICONWARNING &&
                  Win32Native::UiMessageBoxStyles[7] == MB_ICONINFORMATION,
              "ui/Dialogs.h's message box styles are the system's");
static_assert(Win32Native::UiMessageBoxAnswers[0] == IDOK &&
                  Win32Native::UiMessageBoxAnswers[1] == IDYES &&
                  Win32Native::UiMessageBoxAnswers[2] == IDNO,
              "ui/Dialogs.h's message box answers are the system's");

#include <string>

struct TNativeControl {
    HWND Handle;
};

// The window of a control.
inline HWND HandleOf(const TControl& control)
{
    return control.Native().Handle;
}
// The window of a form, or nullptr for none.
HWND HandleOf(const TForm* form);

std::wstring WideText(const std::string& utf8);
// A window's text, in UTF-8.
std::string WindowText(HWND window);

// The system's pixels per inch, against which the layout's pixels at 96 dots per inch are scaled.
int SystemDpi();
// Pixels at 96 dots per inch, scaled to the system's pixels per inch, and back.
int Scaled(int pixels);
int Unscaled(int pixels);

// The window's font, made once for the whole program.
HFONT WindowFontHandle();

// True for a top-level window of the program's forms.
bool IsFormWindow(HWND window);

// Does for one message what the program's message loop does before dispatching it: keyboard
// navigation through IsDialogMessage, Enter for the focused button, nothing for Escape. True when
// the message was handled.
bool PreTranslateFormMessage(MSG& message);

// Makes name the name that assistive technology reads for the window's client area, in place of
// the one the system derives; the window keeps its text, class and behaviour.
void SetAccessibleName(HWND window, const std::wstring& name);

// Dispatches one message as the program's message loop does, PreTranslateFormMessage first.
void DispatchProgramMessage(MSG& message);

// While work runs in the background for form: a request to close it cancels the work and is left
// to the work's caller (true), and the cursor over it is the busy one (true). False otherwise.
bool InterceptBusyClose(HWND form);
bool SetBusyCursor(HWND form);
