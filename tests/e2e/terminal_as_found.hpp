// The terminal as the program found it: its modes, and what the way out sends.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <string_view>

#include "tests/e2e/pty_harness.hpp"

namespace e2e {

// The terminal's own line discipline is back: echo, whole lines, signals from
// keys, output processing.
inline bool modesRestored(const Session& s) {
    termios t = s.modes();
    return (t.c_lflag & (ECHO | ICANON | ISIG)) == static_cast<tcflag_t>(ECHO | ICANON | ISIG) &&
           (t.c_oflag & OPOST) != 0;
}

// What the program sent after it last turned autowrap off: the way out.
inline std::string wayOut(const Session& s) {
    std::size_t at = s.output().rfind("\033[?7l");
    return at == std::string::npos ? s.output() : s.output().substr(at);
}

// The modes back, and the way out put back colours, autowrap, the cursor's shape
// and the cursor; the screen was never swapped for the alternate one.
inline void expectTerminalAsFound(const Session& s) {
    EXPECT_TRUE(modesRestored(s));
    std::string way = wayOut(s);
    for (std::string_view part : {"\033[0m", "\033[?7h", "\033[0 q", "\033[?25h"}) {
        EXPECT_NE(way.find(part), std::string::npos) << "no " << part.substr(1) << " sent";
    }
    EXPECT_EQ(s.output().find("\033[?1049h"), std::string::npos) << "alternate screen used";
}

}  // namespace e2e
