#pragma once
// The text of the error an action raises, so that a test checks the kind of
// an error and its text together.

#include "tools/Errors.h"

#include <gtest/gtest.h>

// The message (ExceptionMessage) of the error of kind E that `action` raises;
// a test failure and an empty text when it raises nothing or another kind.
template <class E, class Action> AnsiString RaisedMessage(Action&& action)
{
    try {
        action();
    } catch (const E& error) {
        return ExceptionMessage(error);
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}
