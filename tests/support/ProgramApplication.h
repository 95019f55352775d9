#pragma once
// For test programs that run under the program's own application object (its
// error display): the shared test main() then creates a TApplication instead
// of a plain QApplication. Exactly one file of a test program includes this
// header, directly or through its folder's support header.

#include "ui/Application.h"

#include <memory>

std::unique_ptr<QApplication> CreateTestApplication(int& argc, char** argv)
{
    return std::make_unique<TApplication>(argc, argv);
}
