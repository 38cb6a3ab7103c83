// The pager against a scripted keyboard: which page is waiting each time the pager
// blocks for a key, what the keys typed in between do, and the state it hands back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "tests/unit/fake_device.hpp"
#include "tutorial/chapters/chapters.hpp"
#include "tutorial/tutorial.hpp"

namespace {

using console::Screen;
using platform::KeyEvent;
using testing_support::FakeDevice;
using testing_support::OutOfKeys;
using tutorial::TutorialChapter;

using Keys = std::vector<KeyEvent>;

Keys typed(std::string_view text) {
    Keys keys;
    for (char ch : text) keys.push_back(KeyEvent::character(static_cast<unsigned char>(ch)));
    return keys;
}

const KeyEvent kSpace = KeyEvent::character(' ');

bool sameScreen(const Screen& a, const Screen& b) {
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            if (!(a.cellAt(row, column) == b.cellAt(row, column))) return false;
        }
    }
    return a.cursorRow() == b.cursorRow() && a.cursorColumn() == b.cursorColumn() &&
           a.cursorVisible() == b.cursorVisible() && a.colours() == b.colours();
}

// Which page of the chapter a screen shows (1-based), by its second row; 0 for none.
int pageOn(const Screen& screen, const TutorialChapter& chapter) {
    std::string row2(screen.rowText(2).view());
    for (std::size_t k = 0; k < chapter.pages.size(); ++k) {
        std::string text(chapter.pages[k].lines[1].text);
        text.resize(console::kColumns, ' ');
        if (row2 == text) return static_cast<int>(k) + 1;
    }
    return 0;
}

// Stands between the console and the scripted device. Each time the pager blocks
// for a key with nothing waiting, it notes what was presented and what the model
// holds, then lets the next batch of keys arrive, as if typed while that page
// waited. Out of batches, the blocking read throws OutOfKeys. A run of reads that
// neither wait nor find a key is taken for busy polling and stopped.
class WaitingKeyboard final : public platform::ConsoleDevice {
public:
    explicit WaitingKeyboard(FakeDevice& fake) : fake_(fake) { platform::setConsoleDevice(this); }
    ~WaitingKeyboard() { platform::setConsoleDevice(&fake_); }

    struct BusyPolling {};

    // Keys that come while the pager waits, one batch per wait.
    void atWaits(std::vector<Keys> batches) { batches_ = std::move(batches); }

    void present(const Screen& screen) override { fake_.present(screen); }
    KeyEvent nextKey(bool wait) override {
        if (!fake_.keys.empty()) {
            idleReads_ = 0;
            return fake_.nextKey(wait);
        }
        if (!wait) {
            if (++idleReads_ > 100) throw BusyPolling{};
            return fake_.nextKey(false);
        }
        idleReads_ = 0;
        presentedAtWaits.push_back(fake_.lastPresented);
        modelAtWaits.push_back(console::screen());
        if (next_ == batches_.size()) throw OutOfKeys{};
        for (KeyEvent key : batches_[next_++]) fake_.press(key);
        return fake_.nextKey(true);
    }
    void discardKeys() override { fake_.discardKeys(); }
    void bell() override { fake_.bell(); }
    platform::ClockReading clock() override { return fake_.clock(); }
    void restore() override { fake_.restore(); }

    // The pages shown at each wait, as numbers of `chapter`'s pages.
    std::vector<int> pagesWaitedOn(const TutorialChapter& chapter) const {
        std::vector<int> pages;
        for (const Screen& screen : modelAtWaits) pages.push_back(pageOn(screen, chapter));
        return pages;
    }

    std::vector<Screen> presentedAtWaits;
    std::vector<Screen> modelAtWaits;

private:
    FakeDevice& fake_;
    std::vector<Keys> batches_;
    std::size_t next_ = 0;
    int idleReads_ = 0;
};

class Pager : public ::testing::Test {
protected:
    FakeDevice device;
    WaitingKeyboard keyboard{device};
};

// --- turning pages ---

struct TurnCase {
    std::string name;
    std::string typedBefore;    // waiting before the chapter starts
    std::vector<Keys> atWaits;  // typed while a page waits
    std::vector<int> pagesWaitedOn;
    std::size_t keysLeft;
};

