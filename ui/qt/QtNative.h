// The Qt front end's side of the window kinds: each control is one widget, made and freed with it.
// Only the Qt front end and its own tests include this.
#pragma once

#include "ui/Controls.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

struct TNativeControl {
    QWidget* Widget;
};

// The widget of a control.
inline QWidget* WidgetOf(const TControl& control)
{
    return control.Native().Widget;
}
// The widget of a form, or nullptr for none.
QWidget* WidgetOf(const TForm* form);

inline QString QtText(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The window's font as Qt takes it.
QFont QtWindowFont();

// Moves a window so that its frame stands centred on its screen.
void CentreOnScreen(QWidget* window);

// Set while work runs in the background for a form: a request to close that form calls it instead
// of closing, and the work's caller closes the form once it has finished.
struct TBusyForm {
    QWidget* Window = nullptr;
    std::function<void()> CloseRequested;
};
extern TBusyForm* BusyForm;
