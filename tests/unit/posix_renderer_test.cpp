// The renderer read back through a terminal emulator: every cell, colour and the
// cursor as the model has them, and only the changes sent, for each kind of
// terminal it is told of.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "platform/posix/renderer.hpp"
#include "tests/param_names.hpp"
#include "tests/unit/posix_emulator.hpp"

namespace {

using console::Screen;
using platform::posix::Charset;
using platform::posix::ColourDepth;
using platform::posix::Renderer;
using platform::posix::Repeats;
using platform::posix::TerminalSize;
using platform::posix::TerminalTraits;
using posix_testing::ansiIndexOf;
using posix_testing::differences;
using posix_testing::Emulator;
using posix_testing::pattern;

struct Recorder {
    std::string all;   // every byte sent
    std::string last;  // the last frame
    int frames = 0;
    Renderer::Sink sink() {
        return [this](std::string_view bytes) {
            all.append(bytes);
            last.assign(bytes);
            ++frames;
        };
    }
};

// What a frame holds, piece by piece: a control sequence, or one glyph.
struct Piece {
    std::string_view bytes;
    bool glyph;
};

std::vector<Piece> piecesOf(std::string_view bytes) {
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = at + 1;
        auto byte = static_cast<unsigned char>(bytes[at]);
        bool glyph = byte >= 0x20 && byte != 0x7F;
        if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
            end = at + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            ++end;
        } else if (byte == 0x1B) {
            end = at + 2;
        } else if (byte >= 0xC0) {
            while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
                ++end;
            }
        }
        pieces.push_back({bytes.substr(at, end - at), glyph});
        at = end;
    }
    return pieces;
}

// What the traits forbid never appears: an erase where the terminal erases to its
// own background, a REP after a glyph it does not repeat.
std::string forbiddenIn(std::string_view bytes, const TerminalTraits& traits) {
    std::vector<Piece> pieces = piecesOf(bytes);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::string_view p = pieces[k].bytes;
        if (pieces[k].glyph || p.size() < 3 || p[1] != '[') continue;
        char final = p.back();
        if (!traits.erasesInColour && (final == 'J' || final == 'K' || final == 'X')) {
            return "an erase: " + std::string(p.substr(1));
        }
        if (final != 'b') continue;
        bool afterGlyph = k > 0 && pieces[k - 1].glyph;
        bool repeatable = traits.repeats == Repeats::All ||
                          (traits.repeats == Repeats::Ascii && pieces[k - 1].bytes.size() == 1);
        if (!afterGlyph || !repeatable) return "a REP after " + std::string(pieces[k - 1].bytes);
    }
    return "";
}

struct TraitsCase {
    const char* name;
    TerminalTraits traits;
};

class RendererRoundTrip : public ::testing::TestWithParam<TraitsCase> {
protected:
    const TerminalTraits& traits() const { return GetParam().traits; }
    Charset charset() const { return traits().charset; }
    // Where the emulator shows other cells than the model, colours as the traits say.
    std::string wrongCells(const Emulator& emulator, const Screen& s, int top = 0, int left = 0,
                           int rows = console::kRows) const {
        return differences(emulator, s, charset(), top, left, rows, traits().depth);
    }
    // Bright white on blue, cleared.
    static Screen blueScreen() {
        Screen s;
        s.setColour(15, 1, 1);
        s.clearScreen();
        return s;
    }
};

TEST_P(RendererRoundTrip, EveryCellShowsAsInTheModel) {
    Recorder out;
    Renderer renderer(traits(), out.sink());
    Emulator emulator(25, 80);
    Screen s = pattern();
    EXPECT_GT(renderer.present(s), 0u);
    EXPECT_EQ(out.frames, 1);
    emulator.feed(out.all);
    EXPECT_EQ(wrongCells(emulator, s), "");
    EXPECT_EQ(forbiddenIn(out.all, traits()), "");
    EXPECT_FALSE(emulator.cursorVisible());
    if (charset() == Charset::Ascii) {
        for (unsigned char byte : out.all) EXPECT_LT(byte, 0x80);
    }
}

