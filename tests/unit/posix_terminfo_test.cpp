// The terminal's compiled terminfo entry, read for its keypad-transmit sequences:
// both compiled formats, absent and cancelled capabilities, padding, damaged
// entries, and where the entry is looked for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/terminfo.hpp"
#include "tests/temp_dir.hpp"

namespace {

namespace terminfo = platform::posix::terminfo;

// Stands for a capability the entry cancels.
const std::string kCancelled = "(cancelled)";

void putShort(std::string& out, int value) {
    auto bits = static_cast<std::uint16_t>(value);
    out += static_cast<char>(bits & 0xFF);
    out += static_cast<char>(bits >> 8);
}

// A compiled entry with `strings` as its string capabilities (an empty optional
// absent; kCancelled cancelled), in the 16-bit format or the 32-bit one.
std::string compiled(const std::vector<std::optional<std::string>>& strings, bool wide = false) {
    std::string names = "test|a terminal for tests";
    names += '\0';
    std::string booleans(3, '\1');
    int numbers = 2;
    std::string table;
    std::vector<int> offsets;
    for (const auto& value : strings) {
        if (!value) {
            offsets.push_back(-1);
        } else if (*value == kCancelled) {
            offsets.push_back(-2);
        } else {
            offsets.push_back(static_cast<int>(table.size()));
            table += *value;
            table += '\0';
        }
    }
    std::string out;
    putShort(out, wide ? 01036 : 0432);
    putShort(out, static_cast<int>(names.size()));
    putShort(out, static_cast<int>(booleans.size()));
    putShort(out, numbers);
    putShort(out, static_cast<int>(offsets.size()));
    putShort(out, static_cast<int>(table.size()));
    out += names;
    out += booleans;
    if (out.size() % 2 != 0) out += '\0';
    for (int i = 0; i < numbers * (wide ? 2 : 1); ++i) putShort(out, 80);
    for (int offset : offsets) putShort(out, offset);
    return out + table;
}

std::vector<std::optional<std::string>> withKeypad(std::optional<std::string> local,
                                                   std::optional<std::string> transmit) {
    std::vector<std::optional<std::string>> strings(terminfo::kKeypadXmit + 2);
    strings[terminfo::kKeypadLocal] = std::move(local);
    strings[terminfo::kKeypadXmit] = std::move(transmit);
    return strings;
}

TEST(TerminfoEntry, StringsAreReadInEitherFormat) {
    for (bool wide : {false, true}) {
        std::string entry = compiled(withKeypad("\033[?1l\033>", "\033[?1h\033="), wide);
        EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadXmit), "\033[?1h\033=") << wide;
        EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadLocal), "\033[?1l\033>") << wide;
        EXPECT_EQ(terminfo::stringOf(entry, 0), std::nullopt) << wide;
    }
}

TEST(TerminfoEntry, AbsentCancelledPaddedAndDamaged) {
    std::string entry = compiled(withKeypad(kCancelled, "\033=$<5>\033[?1h$<2/>"));
    EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadLocal), std::nullopt);
    EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadXmit), "\033=\033[?1h");
    EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadXmit + 5), std::nullopt);
    // Cut short, or not an entry at all.
    EXPECT_EQ(terminfo::stringOf(entry.substr(0, entry.size() - 4), terminfo::kKeypadXmit),
              std::nullopt);
    EXPECT_EQ(terminfo::stringOf("#!/bin/sh\necho not an entry\n", terminfo::kKeypadXmit),
              std::nullopt);
    EXPECT_EQ(terminfo::stringOf("", terminfo::kKeypadXmit), std::nullopt);
}

// The environment points the look-up at directories of the test's own, and is
// put back afterwards.
class TerminfoDirectories : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr ? std::optional<std::string>(value)
                                                 : std::nullopt);
        }
        unsetenv("TERMINFO_DIRS");
        setenv("HOME", home_.path.c_str(), 1);
        setenv("TERMINFO", own_.path.c_str(), 1);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }
    void place(const std::string& directory, const std::string& sub, const std::string& name,
               const std::string& entry) {
        std::filesystem::create_directories(directory + "/" + sub);
        std::ofstream(directory + "/" + sub + "/" + name, std::ios::binary) << entry;
    }
    static constexpr const char* kNames[] = {"HOME", "TERMINFO", "TERMINFO_DIRS"};
    std::vector<std::optional<std::string>> saved_;
    testing_support::TempDir home_, own_, listed_;
};

TEST_F(TerminfoDirectories, TheEntryIsFoundWhereTheCursesLibraryLooks) {
    place(own_.path, "x", "xt-sectiii-test", compiled(withKeypad("L1", "T1")));
    place(listed_.path, "79", "yt-sectiii-test", compiled(withKeypad("L2", "T2")));
    place(home_.path + "/.terminfo", "z", "zt-sectiii-test", compiled(withKeypad("L3", "T3")));
    setenv("TERMINFO_DIRS", (listed_.path + ":").c_str(), 1);
    terminfo::KeypadModes own = terminfo::keypadModesOf("xt-sectiii-test");
    EXPECT_EQ(own.transmit, "T1");
    EXPECT_EQ(own.local, "L1");
    EXPECT_EQ(terminfo::keypadModesOf("yt-sectiii-test").transmit, "T2");  // by hex letter
    EXPECT_EQ(terminfo::keypadModesOf("zt-sectiii-test").transmit, "T3");
}

TEST_F(TerminfoDirectories, NothingIsSentThatCannotBeUndoneOrReachesOutside) {
    place(own_.path, "h", "half-sectiii-test", compiled(withKeypad(std::nullopt, "T")));
    EXPECT_EQ(terminfo::keypadModesOf("half-sectiii-test").transmit, "");
    place(own_.path, "x", "xt", compiled(withKeypad("L", "T")));
    EXPECT_EQ(terminfo::entryOf("../x/xt"), std::nullopt);
    EXPECT_EQ(terminfo::entryOf(".hidden"), std::nullopt);
    EXPECT_EQ(terminfo::entryOf(""), std::nullopt);
    EXPECT_EQ(terminfo::entryOf(nullptr), std::nullopt);
    EXPECT_EQ(terminfo::keypadModesOf("no-such-terminal-sectiii-test").transmit, "");
}

}  // namespace
