// The renderer's parts that reckon costs, held to what they write: a move's cost
// is the bytes its writer appends, an SGR's size is its bytes, and improving an
// order of runs never raises its cost nor loses or repeats a run. What they write
// is read back through libvterm.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/palette.hpp"
#include "platform/posix/render/cells.hpp"
#include "platform/posix/render/change_runs.hpp"
#include "platform/posix/render/cursor_moves.hpp"
#include "platform/posix/render/frame_writer.hpp"
#include "platform/posix/render/run_order.hpp"
#include "platform/posix/render/sgr.hpp"
#include "tests/palette256.hpp"
#include "tests/param_names.hpp"
#include "tests/unit/posix_emulator.hpp"

namespace {

using platform::posix::Charset;
using platform::posix::ColourDepth;
using platform::posix::Layout;
using platform::posix::layoutFor;
using platform::posix::Repeats;
using platform::posix::TerminalSize;
using platform::posix::TerminalTraits;
using namespace platform::posix::render;
using posix_testing::Emulator;

// The screen's area of a terminal, wanted and shown, in a few glyphs so that runs
// of look-alike cells come up, mostly in the pen standing (bright white on blue),
// each cell shown as wanted with probability `same`.
struct Frame {
    TerminalSize size;
    Layout layout;
    Wanted wanted;
    Shown shown;

    Frame(std::mt19937& random, TerminalSize terminal, double same, int otherPens)
        : size(terminal), layout(layoutFor(terminal)) {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        static constexpr char kGlyphs[] = {' ', ' ', 'a', 'b', '\xDB', '\xB1', '\xCD', ' '};
        // One cell in `otherPens` is in another pen.
        auto randomCell = [&] {
            Pen pen{15, 1, false};
            if (pick(otherPens) == 0) {
                pen = Pen{static_cast<std::uint8_t>(pick(2) == 0 ? 14 : 15),
                          static_cast<std::uint8_t>(pick(2) == 0 ? 4 : 1), pick(4) == 0};
            }
            return TermCell{kGlyphs[pick(8)], pen, true};
        };
        wanted.border = 1;
        for (std::size_t k = 0; k < wanted.cells.size(); ++k) {
            wanted.cells[k] = randomCell();
            shown.cells[k] = std::uniform_real_distribution<>(0, 1)(random) < same
                                 ? wanted.cells[k]
                                 : (pick(5) == 0 ? TermCell{} : randomCell());
        }
        for (auto& sides : shown.border) sides.fill(std::uint8_t{1});
        shown.pen = Pen{15, 1, false};
        shown.penKnown = pick(6) != 0;
    }