TEST_P(RendererRoundTrip, AnUnchangedModelSendsNothing) {
    Recorder out;
    Renderer renderer(traits(), out.sink());
    Screen s = pattern();
    renderer.present(s);
    EXPECT_EQ(renderer.present(s), 0u);
    s.setCursorShown(true, console::CursorShape::Underline);
    s.placeCursor(20, 81);
    EXPECT_GT(renderer.present(s), 0u);
    EXPECT_EQ(renderer.present(s), 0u);
    Screen copy = s;  // another object with the same contents
    EXPECT_EQ(renderer.present(copy), 0u);
    EXPECT_EQ(out.frames, 2);
}

TEST_P(RendererRoundTrip, OneChangedCellSendsAMoveAndThatCell) {
    Recorder out;
    Renderer renderer(traits(), out.sink());
    Emulator emulator(25, 80);
    Screen s = blueScreen();
    s.moveCursor(1, 1);
    s.printText("last");
    renderer.present(s);
    emulator.feed(out.all);

    s.setCell(12, 40, 'Z');  // in the colours already in force
    EXPECT_EQ(renderer.present(s), std::string_view("\033[12;40HZ").size());
    EXPECT_EQ(out.last, "\033[12;40HZ");
    emulator.feed(out.last);

    // The cursor stands right after the Z: no move, only the colours, yellow and
    // white as the terminal takes them.
    s.setColour(14);
    s.setCell(12, 41, 'Y');
    s.setColour(15);
    s.setCell(12, 42, 'X');
    renderer.present(s);
    switch (traits().depth) {
        case ColourDepth::Ansi16:
            EXPECT_EQ(out.last, "\033[93mY\033[97mX");
            break;
        case ColourDepth::Palette256:
            EXPECT_EQ(out.last, "\033[38;5;227mY\033[38;5;231mX");
            break;
        case ColourDepth::TrueColour:
            EXPECT_EQ(out.last, "\033[38;2;255;255;85mY\033[38;2;255;255;255mX");
            break;
    }
    emulator.feed(out.last);
    EXPECT_EQ(wrongCells(emulator, s), "");
}

// A page of text over another, indented where the first was not: the rows down to
// the end of the text are cleared first (ED 1) where the terminal erases in colour,
// the rows below left alone, and every cell comes out as the model has it.
TEST_P(RendererRoundTrip, APageOverAnotherClearsTheRowsAboveItsEndWhereThatIsShorter) {
    Recorder out;
    Renderer renderer(traits(), out.sink());
    Emulator emulator(25, 80);
    Screen s = blueScreen();
    for (int row = 2; row <= 16; ++row) {
        s.moveCursor(row, 2);
        s.printText("aaaa aaa aaaaa aa aaaaaa aaa aaaa aaaaa aaaa aa aaaaaaa aaa aaaa aaaaaa aaa");
    }
    s.moveCursor(22, 20);
    s.printText("The foot of the page stands");
    renderer.present(s);
    emulator.feed(out.all);

    for (int row = 2; row <= 16; ++row) {
        s.moveCursor(row, 2);
        s.printText(std::string(77, ' '));
        s.moveCursor(row, 18);
        s.printText("bbb bbbbb bbbb bb bbbbbbb bbbbb bbbb");
    }
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_EQ(wrongCells(emulator, s), "");
    EXPECT_EQ(out.last.find("\033[1J") != std::string::npos, traits().erasesInColour);
    EXPECT_EQ(out.last.find("foot"), std::string::npos);
}

// A blank shows nothing but its background: a new foreground for blanks is no
// change, a new background is.
TEST_P(RendererRoundTrip, BlanksChangeOnlyWithTheirBackground) {
    Recorder out;
    Renderer renderer(traits(), out.sink());
    Emulator emulator(25, 80);
    Screen s = blueScreen();
    renderer.present(s);
    s.setColour(30, 1);  // blinking yellow on the same blue
    s.clearScreen();
    EXPECT_EQ(renderer.present(s), 0u);
    s.moveCursor(5, 10);
    s.setColour(14, 4);
    s.printText("     ");
    EXPECT_GT(renderer.present(s), 0u);
    emulator.feed(out.all);
    EXPECT_EQ(wrongCells(emulator, s), "");
}

