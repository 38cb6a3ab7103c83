// The screen model held against what the terminal emulator (tests/emulator.hpp)
// shows of the terminal back end's output, and a model that uses every character,
// colour pair and blinking.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "platform/posix/renderer.hpp"
#include "tests/emulator.hpp"
#include "tests/palette256.hpp"

namespace posix_testing {

using console::Screen;
using platform::posix::Charset;
using platform::posix::ColourDepth;

using testing_support::ansiIndexOf;
using testing_support::Emulator;

inline char32_t shownAs(char ch, Charset charset) {
    auto byte = static_cast<unsigned char>(ch);
    if (charset == Charset::Ascii) return static_cast<unsigned char>(console::kCp437ToAscii[byte]);
    return console::kCp437ToUnicode[byte];
}

// Whether a colour shows PC colour `pc` as a terminal of `depth` is sent it: the
// ANSI colour, the nearest entry of the 256-colour palette, or the VGA colour.
inline bool showsColour(const VTermColor& colour, int pc, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::Ansi16:
            return Emulator::index(colour) == ansiIndexOf(pc);
        case ColourDepth::Palette256:
            return Emulator::index(colour) == testing_support::paletteEntryOfPc(pc);
        case ColourDepth::TrueColour:
            return VTERM_COLOR_IS_RGB(&colour) && !VTERM_COLOR_IS_DEFAULT_FG(&colour) &&
                   !VTERM_COLOR_IS_DEFAULT_BG(&colour) &&
                   (std::uint32_t{colour.rgb.red} << 16 | std::uint32_t{colour.rgb.green} << 8 |
                    colour.rgb.blue) == testing_support::vgaRgb(pc);
    }
    return false;
}

// Every cell of the model where the emulator shows it, at an offset, its colours
// as a terminal of `depth` is sent them; the first differences as text, empty when
// all agree.
inline std::string differences(const Emulator& emulator, const Screen& screen, Charset charset,
                               int top = 0, int left = 0, int rows = console::kRows,
                               ColourDepth depth = ColourDepth::Ansi16) {
    std::string out;
    int count = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const console::Cell& want = screen.cellAt(row, column);
            VTermScreenCell got = emulator.cell(row + top, column + left);
            char32_t wantChar = shownAs(want.ch, charset);
            char32_t gotChar = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
            // A blank shows only its background: its foreground and blink are no
            // part of what is seen.
            bool blank = wantChar == U' ';
            bool same = gotChar == wantChar && showsColour(got.bg, want.bg, depth) &&
                        (blank || (showsColour(got.fg, want.fg, depth) &&
                                   (got.attrs.blink != 0) == want.blink)) &&
                        got.attrs.bold == 0 && got.attrs.underline == 0 && got.attrs.reverse == 0 &&
                        got.width == 1;
            if (!same && ++count <= 5) {
                out += "cell " + std::to_string(row) + "," + std::to_string(column) +
                       ": wanted U+" + std::to_string(wantChar) + " fg " + std::to_string(want.fg) +
                       " bg " + std::to_string(want.bg) + (want.blink ? " blink" : "") +
                       "; got U+" + std::to_string(gotChar) + " fg index " +
                       std::to_string(Emulator::index(got.fg)) + " bg index " +
                       std::to_string(Emulator::index(got.bg)) + (got.attrs.blink ? " blink" : "") +
                       "\n";
            }
        }
    }
    if (count > 5) out += std::to_string(count) + " cells differ in all\n";
    return out;
}

// A model that uses every character, every colour pair and blinking.
inline Screen pattern() {
    Screen s;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            int fg = (row + column) % 16;
            int bg = (row * 3 + column / 7) % 8;
            bool blink = column % 11 == 0;
            s.setColour(fg + (blink ? 16 : 0), bg);
            s.setCell(row, column, static_cast<char>((row * 80 + column) % 256));
        }
    }
    return s;
}

}  // namespace posix_testing
