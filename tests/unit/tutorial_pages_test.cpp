// Every page of every chapter, drawn by the pager on the model and read back
// against the chapters' row layouts, written out here on their own: which rows
// hold what, the paragraph and block columns, the quoted texts, colours, footer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "menu/menu.hpp"
#include "tests/unit/fake_device.hpp"
#include "tutorial/chapters/chapters.hpp"
#include "tutorial/tutorial.hpp"

namespace {

using console::Cell;
using testing_support::FakeDevice;
using testing_support::rowOf;
using tutorial::FooterKind;
using tutorial::TutorialChapter;
using tutorial::TutorialPage;

constexpr int kYellow = 14;
constexpr int kRed = 4;
constexpr int kBlue = 1;

// What a run of rows holds.
struct Paragraph {
    enum class Kind {
        Plain,      // text from column 2 on every row
        TwoColumn,  // `lead` from column 2 and text from `column` on the first row, the
                    // second row from `column`, further rows plain
        Block,      // one row: `lead` at `leadColumn`, then text from `column` (0: none)
        Logotype,   // the closing rows, checked against the menu on their own
        Credit,     // one row, text from `column`
    };
    Kind kind;
    int first, last;
    std::string lead = {};
    int column = 0;
    int leadColumn = 2;
};

Paragraph plain(int first, int last) {
    return {Paragraph::Kind::Plain, first, last};
}
Paragraph twoColumn(int first, int last, std::string lead, int column) {
    return {Paragraph::Kind::TwoColumn, first, last, std::move(lead), column};
}
Paragraph block(int row, int leadColumn, std::string lead, int column) {
    return {Paragraph::Kind::Block, row, row, std::move(lead), column, leadColumn};
}

// A text the page must show exactly, within rows first to last; at `column` when it
// is not 0, and as the end of its row when `endsRow`.
struct Quote {
    int first, last;
    std::string text;
    int column = 0;
    bool endsRow = false;
};

struct PageCase {
    std::string name;
    const TutorialChapter* chapter;
    int page;  // 1-based
    std::size_t chapterPages;
    int rowsUsed;
    FooterKind footer;
    std::vector<Paragraph> paragraphs;
    std::vector<Quote> quotes;
    int firstRedRow = 0;  // 0: the whole page is yellow