// Seeded edits of every kind, each frame checked: moves, gap filling and colour
// changes must leave the terminal exactly as the model.
TEST_P(RendererRoundTrip, ManyRandomEditsKeepTheTerminalEqualToTheModel) {
    for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}, TerminalSize{24, 80}}) {
        Recorder out;
        Renderer renderer(traits(), out.sink(), size);
        Emulator emulator(size.rows, size.columns);
        platform::posix::Layout layout = platform::posix::layoutFor(size);
        std::mt19937 random(7);
        Screen s;
        for (int frame = 0; frame < 300; ++frame) {
            int edits = std::uniform_int_distribution<int>(0, 40)(random);
            for (int k = 0; k < edits; ++k) {
                int kind = std::uniform_int_distribution<int>(0, 10)(random);
                int row = std::uniform_int_distribution<int>(1, 25)(random);
                int column = std::uniform_int_distribution<int>(1, 80)(random);
                if (kind < 6) {
                    s.setCell(
                        row, column,
                        static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)));
                } else if (kind < 8) {
                    s.setColour(std::uniform_int_distribution<int>(0, 31)(random),
                                std::uniform_int_distribution<int>(0, 7)(random),
                                std::uniform_int_distribution<int>(0, 15)(random));
                } else if (kind == 10) {
                    // Changes a few cells apart on one row, in colours of their own.
                    for (int at = column; at <= 80; at += 1 + static_cast<int>(random() % 4)) {
                        s.setColour(static_cast<int>(random() % 32),
                                    static_cast<int>(random() % 8));
                        s.setCell(row, at, static_cast<char>('a' + random() % 26));
                        if (random() % 5 == 0) break;
                    }
                } else if (kind == 8) {
                    s.moveCursor(std::min(row, 24), column);
                    s.printText("text in a row");
                } else {
                    s.setCursorShown(random() % 2 == 0, random() % 2 == 0
                                                            ? console::CursorShape::Block
                                                            : console::CursorShape::Underline);
                    s.placeCursor(row, std::uniform_int_distribution<int>(1, 81)(random));
                }
            }
            if (frame % 50 == 0) s.clearScreen();
            renderer.present(s);
            ASSERT_EQ(forbiddenIn(out.last, traits()), "") << "frame " << frame;
            emulator.feed(out.last);
            out.last.clear();
            std::string diff = wrongCells(emulator, s, layout.top, layout.left, layout.rows);
            ASSERT_EQ(diff, "") << "frame " << frame << " at " << size.columns << "x" << size.rows;
            if (s.cursorVisible()) {
                ASSERT_EQ(emulator.cursorRow(), std::min(s.cursorRow(), layout.rows) + layout.top);
                ASSERT_EQ(emulator.cursorColumn(), std::min(s.cursorColumn(), 80) + layout.left);
            }
            ASSERT_EQ(emulator.cursorVisible(), s.cursorVisible());
        }
    }
}

// As xterm and libvterm (erase in colour, REP of any glyph), tmux (REP of ASCII
// only), GNU screen (no erase in colour, no REP), and with no REP found; in the
// sixteen colours, the 256-colour palette and 24-bit colour.
INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererRoundTrip,
    ::testing::Values(
        TraitsCase{"Utf8", {Charset::Utf8}}, TraitsCase{"Ascii", {Charset::Ascii}},
        TraitsCase{"Utf8RepeatingEveryGlyph", {Charset::Utf8, {}, {}, true, Repeats::All}},
        TraitsCase{"Utf8RepeatingAsciiOnly", {Charset::Utf8, {}, {}, true, Repeats::Ascii}},
        TraitsCase{"AsciiRepeating", {Charset::Ascii, {}, {}, true, Repeats::All}},
        TraitsCase{"Utf8ErasingToItsOwnBackground", {Charset::Utf8, {}, {}, false}},
        TraitsCase{"AsciiErasingToItsOwnBackground", {Charset::Ascii, {}, {}, false}},
        TraitsCase{"Utf8Palette256RepeatingEveryGlyph",
                   {Charset::Utf8, ColourDepth::Palette256, {}, true, Repeats::All}},
        TraitsCase{"Utf8Palette256ErasingToItsOwnBackground",
                   {Charset::Utf8, ColourDepth::Palette256, {}, false}},
        TraitsCase{"AsciiTrueColourRepeatingAsciiOnly",
                   {Charset::Ascii, ColourDepth::TrueColour, {}, true, Repeats::Ascii}}),
    testing_support::byName);

