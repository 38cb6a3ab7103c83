// Waits for the menu to stand on the screen and wait for the choice (its prompt
// written and the cursor shown where the choice is typed), and for chapter one's
// first page.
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

// Chapter one's first page, from the menu, asleep waiting for the space bar.
inline void openChapterOne(Session& s) {
    waitForMenu(s);
    s.send("1\r");
    ASSERT_TRUE(s.waitForText(23, 22, "Press SPACE BAR for next page!")) << s.screenText();
    ASSERT_TRUE(s.waitUntil([&] { return s.sleepsInPoll(); }));
}

}  // namespace e2e
