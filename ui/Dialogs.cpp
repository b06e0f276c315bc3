#include "ui/Dialogs.h"

#include "ui/Application.h"

namespace {

TDialogs* Current = nullptr;

} // namespace

TDialogs& Dialogs()
{
    return Current ? *Current : PlatformDialogs();
}

void SetDialogs(TDialogs* dialogs)
{
    Current = dialogs;
}

int MessageBox(TForm* owner, const std::string& text, const std::string& caption, unsigned style)
{
    return Dialogs().MessageBox(owner, text, caption, style);
}

void ShowMessage(const std::string& text, unsigned style)
{
    Dialogs().ShowMessage(text, ApplicationTitle(), style);
}

TOpenDialog::TOpenDialog(TForm* owner) : Owner(owner)
{
    if (Owner)
        Owner->Own(this);
}

TOpenDialog::~TOpenDialog()
{
    if (Owner)
        Owner->Disown(this);
}

bool TOpenDialog::Execute()
{
    return Dialogs().ExecuteOpenDialog(Owner, Filter, InitialDir, FileName);
}
