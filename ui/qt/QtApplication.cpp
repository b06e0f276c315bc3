#include "ui/Application.h"

#include "ui/qt/QtNative.h"

#include <QApplication>

namespace {

// The one QApplication, which every widget needs, made from the program's arguments.
struct TQtApplication final : TNativeApplication {
    TQtApplication(int& argc, char** argv) : Platform(argc, argv) {}

    QApplication Platform;
};

} // namespace

std::unique_ptr<TNativeApplication> NewNativeApplication(int& argc, char** argv)
{
    return std::make_unique<TQtApplication>(argc, argv);
}

int RunMessageLoop()
{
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
