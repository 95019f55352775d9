// main() of every test executable: a QApplication on the offscreen platform
// (unless the caller chose another), a private configuration home so that no
// test ever reads or writes the user's own registry store, and the regional
// settings of the C locale and the C library's English messages whatever the
// machine's, so that texts do not depend on where the tests run (a test that
// wants others sets them).
#include "tools/RegionalSettings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The application object of a test program. A test file may define its own
// (for instance the program's TApplication, whose notify shows the errors that
// escape event handlers); without one it is a plain QApplication.
__attribute__((weak)) std::unique_ptr<QApplication> CreateTestApplication(int& argc, char** argv)
{
    return std::make_unique<QApplication>(argc, argv);
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("MIRVANE_MACHINE_REGISTRY",
           (home.path() + "/machine/HKEY_LOCAL_MACHINE.reg").toLocal8Bit().constData(), 1);
    // The C library's messages in English and file names in UTF-8, whatever
    // the machine's language: the system texts the tests expect do not depend
    // on where they run (a test that wants another language runs a program
    // with its own environment).
    setenv("LC_ALL", "C.UTF-8", 1);
    SetRegional(RegionalSettingsForLocale("C"));
    std::unique_ptr<QApplication> app = CreateTestApplication(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
