// The terminal's compiled terminfo entry, read for its colours and its
// keypad-transmit sequences: both compiled formats, absent and cancelled
// capabilities, padding, damaged entries, and where the entry is looked for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/terminfo.hpp"
#include "tests/temp_dir.hpp"
#include "tests/terminfo_entry.hpp"

namespace {

namespace terminfo = platform::posix::terminfo;
using testing_support::compiled;
using testing_support::compiledTerminfo;
using testing_support::kCancelledString;
using testing_support::TerminfoEntry;
using testing_support::writeTerminfo;

TerminfoEntry withKeypad(std::optional<std::string> local, std::optional<std::string> transmit,
                         bool wide = false) {
    TerminfoEntry e;
    e.numbers = {80, 24};
    e.strings.resize(terminfo::kKeypadXmit + 2);
    e.strings[terminfo::kKeypadLocal] = std::move(local);
    e.strings[terminfo::kKeypadXmit] = std::move(transmit);
    e.wide = wide;
    return e;
}

std::optional<int> coloursOf(std::string_view entry) {
    return terminfo::numberOf(entry, terminfo::kMaxColours);
}

std::optional<int> coloursIn(const char* term, const std::vector<std::string>& directories) {
    std::optional<std::string> entry = terminfo::entryOf(term, directories);
    return entry ? coloursOf(*entry) : std::nullopt;
}

TEST(TerminfoEntry, StringsAreReadInEitherFormat) {
    for (bool wide : {false, true}) {
        std::string entry = compiled(withKeypad("\033[?1l\033>", "\033[?1h\033=", wide));
        EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadXmit), "\033[?1h\033=") << wide;
        EXPECT_EQ(terminfo::stringOf(entry, terminfo::kKeypadLocal), "\033[?1l\033>") << wide;
        EXPECT_EQ(terminfo::stringOf(entry, 0), std::nullopt) << wide;
        // The numbers before the strings are read at their width.
        EXPECT_EQ(terminfo::numberOf(entry, 1), 24) << wide;
    }
}

TEST(TerminfoEntry, StringsAbsentCancelledPaddedAndDamaged) {
    std::string entry = compiled(withKeypad(kCancelledString, "\033=$<5>\033[?1h$<2/>"));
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

// Whatever the bytes hold, nothing is read past their end, and only a count of
// colours the entry really gives is believed.
TEST(TerminfoEntry, ColoursOnlyWhereTheEntryGivesThem) {
    std::string good = compiledTerminfo("pcterm|even length", 256);
    EXPECT_EQ(coloursOf(good), 256);
    EXPECT_EQ(coloursOf(compiledTerminfo("odd", 256)), 256);
    EXPECT_EQ(coloursOf(compiledTerminfo("pcterm", 8, true)), 8);
    EXPECT_EQ(coloursOf(compiledTerminfo("pcterm", 16777216, true)), 16777216);
    EXPECT_EQ(coloursOf(compiledTerminfo("pcterm", std::nullopt)), std::nullopt);
    EXPECT_EQ(coloursOf(compiledTerminfo("pcterm", testing_support::kCancelledNumber, true)),
              std::nullopt);
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_EQ(coloursOf(good.substr(0, size)), std::nullopt) << size;
    }
    std::string badMagic = good;
    badMagic[0] = 'x';
    EXPECT_EQ(coloursOf(badMagic), std::nullopt);
    // Fewer numbers than max_colors's place: the entry has none.
    std::string fewNumbers = good;
    fewNumbers[6] = 13;
    EXPECT_EQ(coloursOf(fewNumbers), std::nullopt);
}

// Only sequences that can be undone are sent.
TEST(TerminfoEntry, TheKeypadModesOnlyWhereBothAreGiven) {
    terminfo::KeypadModes both = terminfo::keypadModesOf(compiled(withKeypad("L", "T")));
    EXPECT_EQ(both.transmit, "T");
    EXPECT_EQ(both.local, "L");
    EXPECT_EQ(terminfo::keypadModesOf(compiled(withKeypad(std::nullopt, "T"))).transmit, "");
    EXPECT_EQ(terminfo::keypadModesOf(compiled(withKeypad("L", ""))).local, "");
}