TEST(Renderer, TheCursorShowsOnlyWhenTheModelSaysInItsShapeAndColumn81AtColumn80) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink());
    Emulator emulator(25, 80);
    Screen s;
    s.setCursorShown(true, console::CursorShape::Underline);
    s.placeCursor(20, 54);
    renderer.present(s);
    emulator.feed(out.all);
    EXPECT_TRUE(emulator.cursorVisible());
    EXPECT_EQ(emulator.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(emulator.cursorRow(), 20);
    EXPECT_EQ(emulator.cursorColumn(), 54);

    s.setCursorShown(true, console::CursorShape::Block);
    s.placeCursor(7, 81);
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_EQ(emulator.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
    EXPECT_EQ(emulator.cursorRow(), 7);
    EXPECT_EQ(emulator.cursorColumn(), 80);

    s.setCursorShown(false);
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_FALSE(emulator.cursorVisible());
    EXPECT_EQ(out.last, "\033[?25l");
}

TEST(Renderer, OnALargerTerminalTheScreenIsCentredOnTheBorderColour) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink(), {30, 100});
    Emulator emulator(30, 100);
    Screen s = pattern();
    s.setColour(7, 0, 4);  // a red border
    renderer.present(s);
    emulator.feed(out.all);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8, 2, 10), "");
    auto expectBorder = [&](int colour) {
        int wrong = 0;
        for (int row = 1; row <= 30; ++row) {
            for (int column = 1; column <= 100; ++column) {
                bool inside = row > 2 && row <= 27 && column > 10 && column <= 90;
                if (!inside && (emulator.bg(row, column) != ansiIndexOf(colour) ||
                                emulator.cell(row, column).chars[0] > U' ')) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "border cells not in colour " << colour;
    };
    expectBorder(4);

    // A new border colour repaints the border and nothing inside it.
    s.setColour(7, 0, 13);
    std::size_t bytes = renderer.present(s);
    emulator.feed(out.last);
    expectBorder(13);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8, 2, 10), "");
    EXPECT_LT(bytes, 30u * 100 - 25 * 80 + 30 * 12);
}

TEST(Renderer, On24RowsTheFirst24RowsShow) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink(), {24, 80});
    Emulator emulator(24, 80);
    Screen s = pattern();
    s.setCursorShown(true);
    s.placeCursor(25, 3);
    renderer.present(s);
    emulator.feed(out.all);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8, 0, 0, 24), "");
    EXPECT_EQ(emulator.cursorRow(), 24);
}

TEST(Renderer, TooSmallATerminalGetsANoticeAndTheScreenComesBackWhole) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink(), {20, 60});
    Emulator emulator(20, 60);
    Screen s = pattern();
    renderer.present(s);
    emulator.feed(out.all);
    std::string text = emulator.allText();
    for (std::string_view part : {"80 columns", "24 rows", "60 columns", "20 rows"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from\n" << text;
    }
    EXPECT_FALSE(emulator.cursorVisible());
    EXPECT_EQ(renderer.present(s), 0u);

    // Narrow, so the notice wraps by words and nothing is cut.
    renderer.resize({10, 12});
    emulator.resize(10, 12);
    renderer.present(s);
    emulator.feed(out.last);
    text = emulator.allText();
    for (std::string_view line : platform::posix::tooSmallNotice({10, 12})) {
        EXPECT_LE(line.size(), 12u);
    }
    EXPECT_NE(text.find("columns"), std::string::npos) << text;

    renderer.resize({25, 80});
    emulator.resize(25, 80);
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
}

TEST(Renderer, AttributesAnotherProgramLeftOnAreResetAndAScribbledScreenIsRepainted) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink());
    Emulator emulator(25, 80);
    emulator.feed("\033[1;4;7mleft over");
    Screen s = pattern();
    renderer.present(s);
    emulator.feed(out.all);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");

    emulator.feed("\033[0m\033[2J\033[5;5Hscribble");
    renderer.invalidate();
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
}