    // Bytes that put a fresh emulator in the state `shown` describes: every known
    // cell as it is shown, the border, the cursor at `at`, the pen.
    std::string drawing(const TerminalTraits& traits, CursorCell at) const {
        std::string out;
        SgrCoder sgr(traits.depth);
        Shown blank;
        Cells cells(traits.charset, size, layout, wanted, blank);
        for (int row = 0; row < size.rows; ++row) {
            appendCup(out, row, 0);
            for (int column = 0; column < size.columns; ++column) {
                TermCell cell =
                    cells.inScreen(row, column)
                        ? shown.cells[static_cast<std::size_t>(
                              (row - layout.top) * console::kColumns + column - layout.left)]
                        : TermCell{' ', Pen{7, 1, false}, true};
                sgr.appendTo(out, Pen{}, false, cell.pen);
                out += cell.known ? glyphOf(traits.charset, cell.ch) : "?";
            }
        }
        sgr.appendTo(out, Pen{}, false, shown.pen);
        appendCup(out, at.row, at.column);
        return out;
    }
};

struct MoveCase {
    const char* name;
    TerminalTraits traits;
    TerminalSize size;
};

class CursorMoves : public ::testing::TestWithParam<MoveCase> {};

// From anywhere (known, on a known row only, or not at all) to anywhere, with the
// target row's cells written again where that is cheaper: the cost reckoned is
// what the writer sends, and the cursor ends where it was sent with every cell as
// it stood.
TEST_P(CursorMoves, ACostReckonedIsTheBytesWrittenAndTheCursorGetsThere) {
    const MoveCase& c = GetParam();
    std::mt19937 random(5);
    int rewritten = 0;
    for (int frame = 0; frame < 30; ++frame) {
        Frame f(random, c.size, 0.9, 8);
        Emulator emulator(c.size.rows, c.size.columns);
        emulator.feed(f.drawing(c.traits, {0, 0}));
        std::vector<VTermScreenCell> drawn;
        for (int row = 1; row <= c.size.rows; ++row) {
            for (int column = 1; column <= c.size.columns; ++column) {
                drawn.push_back(emulator.cell(row, column));
            }
        }
        for (int move = 0; move < 60; ++move) {
            auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
            CursorCell from{any(c.size.rows), any(c.size.columns)};
            CursorCell to{any(c.size.rows), any(c.size.columns)};
            // Near, where writing the cells between again may be cheapest: a few
            // cells on, or a few from the row's start.
            if (any(2) == 0) {
                to.row = from.row;
                to.column = std::min(from.column + 1 + any(4), c.size.columns - 1);
            } else if (any(2) == 0) {
                to.column = any(5);
            }
            int known = any(6);  // 0: nothing known, 1: only the row
            Shown shown = f.shown;
            shown.cursor = known == 0   ? CursorPlace{}
                           : known == 1 ? CursorPlace{from.row, std::nullopt}
                                        : CursorPlace{from.row, from.column};
            Cells cells(c.traits.charset, c.size, f.layout, f.wanted, shown);
            std::optional<Rewriting> rewriting;
            if (shown.penKnown) rewriting.emplace(Rewriting{cells, shown.pen});
            Way way = planMove(shown.cursor, to.row, to.column, rewriting);
            rewritten += way.rewriteFrom ? 1 : 0;
            std::string out;
            SgrCoder sgr(c.traits.depth);
            FrameWriter(c.traits, cells, sgr, out).moveTo(to.row, to.column);
            ASSERT_EQ(out.size(), way.cost) << "frame " << frame << " move " << move;

            std::string start;
            appendCup(start, from.row, from.column);
            emulator.feed(start);
            emulator.feed(out);
            ASSERT_EQ(emulator.cursorRow() - 1, to.row) << "frame " << frame << " move " << move;
            ASSERT_EQ(emulator.cursorColumn() - 1, to.column);
        }
        // Every cell as it stood, the cells written again among them.
        for (int row = 1, k = 0; row <= c.size.rows; ++row) {
            for (int column = 1; column <= c.size.columns; ++column, ++k) {
                // A blank shows only its background.
                VTermScreenCell now = emulator.cell(row, column);
                const VTermScreenCell& was = drawn[static_cast<std::size_t>(k)];
                bool blank = was.chars[0] == 0 || was.chars[0] == ' ';
                ASSERT_EQ(now.chars[0] == 0 ? ' ' : now.chars[0],
                          was.chars[0] == 0 ? ' ' : was.chars[0])
                    << row << "," << column;
                ASSERT_TRUE(vterm_color_is_equal(&now.bg, &was.bg) &&
                            (blank || vterm_color_is_equal(&now.fg, &was.fg)))
                    << row << "," << column;
            }
        }
    }
    EXPECT_GT(rewritten, 100);  // the moves that write cells again were among them
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CursorMoves,
    ::testing::Values(MoveCase{"Utf8", {Charset::Utf8}, {25, 80}},
                      MoveCase{"AsciiOn24Rows", {Charset::Ascii}, {24, 80}},
                      MoveCase{"Utf8OnALargerTerminal", {Charset::Utf8}, {31, 104}},
                      MoveCase{"Utf8OnAWideTerminal", {Charset::Utf8}, {25, 1000}}),
    testing_support::byName);

// Every pen there is: sixteen foregrounds, sixteen backgrounds (the border's), blink.
std::vector<Pen> allPens() {
    std::vector<Pen> pens;
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
            for (bool blink : {false, true}) {
                pens.push_back(
                    Pen{static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), blink});
            }
        }
    }
    return pens;
}

class SgrSizes : public ::testing::TestWithParam<ColourDepth> {};

// For each pair of pens, the size reckoned is the bytes written, asked for twice
// (the second time remembered), and never more than the reset and all of it.
TEST_P(SgrSizes, TheSizeReckonedIsTheBytesWritten) {
    SgrCoder sgr(GetParam());
    std::vector<Pen> pens = allPens();
    for (const Pen& from : pens) {
        for (const Pen& to : pens) {
            std::string known, unknown;
            sgr.appendTo(known, from, true, to);
            sgr.appendTo(unknown, from, false, to);
            std::size_t size = sgr.size(from, to);
            ASSERT_EQ(size, from == to ? 0 : known.size());
            ASSERT_EQ(sgr.size(from, to), size);
            ASSERT_LE(known.size(), unknown.size());
            ASSERT_EQ(unknown.substr(0, 3), "\033[;");  // a reset first
        }
    }
}

