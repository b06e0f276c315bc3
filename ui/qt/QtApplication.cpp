#include "ui/Application.h"

#include "ui/qt/QtNative.h"

#include <QApplication>

struct TNativeApplication {
    TNativeApplication(int& argc, char** argv) : Platform(argc, argv) {}

    QApplication Platform;
};

TApplication::TApplication(int& argc, char** argv)
    : Native(std::make_unique<TNativeApplication>(argc, argv))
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
    return QApplication::exec();
}

void TApplication::ProcessMessages()
{
    QApplication::processEvents();
}

std::string ApplicationTitle()
{
    return QCoreApplication::applicationName().toStdString();
}
