// What a user does to a window, and what assistive technology reads of it, that a test cannot do
// or see through ui/ alone: keys and dropped files, delivered as the front end's platform delivers
// them, and the names a screen reader announces. One implementation per front end.
#pragma once

#include "ui/Controls.h"

#include <string>
#include <vector>

enum class TKey { Return, Enter, Escape };

// Shows the form and makes it the active window, so that the focus moves among its controls as a
// user's keys would move it.
void ActivateForm(TForm& form);

// Gives control the focus, presses and releases key, and lets the window handle what follows.
void PressKey(TControl& control, TKey key);

// Drops files, as a file manager does, at a point of the form's client area; the control under
// the point decides who takes them.
void DropFiles(TForm& form, TPoint at, const std::vector<std::string>& paths);

// The name a screen reader announces for control, asked of the platform's accessibility interface
// as a screen reader asks it; empty for a control without a name.
std::string AccessibleName(const TControl& control);
