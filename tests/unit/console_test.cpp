// readEntry's line editor and entry taking, pollKey, and the date and time texts.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/line_editor.hpp"
#include "tests/unit/fake_device.hpp"

namespace {

using platform::KeyEvent;
using testing_support::FakeDevice;
using testing_support::ProcessExit;
using testing_support::rowOf;
namespace scan = platform::scan;

// On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
// empty string.
std::string trimmed(int row) {
    std::string text = rowOf(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// An unquoted entry loses the blanks around it; a quoted one keeps those between its quotes and
// may hold a comma. A comma outside quotes, or text after the closing quote, sets redo, and the
// entry then holds what came before: 1,2 gives 1. A quote left open runs to the end of the line.
TEST(TakeEntry, TakesTheEntryFromTheTypedLine) {
    struct Case {
        const char* line;
        const char* entry;
        bool redo;
    };
    const Case cases[] = {
        {" 1 ", "1", false},
        {"", "", false},
        {"\t 2", "2", false},
        {"\"3\"", "3", false},
        {"  \" a b \"  ", " a b ", false},
        {"\"open", "open", false},
        {"\"3\"x", "3", true},
        {"1,2", "1", true},
        {"1 ,", "1", true},
        {",", "", true},
        {"1x", "1x", false},
        {"Ab c  ", "Ab c", false},
        {"\"a,b\"", "a,b", false},
    };
    for (const Case& c : cases) {
        console::TakenEntry taken = console::takeEntry(c.line);
        EXPECT_EQ(taken.entry.view(), c.entry) << '"' << c.line << '"';
        EXPECT_EQ(taken.redo, c.redo) << '"' << c.line << '"';
    }
}

// Keys typed at the menu's place (row 20, column 52), one at a time while the
// program waits, against the entry returned.
TEST(ReadEntry, EditsTheLineWithTheEditingKeys) {
    struct Step {
        enum { Text, Key } kind;
        const char* text;
        std::uint8_t scan;
    };
    auto text = [](const char* t) { return Step{Step::Text, t, 0}; };
    auto key = [](std::uint8_t s) { return Step{Step::Key, nullptr, s}; };
    struct Case {
        std::vector<Step> steps;
        const char* entry;
        int bells;
    };
    // The Esc string is in two pieces because \x1b followed directly by 5 would be read as one
    // longer hex escape. In the case of three Lefts, two reach the start of the line and the
    // third, with nowhere to go, rings.
    const Case cases[] = {
        {{text("12"), key(scan::Left), text("3")}, "13", 0},                   // overwrite
        {{text("12"), key(scan::Left), key(scan::Ins), text("3")}, "132", 0},  // insert
        {{text("abc\b")}, "ab", 0},
        {{text("abc"), key(scan::Home), key(scan::Del)}, "bc", 0},
        {{text("abc"), key(scan::Home), key(scan::End), text("d")}, "abcd", 0},
        {{text("abc\x1b"
               "5")},
         "5",
         0},                    // Esc erases
        {{text("\b")}, "", 1},  // nothing to delete
        {{text("1"), key(scan::F1), key(scan::Up), text("\t"), key(scan::ShiftTab)},
         "1",
         4},  // no task
        {{text("ab"), key(scan::Left), key(scan::Left), key(scan::Left)}, "ab", 1},
    };
    for (const Case& c : cases) {
        FakeDevice dev;
        console::moveCursor(20, 52);
        for (const Step& s : c.steps) {
            if (s.kind == Step::Text) {
                for (const char* t = s.text; *t != 0; ++t) {
                    // Each key arrives at a wait of its own, so each one without a task rings
                    // separately; queued together, the four in the F1 case would ring once.
                    dev.pressAtAWait(KeyEvent::character(static_cast<unsigned char>(*t)));
                }
            } else {
                dev.pressAtAWait(KeyEvent::extended(s.scan));
            }
        }
        dev.pressAtAWait(KeyEvent::character(13));
        console::Entry entry = console::readEntry();
        EXPECT_EQ(entry.view(), c.entry);
        EXPECT_EQ(dev.bells, c.bells) << c.entry;
        EXPECT_EQ(rowOf(20).substr(51, 2 + std::string(c.entry).size()),
                  std::string("? ") + c.entry);
        EXPECT_EQ(console::screen().cursorRow(), 21);
        EXPECT_EQ(console::screen().cursorColumn(), 1);
    }
}

TEST(ReadEntry, RedoFromStartTwoRowsBelowAndANewPromptOnTheNextRow) {
    FakeDevice dev;
    console::setColour(14, 1, 1);
    console::moveCursor(20, 52);
    // Both lines are queued before the call: the comma makes readEntry refuse the first, and the
    // same call then takes 2.
    dev.type("1,2\r2\r");
    console::Entry entry = console::readEntry();
    EXPECT_EQ(entry.view(), "2");
    EXPECT_EQ(rowOf(20).substr(51, 5), "? 1,2");
    // Enter ends row 20 and the message comes after one more line break, so row 21 stays blank;
    // the new prompt starts in column 1, not column 52.
    EXPECT_EQ(trimmed(21), "");
    EXPECT_EQ(trimmed(22), "Redo from start");
    EXPECT_EQ(trimmed(23), "? 2");
    EXPECT_EQ(console::screen().cellAt(22, 1).fg, 14);
    EXPECT_EQ(dev.bells, 0);
}

TEST(ReadEntry, EchoWrapsAndScrollsLikePrintedText) {
    FakeDevice dev;
    // The prompt takes columns 70 and 71, and nine characters reach column 80. The other eleven
    // wrap, which scrolls the text up once from row 24; Enter scrolls it again, so the prompt ends
    // on row 22.
    console::moveCursor(24, 70);
    dev.type(std::string(20, 'x') + "\r");
    console::Entry entry = console::readEntry();
    EXPECT_EQ(entry.view(), std::string(20, 'x'));
    EXPECT_EQ(rowOf(22).substr(69), "? xxxxxxxxx");  // scrolled up twice: echo, then Enter
    EXPECT_EQ(trimmed(23), "xxxxxxxxxxx");
    EXPECT_EQ(trimmed(24), "");
    EXPECT_EQ(console::screen().cursorRow(), 24);
}

TEST(ReadEntry, LineEndingInColumn80BreaksOnceOnEnter) {
    FakeDevice dev;
    console::moveCursor(10, 52);
    dev.type(std::string(27, 'y') + "\r");  // "? " and 27 characters reach column 80
    console::readEntry();
    // Filling column 80 and pressing Enter make one line break between them; two would leave the
    // cursor on row 12.
    EXPECT_EQ(console::screen().cursorRow(), 11);
    EXPECT_EQ(console::screen().cursorColumn(), 1);
    EXPECT_EQ(trimmed(11), "");
}

TEST(ReadEntry, MoreThan255CharactersRingTheBell) {
    FakeDevice dev;
    console::moveCursor(1, 1);
    dev.type(std::string(255, 'z'));
    dev.pressAtAWait(KeyEvent::character('z'));
    dev.pressAtAWait(KeyEvent::character('z'));
    dev.pressAtAWait(KeyEvent::character(13));
    console::Entry entry = console::readEntry();
    EXPECT_EQ(entry.size(), 255u);
    EXPECT_EQ(dev.bells, 2);
}

// Keys read together (a paste) ring the bell once however many have no task, while
// the screen shows the first of them; the next batch may ring again.
TEST(ReadEntry, KeysReadTogetherRingTheBellOnce) {
    FakeDevice dev;
    console::moveCursor(1, 1);
    // Of the 300 characters 45 find no room; with F1 and the unknown key that makes 47 keys in one
    // batch, for a single bell. Up, at a wait of its own, gives the second.
    dev.type(std::string(300, 'p'));
    dev.pressExtended(scan::F1);
    dev.press(KeyEvent::unknown());
    dev.pressAtAWait(KeyEvent::extended(scan::Up));
    dev.pressAtAWait(KeyEvent::character(13));
    console::Entry entry = console::readEntry();
    EXPECT_EQ(entry.view(), std::string(255, 'p'));
    EXPECT_EQ(dev.bells, 2);
    ASSERT_EQ(dev.bellScreens.size(), 2u);
    // The prompt and 255 characters are 257 cells, three rows of 80 and 17 more, hence column 18.
    // The device saves the last presented screen when it rings, so the full line must be presented
    // before the bell.
    EXPECT_EQ(dev.bellScreens[0].cursorColumn(), 18);  // the line had just filled up
}

TEST(ReadEntry, InsertingInAFullLineRingsTheBellButOverwritingDoesNot) {
    FakeDevice dev;
    console::moveCursor(1, 1);
    dev.type(std::string(255, 'a'));
    dev.pressExtended(scan::Home);
    dev.type("b");  // overwrite: fine
    dev.pressExtended(scan::Ins);
    dev.type("c");  // insert: no room
    dev.pressAtAWait(KeyEvent::character('d'));
    dev.pressAtAWait(KeyEvent::character(13));
    console::Entry entry = console::readEntry();
    // Had c been inserted after b, the entry would start with bc. One bell is for c in the typed
    // batch, the other for d at its own wait.
    EXPECT_EQ(entry.view().substr(0, 2), "ba");
    EXPECT_EQ(dev.bells, 2);
}

TEST(ReadEntry, CursorShowsOnlyWhileAKeyIsAwaitedAndIsABlockInInsertMode) {
    FakeDevice dev;
    console::moveCursor(20, 52);
    // Nothing waits: the device is asked to block, with the cursor shown.
    EXPECT_THROW(console::readEntry(), testing_support::OutOfKeys);
    EXPECT_TRUE(dev.lastPresented.cursorVisible());
    EXPECT_EQ(dev.lastPresented.cursorShape(), console::CursorShape::Underline);
    EXPECT_EQ(dev.lastPresented.cursorColumn(), 54);

    // A second device takes the first one's place and resets the screen, so the read cut short by
    // the exception leaves nothing on it.
    FakeDevice dev2;
    dev2.pressExtended(scan::Ins);
    EXPECT_THROW(console::readEntry(), testing_support::OutOfKeys);
    EXPECT_EQ(dev2.lastPresented.cursorShape(), console::CursorShape::Block);
}

TEST(ReadEntry, CtrlCOrBreakWritesBreakAndEndsWithExitCode0) {
    for (KeyEvent brk : {KeyEvent::character(3), KeyEvent::breakKey()}) {
        FakeDevice dev;
        console::moveCursor(20, 52);
        dev.type("12");
        dev.press(brk);
        // These nine characters are still queued when the break is read; the discarded count below
        // must be exactly 9.
        dev.type("more keys");
        try {
            console::readEntry();
            FAIL() << "readEntry returned";
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        EXPECT_EQ(rowOf(20).substr(51, 11), "? 12*Break*");
        EXPECT_EQ(console::screen().cursorRow(), 20);  // no line break
        EXPECT_EQ(dev.discarded, 9);
        EXPECT_EQ(dev.restores, 1);
        // Column 62 holds the closing asterisk, ten cells after the prompt's start. Finding it
        // here shows that the text was presented, not merely written to the model.
        EXPECT_EQ(dev.lastPresented.cellAt(20, 62).ch, '*');
    }
}

TEST(PollKey, GivesOneOrTwoCharactersAndNeverWaits) {
    FakeDevice dev;
    EXPECT_EQ(console::pollKey().view(), "");
    dev.type(" \r\x1b\x03");
    dev.pressExtended(scan::F1);
    dev.press(KeyEvent::breakKey());
    dev.type("a");
    EXPECT_EQ(console::pollKey().view(), " ");
    EXPECT_EQ(console::pollKey().view(), "\r");
    EXPECT_EQ(console::pollKey().view(), "\x1b");
    EXPECT_EQ(console::pollKey().view(), "\x03");
    // An extended key gives a zero byte and then its scan code, 0x3b for F1. The length is passed
    // because a view made from the pointer alone would stop at the zero.
    EXPECT_EQ(console::pollKey().view(), std::string_view("\0\x3b", 2));
    EXPECT_EQ(console::pollKey().view(), "");  // Ctrl-Break reads as nothing
    EXPECT_EQ(console::pollKey().view(), "a");
    EXPECT_EQ(dev.blockingReads, 0);
}

TEST(ClockTexts, DateAndTimeToTheNearestSecond) {
    struct Case {
        platform::ClockReading now;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {{2026, 7, 4, 10, 15, 42, 50}, "07-04-2026", "10:15:43"},
        {{2026, 7, 4, 10, 15, 42, 49}, "07-04-2026", "10:15:42"},
        {{1999, 12, 31, 9, 59, 59, 50}, "12-31-1999", "10:00:00"},
        {{2026, 1, 9, 0, 0, 0, 0}, "01-09-2026", "00:00:00"},
        {{2026, 1, 9, 23, 59, 59, 99}, "01-09-2026", "24:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::formatDate(c.now).view(), c.date);
        EXPECT_EQ(console::formatTime(c.now).view(), c.time);
    }
}

}  // namespace