// As curses looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty part standing
// for the system's), then the system's.
TEST(TerminfoDirectories, AreSearchedInTheOrderCursesUses) {
    using Dirs = std::vector<std::string>;
    const Dirs system{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    EXPECT_EQ(terminfo::directories(nullptr, nullptr, nullptr), system);
    EXPECT_EQ(terminfo::directories("", "", ""), system);
    Dirs expected{"/t", "/home/u/.terminfo", "/a"};
    expected.insert(expected.end(), system.begin(), system.end());
    expected.push_back("/b");
    EXPECT_EQ(terminfo::directories("/t", "/home/u", "/a::/b"), expected);
    EXPECT_EQ(terminfo::directories(nullptr, "/home/u", "/a"), (Dirs{"/home/u/.terminfo", "/a"}));
}

// Entries in both compiled formats, under the letter's folder or its hex code; the
// first directory that has one wins, whatever it says.
TEST(TerminfoDirectories, TheFirstEntryFoundIsRead) {
    testing_support::TempDir first, second;
    writeTerminfo(second.path, "pcterm", compiledTerminfo("pcterm", 256));
    std::vector<std::string> both{first.path, second.path};
    EXPECT_EQ(coloursIn("pcterm", both), 256);
    writeTerminfo(first.path, "pcterm", compiledTerminfo("pcterm|wide", 88, true), true);
    EXPECT_EQ(coloursIn("pcterm", both), 88);
    EXPECT_EQ(coloursIn("pcterm", {second.path}), 256);
    EXPECT_EQ(terminfo::entryOf("another", both), std::nullopt);
    EXPECT_EQ(terminfo::entryOf(nullptr, both), std::nullopt);
    EXPECT_EQ(terminfo::entryOf("", both), std::nullopt);
}

// A name that could reach outside the directories is looked up nowhere. Each name
// below would reach an entry were it taken as a path.
TEST(TerminfoDirectories, ANameWithASlashOrLeadingDotIsNoTerminals) {
    testing_support::TempDir dir;
    std::string entry = compiledTerminfo("pcterm", 256);
    writeTerminfo(dir.path, "pcterm", entry);         // dir/p/pcterm
    writeTerminfo(dir.path + "/p", "pcterm", entry);  // dir/p/p/pcterm
    std::ofstream(dir.path + "/.hidden") << entry;    // dir/./.hidden
    std::filesystem::create_directories(dir.path + "/x");
    EXPECT_EQ(coloursIn("pcterm", {dir.path}), 256);
    EXPECT_EQ(terminfo::entryOf("../p/pcterm", {dir.path + "/x"}), std::nullopt);
    EXPECT_EQ(terminfo::entryOf("p/pcterm", {dir.path}), std::nullopt);
    EXPECT_EQ(terminfo::entryOf(".hidden", {dir.path}), std::nullopt);
}

// A FIFO or a directory where the entry would be is not waited on or read.
TEST(TerminfoDirectories, OnlyARegularFileIsAnEntry) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path + "/f");
    ASSERT_EQ(mkfifo((dir.path + "/f/fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.path + "/d/dir");
    EXPECT_EQ(terminfo::entryOf("fifo", {dir.path}), std::nullopt);
    EXPECT_EQ(terminfo::entryOf("dir", {dir.path}), std::nullopt);
}

// The environment points the look-up at directories of the test's own, and is
// put back afterwards.
class TerminfoEnvironment : public ::testing::Test {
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
    static std::string transmitOf(const char* term) {
        std::optional<std::string> entry =
            terminfo::entryOf(term, terminfo::directoriesOfEnvironment());
        return entry ? terminfo::keypadModesOf(*entry).transmit : "";
    }
    static constexpr const char* kNames[] = {"HOME", "TERMINFO", "TERMINFO_DIRS"};
    std::vector<std::optional<std::string>> saved_;
    testing_support::TempDir home_, own_, listed_;
};

TEST_F(TerminfoEnvironment, TheEntryIsFoundWhereTheCursesLibraryLooks) {
    writeTerminfo(own_.path, "xt-sectiii-test", compiled(withKeypad("L1", "T1")));
    writeTerminfo(listed_.path, "yt-sectiii-test", compiled(withKeypad("L2", "T2")), true);
    writeTerminfo(home_.path + "/.terminfo", "zt-sectiii-test", compiled(withKeypad("L3", "T3")));
    setenv("TERMINFO_DIRS", (listed_.path + ":").c_str(), 1);
    EXPECT_EQ(transmitOf("xt-sectiii-test"), "T1");
    EXPECT_EQ(transmitOf("yt-sectiii-test"), "T2");  // by hex letter
    EXPECT_EQ(transmitOf("zt-sectiii-test"), "T3");
    EXPECT_EQ(transmitOf("no-such-terminal-sectiii-test"), "");
}

// The entries this machine has, where it has them.
TEST(TerminfoOfTheSystem, TheXtermEntriesAreRead) {
    const std::vector<std::string> system = terminfo::directories(nullptr, nullptr, nullptr);
    std::optional<int> xterm = coloursIn("xterm", system);
    std::optional<int> xterm256 = coloursIn("xterm-256color", system);
    if (!xterm && !xterm256) GTEST_SKIP() << "no terminfo entries for xterm here";
    if (xterm) {
        EXPECT_EQ(*xterm, 8);
    }
    if (xterm256) {
        EXPECT_EQ(*xterm256, 256);
        std::optional<std::string> entry = terminfo::entryOf("xterm-256color", system);
        EXPECT_EQ(terminfo::keypadModesOf(*entry).transmit, "\033[?1h\033=");
    }
}

}  // namespace
