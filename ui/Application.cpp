#include "ui/Application.h"

TApplication* Application = nullptr;

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    if (!MainForm)
        MainForm = form.get();
    Forms.push_back(std::move(form));
}
