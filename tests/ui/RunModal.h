#pragma once
// Opens a modal window of kind Window with `open` and lets `act` work on it
// once it is up, as an operator would; `act` must close it. A guard closes a
// window left open so that the test fails instead of hanging.

#include "support/ModalDriver.h"

#include <gtest/gtest.h>

#include <functional>

template <class Window>
void RunModal(const std::function<void()>& open, const std::function<void(Window*)>& act)
{
    ModalGuard guard;
    bool seen = false;
    WhenModal([&](QWidget* modal) {
        auto* window = qobject_cast<Window*>(modal);
        ASSERT_NE(window, nullptr);
        seen = true;
        act(window);
    });
    open();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(guard.Fired());
}