// What is written takes the terminal from one pen to the other, whatever another
// program left on where the pen is unknown.
TEST_P(SgrSizes, TheTerminalEndsInThePenAskedFor) {
    SgrCoder sgr(GetParam());
    std::vector<Pen> pens = allPens();
    std::mt19937 random(3);
    for (int k = 0; k < 3000; ++k) {
        Pen from = pens[random() % pens.size()], to = pens[random() % pens.size()];
        bool known = random() % 4 != 0;
        Emulator emulator(1, 4);
        std::string out;
        sgr.appendTo(out, Pen{}, false, from);
        if (!known) out += "\033[1;4;7m";  // bold, underline, reverse: left by another
        sgr.appendTo(out, from, known, to);
        out += 'x';
        emulator.feed(out);
        VTermScreenCell cell = emulator.cell(1, 1);
        ASSERT_TRUE(posix_testing::showsColour(cell.fg, to.fg, GetParam()));
        ASSERT_TRUE(posix_testing::showsColour(cell.bg, to.bg, GetParam()));
        ASSERT_EQ(cell.attrs.blink != 0, to.blink);
        ASSERT_EQ(cell.attrs.bold | cell.attrs.underline | cell.attrs.reverse, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, SgrSizes,
                         ::testing::Values(ColourDepth::Ansi16, ColourDepth::Palette256,
                                           ColourDepth::TrueColour),
                         [](const ::testing::TestParamInfo<ColourDepth>& depth) {
                             switch (depth.param) {
                                 case ColourDepth::Ansi16:
                                     return std::string("Ansi16");
                                 case ColourDepth::Palette256:
                                     return std::string("Palette256");
                                 case ColourDepth::TrueColour:
                                     return std::string("TrueColour");
                             }
                             return std::string("Unknown");
                         });

// Each PC colour goes out as the entry of 16 to 255 nearest its VGA colour (the
// terminal's own first sixteen may be anything): the numbers shared with the
// least-bytes floor.
TEST(Palette256, EachPcColourIsTheNearestEntryToItsVgaColour) {
    constexpr int kContract[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                   240, 63, 83, 87, 203, 207, 227, 231};
    for (int pc = 0; pc < 16; ++pc) {
        int index = platform::posix::kPalette[static_cast<std::size_t>(pc)].index256;
        EXPECT_EQ(index, testing_support::nearestPaletteEntry(testing_support::vgaRgb(pc)))
            << "PC colour " << pc;
        EXPECT_EQ(index, kContract[pc]) << "PC colour " << pc;
    }
}

struct OrderCase {
    const char* name;
    TerminalTraits traits;
    double same;  // how much of the screen is shown as wanted already
};

class RunOrders : public ::testing::TestWithParam<OrderCase> {};

bool isPermutation(std::vector<std::size_t> order, std::size_t n) {
    std::sort(order.begin(), order.end());
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    return order == all;
}

// Seeded sets of runs, each order improved from reading order and from a shuffle:
// every run once, at no higher cost as the links reckon it; the order kept is
// never dearer than reading order.
TEST_P(RunOrders, ImprovingAnOrderKeepsEveryRunOnceAndNeverRaisesItsCost) {
    const OrderCase& c = GetParam();
    std::mt19937 random(9);
    int improved = 0;
    for (int frame = 0; frame < 40; ++frame) {
        TerminalSize size{25, 80};
        Frame f(random, size, c.same, 3);
        f.shown.cursor =
            CursorPlace{static_cast<int>(random() % 25), static_cast<int>(random() % 80)};
        Cells cells(c.traits.charset, size, f.layout, f.wanted, f.shown);
        std::optional<CursorCell> cursor;
        if (random() % 2 == 0) cursor = CursorCell{20, 53};
        std::vector<ChangeRun> runs = changeRuns(cells, c.traits.erasesInColour, cursor);
        if (runs.size() < 3 || runs.size() > 128) continue;
        SgrCoder sgr(c.traits.depth);
        RunCosts costs(cells, sgr, Pen{14, 1, false}, cursor);
        At start{f.shown.cursor, f.shown.pen, f.shown.penKnown};
        Links links(costs, runs, start);
        std::vector<std::size_t> reading(runs.size());
        std::iota(reading.begin(), reading.end(), 0);
        std::vector<std::size_t> shuffled = reading;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (const std::vector<std::size_t>& order : {reading, shuffled}) {
            std::vector<std::size_t> better = order;
            improveOrder(runs, size.rows, better, links);
            ASSERT_TRUE(isPermutation(better, runs.size())) << "frame " << frame;
            ASSERT_LE(links.pathCost(better), links.pathCost(order)) << "frame " << frame;
            improved += links.pathCost(better) < links.pathCost(order) ? 1 : 0;
        }
        std::vector<std::size_t> best = bestOrder(runs, costs, start);
        ASSERT_TRUE(isPermutation(best, runs.size())) << "frame " << frame;
        ASSERT_LE(costs.orderCost(runs, best, start), costs.orderCost(runs, reading, start));
    }
    EXPECT_GT(improved, 20);  // most orders were improved on
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RunOrders,
    ::testing::Values(OrderCase{"Utf8ScatteredChanges", {Charset::Utf8}, 0.95},
                      OrderCase{"Utf8Repeating", {Charset::Utf8, {}, {}, true, Repeats::All}, 0.95},
                      OrderCase{
                          "AsciiErasingToItsOwnBackground", {Charset::Ascii, {}, {}, false}, 0.97},
                      OrderCase{"Palette256", {Charset::Utf8, ColourDepth::Palette256}, 0.96}),
    testing_support::byName);

}  // namespace