// At the prompt the cursor stands where the key goes: its echo is the character,
// in its colour if that is not the one in force, and nothing else.
TEST(Renderer, AKeysEchoSendsOnlyWhatChanged) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink());
    renderer.noteCursorHidden();  // as raw mode comes in
    Emulator emulator(25, 80);
    Screen s;
    s.setColour(15, 1, 1);
    s.clearScreen();
    s.moveCursor(20, 33);
    s.setColour(14);
    s.printText("MAKE YOUR SELECTION? ");
    s.setCursorShown(true);
    renderer.present(s);
    EXPECT_EQ(out.last.find("\033[?25l"), std::string::npos) << "hidden twice";

    s.setCell(20, 54, 'x');
    s.placeCursor(20, 55);
    renderer.present(s);
    EXPECT_EQ(out.last, "x");
    s.setColour(15);
    s.setCell(20, 55, '1');
    s.placeCursor(20, 56);
    renderer.present(s);
    EXPECT_EQ(out.last, "\033[97m1");
    s.setCell(20, 55, ' ');  // Backspace
    s.placeCursor(20, 55);
    renderer.present(s);
    EXPECT_LE(out.last.size(), 4u) << out.last;
    EXPECT_EQ(out.last.find("\033[?25"), std::string::npos);
    emulator.feed(out.all);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
    EXPECT_EQ(emulator.cursorRow(), 20);
    EXPECT_EQ(emulator.cursorColumn(), 55);
    EXPECT_TRUE(emulator.cursorVisible());
}

// With REP, a glyph's REP may run on over other glyphs still to be printed into
// the same glyph after them, where that glyph ends the changes on the row; the
// others are then written, come back to. `row` as drawn on a blank screen from
// column 3 (F a full block, S a shade), `repeats` the REPs sent after a full block.
struct RepeatOverCase {
    const char* name;
    std::string_view row;
    std::vector<int> repeats;
};

class RendererRepeatingOver : public ::testing::TestWithParam<RepeatOverCase> {};

TEST_P(RendererRepeatingOver, OnlyOverGlyphsStillToBePrintedAndWhereItPays) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8, {}, {}, true, Repeats::All}, out.sink());
    Emulator emulator(25, 80);
    Screen s;
    s.setColour(7, 0, 0);
    s.clearScreen();
    renderer.present(s);
    emulator.feed(out.all);
    std::string_view row = GetParam().row;
    for (std::size_t c = 0; c < row.size(); ++c) {
        char ch = row[c] == 'F' ? '\xDB' : row[c] == 'S' ? '\xB1' : row[c];
        s.setCell(5, 3 + static_cast<int>(c), ch);
    }
    renderer.present(s);
    emulator.feed(out.last);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
    std::vector<int> repeats;
    std::vector<Piece> pieces = piecesOf(out.last);
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        std::string_view p = pieces[k].bytes;
        if (pieces[k - 1].bytes != "\u2588" || p.size() < 3 || p.back() != 'b') continue;
        repeats.push_back(p.size() == 3 ? 1 : std::stoi(std::string(p.substr(2))));
    }
    EXPECT_EQ(repeats, GetParam().repeats) << out.last;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RendererRepeatingOver,
    ::testing::Values(
        // A print and REP 39 over all 40, and back to the shades by CUB 30: 13
        // bytes, against 15 for the blocks printed and repeated in two (REP 9, 14).
        RepeatOverCase{"OverShades", "FFFFFFFFFFSSSSSSSSSSSSSSSFFFFFFFFFFFFFFF", {39}},
        // Blanks between are not run over: they would have to be erased again.
        RepeatOverCase{"NotOverBlanks", "FFFFFFFFFF     FFFFFFFFFF", {9, 9}},
        // Nor where more changes follow on the row, which the cursor would have to
        // come back past.
        RepeatOverCase{"NotWhereTheRowGoesOn", "FFFFFFFFFFSSFFFFFFFFFFx", {9, 9}},
        // Nor where it does not pay: a block, a shade, a block.
        RepeatOverCase{"NotWhereItCostsMore", "FSF", {}}),
    testing_support::byName);

// Any size a terminal reports is drawn within kLargestTerminal, with the same few
// cells kept and nothing that overflows (the sanitizers would stop it).
struct SizeCase {
    const char* name;
    TerminalSize size;
    bool erases;
};

class RendererAtAnySize : public ::testing::TestWithParam<SizeCase> {};

long peakResidentKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST_P(RendererAtAnySize, DrawsWithinBoundsAndComesBackWhole) {
    const SizeCase& c = GetParam();
    long peakBefore = peakResidentKib();
    Recorder out;
    Renderer renderer({Charset::Utf8, {}, {}, c.erases}, out.sink(), c.size);
    Screen s = pattern();
    s.setColour(7, 0, 4);
    renderer.present(s);
    TerminalSize drawn = renderer.size();
    EXPECT_LE(drawn.rows, platform::posix::kLargestTerminal.rows);
    EXPECT_LE(drawn.columns, platform::posix::kLargestTerminal.columns);
    EXPECT_EQ(drawn.rows, std::min(c.size.rows, platform::posix::kLargestTerminal.rows));
    // The border is written, as spaces at worst, and the screen's cells.
    std::size_t cells =
        static_cast<std::size_t>(drawn.rows) * static_cast<std::size_t>(drawn.columns);
    EXPECT_LE(out.all.size(), cells + 64 * 1024);
    EXPECT_LT(peakResidentKib() - peakBefore, 64 * 1024);
    EXPECT_EQ(renderer.present(s), 0u);

    renderer.resize({25, 80});
    renderer.present(s);
    // All of it, so that the colours the first frame left stand here too; the
    // second paints every cell again.
    Emulator emulator(25, 80);
    emulator.feed(out.all);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RendererAtAnySize,
    ::testing::Values(SizeCase{"None", {0, 0}, true}, SizeCase{"OneCell", {1, 1}, true},
                      SizeCase{"Rows500Columns200", {500, 200}, true},
                      SizeCase{"Rows46341Columns46341", {46341, 46341}, true},
                      SizeCase{"Rows65535Columns65535", {65535, 65535}, true},
                      SizeCase{
                          "Rows65535Columns65535ErasingToItsOwnBackground", {65535, 65535}, false}),
    testing_support::byName);

// Where the shell goes on after the program: below every row that shows text, and
// not above the model's cursor, on the terminal as the screen stands on it.
struct LeaveCase {
    const char* name;
    TerminalSize size;
    int lastTextRow;  // 0: no text at all
    int cursorRow;
    int leaveRow;
};

class LeaveRow : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveRow, IsBelowTheTextAndTheCursor) {
    const LeaveCase& c = GetParam();
    // Known already when the frame goes out, so that a signal's way out while it
    // is on its way does not leave the shell over it.
    int whenSent = -1;
    const Renderer* self = nullptr;
    Renderer renderer(
        TerminalTraits{Charset::Utf8}, [&](std::string_view) { whenSent = self->leaveRow(); },
        c.size);
    self = &renderer;
    Screen s;
    s.setColour(7, 1, 1);  // blank cells in colour are no text
    s.clearScreen();
    if (c.lastTextRow > 0) {
        s.moveCursor(c.lastTextRow, 40);
        s.printText("x");
    }
    s.placeCursor(c.cursorRow, 52);
    renderer.present(s);
    EXPECT_EQ(renderer.leaveRow(), c.leaveRow);
    EXPECT_EQ(whenSent, c.leaveRow);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LeaveRow,
    ::testing::Values(LeaveCase{"CursorBelowTheText", {25, 80}, 21, 23, 23},
                      LeaveCase{"CursorInsideTheText", {25, 80}, 23, 20, 24},
                      LeaveCase{"NoTextAtAll", {25, 80}, 0, 1, 1},
                      LeaveCase{"TextOnTheLastRow", {25, 80}, 25, 25, 26},
                      LeaveCase{"Centred", {40, 120}, 23, 20, 31},
                      LeaveCase{"CentredTextOnTheLastRow", {40, 120}, 25, 3, 33},
                      LeaveCase{"On24RowsRow25IsNotShown", {24, 80}, 25, 25, 24},
                      LeaveCase{"On24RowsTextOnRow24", {24, 80}, 24, 2, 25}),
    testing_support::byName);

TEST(Renderer, TheShellGoesOnBelowATooSmallNotice) {
    Recorder out;
    Renderer renderer(TerminalTraits{Charset::Utf8}, out.sink(), {20, 60});
    renderer.present(pattern());
    EXPECT_EQ(renderer.leaveRow(),
              static_cast<int>(platform::posix::tooSmallNotice({20, 60}).size()) + 1);
}

TEST(Renderer, WritesThroughAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Renderer renderer(TerminalTraits{Charset::Utf8}, platform::posix::writeTo(fds[1]));
    Screen s;
    s.setColour(14, 1, 1);
    s.clearScreen();
    s.printText(console::cp437<"█▒ é">);
    std::size_t sent = renderer.present(s);
    close(fds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    EXPECT_EQ(bytes.size(), sent);
    Emulator emulator(25, 80);
    emulator.feed(bytes);
    EXPECT_EQ(differences(emulator, s, Charset::Utf8), "");
    EXPECT_EQ(emulator.text(1).substr(0, 4), U"█▒ é");
}

}  // namespace