    const TutorialPage& tablePage() const { return chapter->pages[page - 1]; }
};

// The menu's item texts that head the chapters never appear here: each chapter is
// the ordered pages below, with the footers and rows its layout gives.
std::vector<PageCase> pageCases() {
    using tutorial::commonErrorsChapter;
    using tutorial::configSysChapter;
    using tutorial::moreDosCommandsChapter;
    constexpr int kHeadingText = 17;
    const std::string kFileNotFound = "FILE NOT FOUND";
    return {
        {"MoreDosCommandsPage1",
         &moreDosCommandsChapter,
         1,
         3,
         20,
         FooterKind::NextPage,
         {plain(2, 3), twoColumn(5, 9, "MORE", kHeadingText), plain(11, 11), plain(13, 15),
          plain(17, 20)},
         {{5, 9, "MORE.COM"},
          {11, 11, "FOX.TXT"},
          {11, 11, "A>TYPE FOX.TXT |MORE", 0, true},
          {14, 14, "-- More --"},
          {13, 15, "MORE.COM"}}},
        {"MoreDosCommandsPage2",
         &moreDosCommandsChapter,
         2,
         3,
         21,
         FooterKind::NextPage,
         {twoColumn(2, 5, "SORT", kHeadingText), twoColumn(7, 10, "A>DIR | SORT", kHeadingText),
          twoColumn(12, 21, "PRINT", kHeadingText)},
         {{8, 8, "A>DIR | SORT /+14"}}},
        {"MoreDosCommandsPage3",
         &moreDosCommandsChapter,
         3,
         3,
         21,
         FooterKind::ReturnToMenu,
         {plain(2, 4), twoColumn(6, 14, "GRAPHICS", kHeadingText), plain(16, 21)},
         {{2, 2, "A>PRINT START.TXT"}, {3, 4, "START.TXT"}}},

        {"ConfigSysPage1",
         &configSysChapter,
         1,
         4,
         20,
         FooterKind::NextPage,
         {plain(2, 5), plain(7, 10), plain(12, 16), plain(18, 20)},
         {{2, 2, "\"BOOT\""}, {2, 5, "CONFIG.SYS"}, {2, 5, "AUTOEXEC.BAT"}}},
        {"ConfigSysPage2",
         &configSysChapter,
         2,
         4,
         21,
         FooterKind::NextPage,
         {plain(2, 5), plain(7, 10), plain(12, 13), block(15, 2, "A>COPY CON CONFIG.SYS", 35),
          block(16, 2, "device=device.dvr", 35), block(17, 2, "^Z", 35),
          block(18, 2, "1 File(s) copied", 35), plain(20, 21)},
         {{4, 4, "\"BOOT\""},
          {2, 5, "COMMAND.COM"},
          {8, 8, "device=driver.sys /d:1 /f:2"},
          {12, 13, "AUTOEXEC.BAT"}}},
        {"ConfigSysPage3",
         &configSysChapter,
         3,
         4,
         21,
         FooterKind::NextPage,
         {plain(2, 6), plain(8, 12), block(14, 10, "A>COPY CON CONFIG.SYS", 0),
          block(15, 10, "FILES=20", 0), block(16, 10, "BUFFERS=10", 0), plain(18, 21)},
         {{2, 6, "FILES=20"}, {2, 6, "BUFFERS=10"}}},
        {"ConfigSysPage4",
         &configSysChapter,
         4,
         4,
         21,
         FooterKind::ReturnToMenu,
         {plain(2, 4), plain(6, 8), block(10, 2, "A little review......", 0),
          block(12, 3, "COPY CON CONFIG.SYS", 28), block(13, 3, "DEVICE=DRIVER.SYS", 28),
          block(14, 3, "FILES=20", 28), block(15, 3, "BUFFERS=10", 28), block(16, 3, "^Z", 28),
          block(17, 3, "1 File(s) copied", 0), plain(19, 21)},
         {{2, 4, "FILES=20"}, {2, 4, "BUFFERS=10"}}},

        {"CommonErrorsPage1",
         &commonErrorsChapter,
         1,
         3,
         21,
         FooterKind::NextPage,
         {plain(2, 4), twoColumn(6, 8, "GENERAL FAILURE READING DRIVE A:", 36),
          twoColumn(10, 14, "SECTOR NOT FOUND", 36),
          twoColumn(16, 18, "DIRECT STATEMENT IN FILE", 36), twoColumn(20, 21, kFileNotFound, 36)},
         {}},
        {"CommonErrorsPage2",
         &commonErrorsChapter,
         2,
         3,
         21,
         FooterKind::NextPage,
         {twoColumn(2, 6, "UNDEFINED LINE NUMBER", 37),
          twoColumn(8, 12, "ILLEGAL FUNCTION CALL", 37), twoColumn(14, 14, "OUT OF MEMORY", 37),
          twoColumn(16, 19, "SYNTAX ERROR", 37), twoColumn(21, 21, kFileNotFound, 37)},
         {}},
        {"CommonErrorsPage3",
         &commonErrorsChapter,
         3,
         3,
         20,
         FooterKind::ReturnToMenu,
         {plain(2, 3),
          plain(5, 10),
          plain(12, 15),
          {Paragraph::Kind::Logotype, 16, 19},
          {Paragraph::Kind::Credit, 20, 20, "", 15}},
         {{17, 17, " THANKS... ", 1}, {20, 20, "Brellomatic"}},
         16},
    };
}

// --- reading the model back ---

const Cell& at(int row, int column) {
    return console::screen().cellAt(row, column);
}

bool blankFrom(int row, int from, int to) {
    for (int column = from; column <= to; ++column) {
        if (at(row, column).ch != ' ') return false;
    }
    return true;
}

bool rowBlank(int row) {
    return blankFrom(row, 1, 80);
}

// The row's text up to its last non-blank character.
std::string trimmedRow(int row) {
    std::string text = rowOf(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string textAt(int row, int column, std::size_t length) {
    return rowOf(row).substr(static_cast<std::size_t>(column - 1), length);
}

// A row that starts at `column` after blanks: the blanks before it, text there.
void expectTextStartsAt(int row, int column) {
    EXPECT_TRUE(blankFrom(row, 1, column - 1)) << "row " << row << ": " << rowOf(row);
    EXPECT_NE(at(row, column).ch, ' ')
        << "row " << row << " column " << column << ": " << rowOf(row);
}

// `lead` at `leadColumn`, blanks up to `column`, text from `column`.
void expectTwoColumns(int row, int leadColumn, const std::string& lead, int column) {
    EXPECT_TRUE(blankFrom(row, 1, leadColumn - 1)) << "row " << row;
    EXPECT_EQ(textAt(row, leadColumn, lead.size()), lead) << "row " << row;
    int afterLead = leadColumn + static_cast<int>(lead.size());
    if (column == 0) {
        EXPECT_TRUE(blankFrom(row, afterLead, 80)) << "row " << row << ": " << rowOf(row);
        return;
    }
    EXPECT_TRUE(blankFrom(row, afterLead, column - 1)) << "row " << row << ": " << rowOf(row);
    EXPECT_NE(at(row, column).ch, ' ') << "row " << row << ": " << rowOf(row);
}

// Inside a paragraph no row ends early: the next row's first word would not have
// fitted on it within 78 columns. A quoted text counts as one word, as it is never
// broken across rows.
void expectFilled(int row, int nextRowTextColumn, const std::vector<Quote>& quotes) {
    std::string next = rowOf(row + 1).substr(static_cast<std::size_t>(nextRowTextColumn - 1));
    std::size_t firstWord = next.find(' ');
    std::size_t wordLength = firstWord == std::string::npos ? next.size() : firstWord;
    for (const Quote& q : quotes) {
        if (next.starts_with(q.text)) wordLength = std::max(wordLength, q.text.size());
    }
    std::size_t room = 78 - trimmedRow(row).size();
    EXPECT_GT(wordLength + 1, room) << "row " << row << " could also hold \""
                                    << next.substr(0, wordLength) << "\": " << rowOf(row);
}

void PrintTo(const PageCase& page, std::ostream* out) {
    *out << page.name;
}

class ChapterPage : public ::testing::TestWithParam<PageCase> {
protected:
    void SetUp() override {
        // The first space is thrown away by the wait, the second turns the page; the
        // page stays on the screen.
        device.type("  ");
        tutorial::showPage(GetParam().tablePage());
        ASSERT_TRUE(device.keys.empty());
    }
    FakeDevice device;
};

TEST_P(ChapterPage, HoldsItsPlaceInTheChapter) {
    const PageCase& c = GetParam();
    ASSERT_EQ(c.chapter->pages.size(), c.chapterPages);
    EXPECT_EQ(c.tablePage().footer, c.footer);
    EXPECT_EQ(c.tablePage().lines.size(), static_cast<std::size_t>(c.rowsUsed));
}

TEST_P(ChapterPage, UsesItsRowsAndLeavesTheRestBlank) {
    const PageCase& c = GetParam();
    std::array<bool, 26> covered{};
    for (const Paragraph& p : c.paragraphs) {
        for (int row = p.first; row <= p.last; ++row) {
            covered[row] = true;
            EXPECT_FALSE(rowBlank(row)) << "row " << row << " should hold text";
        }
    }
    for (int row = 1; row <= 22; ++row) {
        if (!covered[row]) {
            EXPECT_TRUE(rowBlank(row)) << "row " << row << ": " << rowOf(row);
        }
    }
    EXPECT_TRUE(covered[c.rowsUsed]) << "the last row used is " << c.rowsUsed;
    EXPECT_TRUE(rowBlank(1));
    EXPECT_TRUE(rowBlank(22));
    EXPECT_TRUE(rowBlank(24));
    EXPECT_TRUE(rowBlank(25));
}

TEST_P(ChapterPage, KeepsColumnOneBlankAndColumns79And80Empty) {
    for (int row = 1; row <= 22; ++row) {
        EXPECT_EQ(at(row, 1).ch, ' ') << "row " << row;
        EXPECT_TRUE(blankFrom(row, 79, 80)) << "row " << row << ": " << rowOf(row);
    }
}

TEST_P(ChapterPage, LaysOutEachParagraphAndBlockInItsColumns) {
    for (const Paragraph& p : GetParam().paragraphs) {
        switch (p.kind) {
            case Paragraph::Kind::Plain:
                for (int row = p.first; row <= p.last; ++row) expectTextStartsAt(row, 2);
                break;
            case Paragraph::Kind::TwoColumn:
                expectTwoColumns(p.first, 2, p.lead, p.column);
                if (p.first < p.last) expectTextStartsAt(p.first + 1, p.column);
                for (int row = p.first + 2; row <= p.last; ++row) expectTextStartsAt(row, 2);
                break;
            case Paragraph::Kind::Block:
                expectTwoColumns(p.first, p.leadColumn, p.lead, p.column);
                break;
            case Paragraph::Kind::Credit:
                expectTextStartsAt(p.first, p.column);
                break;
            case Paragraph::Kind::Logotype:
                break;
        }
    }
}

TEST_P(ChapterPage, FillsTheRowsOfEveryParagraph) {
    for (const Paragraph& p : GetParam().paragraphs) {
        if (p.kind != Paragraph::Kind::Plain && p.kind != Paragraph::Kind::TwoColumn) continue;
        for (int row = p.first; row < p.last; ++row) {
            bool secondOfTwoColumns = p.kind == Paragraph::Kind::TwoColumn && row == p.first;
            expectFilled(row, secondOfTwoColumns ? p.column : 2, GetParam().quotes);
        }
    }
}

TEST_P(ChapterPage, ShowsEachQuotedTextExactlyWhereItBelongs) {
    for (const Quote& q : GetParam().quotes) {
        bool found = false;
        for (int row = q.first; row <= q.last && !found; ++row) {
            std::string text = rowOf(row);
            std::size_t where = text.find(q.text);
            if (where == std::string::npos) continue;
            if (q.column != 0 && where + 1 != static_cast<std::size_t>(q.column)) continue;
            if (q.endsRow && where + q.text.size() != trimmedRow(row).size()) continue;
            found = true;
        }
        EXPECT_TRUE(found) << '"' << q.text << "\" in rows " << q.first << " to " << q.last
                           << (q.column ? " at column " + std::to_string(q.column) : "")
                           << (q.endsRow ? ", ending its row" : "");
    }
}

TEST_P(ChapterPage, IsYellowOnBlueSaveTheClosingRowsInRed) {
    const PageCase& c = GetParam();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell& cell = at(row, column);
            ASSERT_EQ(cell.bg, kBlue) << "row " << row << " column " << column;
            ASSERT_FALSE(cell.blink) << "row " << row << " column " << column;
            if (row > 22 || cell.ch == ' ') continue;
            int expected = c.firstRedRow != 0 && row >= c.firstRedRow ? kRed : kYellow;
            ASSERT_EQ(cell.fg, expected) << "row " << row << " column " << column;
        }
    }
    EXPECT_EQ(console::screen().colours().border, kBlue);
}

TEST_P(ChapterPage, EndsWithTheFooterOnRow23AndTheCursorOnRow24) {
    std::string_view tail =
        GetParam().footer == FooterKind::NextPage ? " for next page!" : " to return to main menu!";
    std::string expected = std::string(21, ' ') + "Press SPACE BAR" + std::string(tail);
    expected.resize(80, ' ');
    EXPECT_EQ(rowOf(23), expected);
    int end = 36 + static_cast<int>(tail.size());
    for (int column = 22; column <= end; ++column) {
        int colour = column >= 28 && column <= 36 ? kRed : kYellow;
        EXPECT_EQ(at(23, column).fg, colour) << "column " << column;
    }
    EXPECT_EQ(console::screen().cursorRow(), 24);
    EXPECT_EQ(console::screen().cursorColumn(), 1);
    EXPECT_FALSE(console::screen().cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(EveryPage, ChapterPage, ::testing::ValuesIn(pageCases()),
                         [](const ::testing::TestParamInfo<PageCase>& page) {
                             return page.param.name;
                         });

// --- what the layouts above do not say on their own ---

// The closing logotype is the menu's own, letter for letter, moved four columns left
// (from column 16 to 12) and red; " THANKS..." stands before its second row.
TEST(ClosingPage, ShowsTheMenuLogotypeFromColumn12InRed) {
    FakeDevice device;
    console::setColour(15, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();
    constexpr std::array<int, 4> kLengths = {30, 43, 42, 48};
    std::array<std::string, 4> menuRows;
    for (std::size_t k = 0; k < 4; ++k) {
        menuRows[k] = textAt(static_cast<int>(k) + 2, 16, static_cast<std::size_t>(kLengths[k]));
    }

    device.type("  ");
    tutorial::showPage(tutorial::commonErrorsChapter.pages[2]);
    for (std::size_t k = 0; k < 4; ++k) {
        int row = 16 + static_cast<int>(k);
        std::string prefix = k == 1 ? " THANKS... " : std::string(11, ' ');
        EXPECT_EQ(textAt(row, 1, 11), prefix) << "row " << row;
        EXPECT_EQ(textAt(row, 12, static_cast<std::size_t>(kLengths[k])), menuRows[k])
            << "row " << row;
        EXPECT_TRUE(blankFrom(row, 12 + kLengths[k], 80)) << "row " << row;
        for (int column = 1; column < 12 + kLengths[k]; ++column) {
            EXPECT_EQ(at(row, column).fg, kRed) << "row " << row << " column " << column;
        }
    }
    // The menu really drew its logotype where it was read from.
    EXPECT_NE(menuRows[0], std::string(30, ' '));
}

// FILES and BUFFERS are always written in full in chapter two.
TEST(ConfigSysChapter, WritesFilesAndBuffersInFull) {
    for (const TutorialPage& page : tutorial::configSysChapter.pages) {
        for (const tutorial::PageLine& line : page.lines) {
            std::string text = " " + std::string(line.text) + " ";
            for (std::string_view shortForm : {"FILE=", "BUFFER=", " FILE ", " BUFFER "}) {
                EXPECT_EQ(text.find(shortForm), std::string::npos) << line.text;
            }
        }
    }
}

}  // namespace