class PageTurning : public Pager, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(PageTurning, DiscardsExactlyOneWaitingKeystrokePerPage) {
    const TurnCase& c = GetParam();
    const TutorialChapter& chapter = tutorial::moreDosCommandsChapter;  // three pages
    device.type(c.typedBefore);
    keyboard.atWaits(c.atWaits);
    tutorial::showChapter(chapter);
    EXPECT_EQ(keyboard.pagesWaitedOn(chapter), c.pagesWaitedOn);
    EXPECT_EQ(device.keys.size(), c.keysLeft);
    EXPECT_EQ(device.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, PageTurning,
    ::testing::Values(
        TurnCase{"OneSpaceAPage", "", {{kSpace}, {kSpace}, {kSpace}}, {1, 2, 3}, 0},
        // The first turns page 1, the second is page 2's thrown-away keystroke, the
        // third turns page 2 at once.
        TurnCase{"ThreeSpacesWhileAPageWaits", "", {typed("   "), {kSpace}}, {1, 3}, 0},
        TurnCase{"FourSpacesWhileAPageWaits", "", {typed("    "), {kSpace}}, {1, 3}, 0},
        TurnCase{"FiveSpacesTurnEveryPage", "", {typed("     ")}, {1}, 0},
        // A second press of the space bar left from before does not turn page 1.
        TurnCase{
            "SpaceAlreadyWaitingIsThrownAway", " ", {{kSpace}, {kSpace}, {kSpace}}, {1, 2, 3}, 0},
        TurnCase{
            "LetterAlreadyWaitingIsThrownAway", "x", {{kSpace}, {kSpace}, {kSpace}}, {1, 2, 3}, 0},
        // Only one is thrown away: the space behind it turns page 1 at once.
        TurnCase{"SpaceBehindTheThrownAwayKeyTurns", "x ", {{kSpace}, {kSpace}}, {2, 3}, 0},
        TurnCase{"KeyBehindTheThrownAwaySpaceIsIgnored",
                 " x",
                 {{kSpace}, {kSpace}, {kSpace}},
                 {1, 2, 3},
                 0},
        // Keys after the space that ends the last page are the menu's to read.
        TurnCase{"KeysAfterTheLastSpaceStayWaiting",
                 "",
                 {{kSpace}, {kSpace}, typed(" 2\r")},
                 {1, 2, 3},
                 2}),
    [](const ::testing::TestParamInfo<TurnCase>& turn) { return turn.param.name; });

// --- keys that do nothing ---

struct IgnoredKey {
    std::string name;
    KeyEvent key;
};

class IgnoredKeys : public Pager, public ::testing::WithParamInterface<IgnoredKey> {};

TEST_P(IgnoredKeys, LeaveThePageAsItWas) {
    const TutorialChapter& chapter = tutorial::configSysChapter;
    KeyEvent key = GetParam().key;
    keyboard.atWaits({{key}, {key, key}, {kSpace}, {kSpace}, {kSpace}, {kSpace}});
    tutorial::showChapter(chapter);
    EXPECT_EQ(keyboard.pagesWaitedOn(chapter), (std::vector<int>{1, 1, 1, 2, 3, 4}));
    ASSERT_EQ(keyboard.modelAtWaits.size(), 6u);
    EXPECT_TRUE(sameScreen(keyboard.modelAtWaits[1], keyboard.modelAtWaits[0]));
    EXPECT_TRUE(sameScreen(keyboard.modelAtWaits[2], keyboard.modelAtWaits[0]));
    EXPECT_EQ(device.bells, 0);
    EXPECT_EQ(device.restores, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, IgnoredKeys,
    ::testing::Values(
        IgnoredKey{"Letter", KeyEvent::character('a')},
        IgnoredKey{"CapitalLetter", KeyEvent::character('Q')},
        IgnoredKey{"Digit", KeyEvent::character('3')}, IgnoredKey{"Enter", KeyEvent::character(13)},
        IgnoredKey{"Escape", KeyEvent::character(27)},
        IgnoredKey{"Backspace", KeyEvent::character(8)}, IgnoredKey{"Tab", KeyEvent::character(9)},
        IgnoredKey{"CtrlC", KeyEvent::character(3)}, IgnoredKey{"CtrlBreak", KeyEvent::breakKey()},
        IgnoredKey{"F1", KeyEvent::extended(platform::scan::F1)},
        IgnoredKey{"F10", KeyEvent::extended(platform::scan::F10)},
        IgnoredKey{"Up", KeyEvent::extended(platform::scan::Up)},
        IgnoredKey{"Down", KeyEvent::extended(platform::scan::Down)},
        IgnoredKey{"Left", KeyEvent::extended(platform::scan::Left)},
        IgnoredKey{"Right", KeyEvent::extended(platform::scan::Right)},
        IgnoredKey{"PgDn", KeyEvent::extended(platform::scan::PgDn)},
        IgnoredKey{"Home", KeyEvent::extended(platform::scan::Home)},
        IgnoredKey{"ShiftTab", KeyEvent::extended(platform::scan::ShiftTab)},
        // A typed character code page 437 lacks ("€"): silent like every other key.
        IgnoredKey{"CharacterTheCodePageLacks", KeyEvent::unknown()},
        // Two characters, 0 and 32: the second is a space's code.
        IgnoredKey{"AltD", KeyEvent::extended(32)}),
    [](const ::testing::TestParamInfo<IgnoredKey>& key) { return key.param.name; });

// --- waiting and handing back ---

TEST_F(Pager, EachWaitShowsTheWholePageFirstAndNeverSpins) {
    const TutorialChapter& chapter = tutorial::commonErrorsChapter;
    keyboard.atWaits({{kSpace}, {kSpace}, {kSpace}});
    tutorial::showChapter(chapter);
    ASSERT_EQ(keyboard.presentedAtWaits.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        EXPECT_TRUE(sameScreen(keyboard.presentedAtWaits[k], keyboard.modelAtWaits[k]));
        EXPECT_NE(std::string(keyboard.presentedAtWaits[k].rowText(23).view()).find("SPACE BAR"),
                  std::string::npos);
        EXPECT_FALSE(keyboard.presentedAtWaits[k].cursorVisible());
    }
    // One look that finds nothing before each wait, and no more.
    EXPECT_LE(device.emptyPolls, 2 * 3);
}

TEST_F(Pager, ChapterCannotBeLeftBeforeItsLastPage) {
    const TutorialChapter& chapter = tutorial::configSysChapter;
    keyboard.atWaits({{kSpace},
                      {kSpace},
                      {kSpace},
                      typed("qx\033\r"),
                      {KeyEvent::character(3), KeyEvent::breakKey()}});
    EXPECT_THROW(tutorial::showChapter(chapter), OutOfKeys);
    EXPECT_EQ(keyboard.pagesWaitedOn(chapter), (std::vector<int>{1, 2, 3, 4, 4, 4}));
}

TEST_F(Pager, HandsBackABlankBlueScreenInBrightWhiteWithTheCursorHome) {
    keyboard.atWaits({{kSpace}, {kSpace}, {kSpace}});
    tutorial::showChapter(tutorial::commonErrorsChapter);
    const Screen& screen = console::screen();
    EXPECT_EQ(screen.colours(), (console::ColourState{15, 1, 1}));
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_FALSE(screen.cursorVisible());
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            ASSERT_EQ(screen.cellAt(row, column), (console::Cell{' ', 15, 1, false}))
                << "row " << row << " column " << column;
        }
    }
}

