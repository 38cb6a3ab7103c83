// The menu as a user's terminal shows it.
#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.hpp"

namespace {

using e2e::Session;

TEST(MenuEndToEnd, StartsWithTheMenuAndWaitsAtTheChoice) {
    Session s;
    ASSERT_TRUE(s.waitForCursor(20, 54)) << s.screenText();
    EXPECT_TRUE(s.textAt(20, 33, "MAKE YOUR SELECTION ? "));
}

}  // namespace
