// The Win32 front end's side of the window kinds: each control is one window of the system's own
// classes (BUTTON, EDIT, STATIC), made and destroyed with it. Only the Win32 front end and its own
// tests include this, after the ui/ headers, whose MB_ and ID constants have the system's values.
#pragma once

#include "ui/Controls.h"

#include <windows.h>
// The program's own message box function keeps its name.
#undef MessageBox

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
