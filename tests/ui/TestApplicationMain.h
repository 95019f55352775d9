#pragma once
// main() for the user-interface tests that need the program's own application
// object (its error display): the same set-up as tests/support/TestMain.cpp,
// with a TApplication. A test file includes this header once; its main() then
// takes the place of the shared one when the test is linked.

#include "ui/Application.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("MIRVANE_MACHINE_REGISTRY",
           (home.path() + "/machine/HKEY_LOCAL_MACHINE.reg").toLocal8Bit().constData(), 1);
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
