// Ombrelune: converts firmware images between Intel HEX and Motorola S-records in one window.
// Takes a file named as its first argument into the panel of its format (a file manager's "Open
// with" and desktop entry name it so); exits when the window is closed.
#include "app/Main.h"
#include "runtime/OsSystem.h"
#include "runtime/Signals.h"
#include "ui/Application.h"

int main(int argc, char** argv)
{
    IgnoreWriteSignals();
    TApplication application(argc, argv);
    application.CreateForm(fmMain);
    if (const auto arguments = OsSystem::ProgramArguments(argc, argv); !arguments.empty())
        fmMain->OpenFile(arguments.front());
    return application.Run();
}