TEST_F(Pager, StartsEveryCallAtPageOne) {
    const TutorialChapter& chapter = tutorial::moreDosCommandsChapter;
    keyboard.atWaits({{kSpace}, {kSpace}, {kSpace}, {kSpace}, {kSpace}, {kSpace}});
    tutorial::showChapter(chapter);
    tutorial::showChapter(chapter);
    EXPECT_EQ(keyboard.pagesWaitedOn(chapter), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(Pager, ShowPageReturnsWithThePageStillStanding) {
    const tutorial::TutorialPage& page = tutorial::configSysChapter.pages[2];
    keyboard.atWaits({{kSpace}});
    tutorial::showPage(page);
    ASSERT_EQ(keyboard.modelAtWaits.size(), 1u);
    EXPECT_TRUE(sameScreen(console::screen(), keyboard.modelAtWaits[0]));
}

TEST_F(Pager, WaitForSpaceNeverWaitsToThrowAKeyAway) {
    // Nothing typed: the throw-away read finds nothing and the first key that comes
    // while waiting is already the one that counts.
    keyboard.atWaits({{kSpace}});
    tutorial::waitForSpace();
    EXPECT_EQ(keyboard.modelAtWaits.size(), 1u);
    EXPECT_TRUE(device.keys.empty());
}

}  // namespace
