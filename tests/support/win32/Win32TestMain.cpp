// Entry point of the window tests of the Win32 front end: one application object for the whole
// run, as the program has.
#include "ui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
