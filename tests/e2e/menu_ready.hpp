// Waits for the menu to stand on the screen and wait for the choice: its prompt
// written and the cursor shown where the choice is typed.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.hpp"

namespace e2e {

// The offsets place the screen on a terminal larger than 80x25 (centred).
inline void waitForMenu(Session& s, int rowOffset = 0, int columnOffset = 0) {
    ASSERT_TRUE(s.waitUntil([&] {
        return s.cursorVisible() && s.cursorRow() == 20 + rowOffset &&
               s.cursorColumn() == 54 + columnOffset &&
               s.textAt(20 + rowOffset, 33 + columnOffset, "MAKE YOUR SELECTION? ");
    })) << s.screenText();
}

}  // namespace e2e
