#pragma once
// For the user-interface tests that need the program's own application object
// (its error display): the shared test main() then creates a TApplication. A
// test file includes this header once.

#include "ui/Application.h"

#include <gtest/gtest.h>

#include <memory>

std::unique_ptr<QApplication> CreateTestApplication(int& argc, char** argv)
{
    return std::make_unique<TApplication>(argc, argv);
}
