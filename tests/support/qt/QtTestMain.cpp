// Entry point of the window tests: one application object for the whole run, on the offscreen
// platform unless the environment names another, in a process set up as the program's own entry
// sets it up.
#include "runtime/Signals.h"
#include "ui/Application.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    IgnoreWriteSignals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
