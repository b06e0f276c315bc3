#include "ui/Application.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : Native(NewNativeApplication(argc, argv))
{
    Application = this;
}

TApplication::~TApplication()
{
    Forms.clear();
    Application = nullptr;
}

int TApplication::Run()
{
    if (MainForm)
        MainForm->Show();
    return RunMessageLoop();
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    if (!MainForm)
        MainForm = form.get();
    Forms.push_back(std::move(form));
}
