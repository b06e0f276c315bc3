// Ombrelune: converts firmware images between Intel HEX and Motorola S-records in one window.
// Reads no command-line argument of its own; exits when the window is closed.
#include "app/Main.h"
#include "runtime/Signals.h"
#include "ui/Application.h"

int main(int argc, char** argv)
{
    IgnoreWriteSignals();
    TApplication application(argc, argv);
    application.CreateForm(fmMain);
    return application.Run();
}
