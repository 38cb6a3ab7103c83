// A terminal emulator (libvterm) in the test process, to read back what the
// terminal back end sends: characters, palette colours, blink and the cursor.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "platform/posix/renderer.hpp"
#include "tests/palette256.hpp"

namespace posix_testing {

using console::Screen;
using platform::posix::Charset;
using platform::posix::ColourDepth;

// The ANSI palette index a PC colour shows as: blue and red, cyan and brown
// trade places.
inline int ansiIndexOf(int pc) {
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kLow[pc & 7] + (pc >= 8 ? 8 : 0);
}

class Emulator {
public:
    Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        VTermState* state = vterm_obtain_state(vt_);
        vterm_state_set_bold_highbright(state, 0);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.settermprop = &Emulator::onProp;
            return cb;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(vt_, rows, columns);
    }

    VTermScreenCell cell(int row, int column) const {  // 1-based
        VTermScreenCell raw{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
        return raw;
    }
    static int index(const VTermColor& colour) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
        return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
    }
    int bg(int row, int column) const { return index(cell(row, column).bg); }
    std::u32string text(int row) const {
        std::u32string out;
        for (int column = 1; column <= columns_; ++column) {
            uint32_t ch = cell(row, column).chars[0];
            out += ch == 0 ? U' ' : static_cast<char32_t>(ch);
        }
        return out;
    }
    std::string allText() const {
        std::string out;
        for (int row = 1; row <= rows_; ++row) {
            for (char32_t ch : text(row)) out += ch < 0x80 ? static_cast<char>(ch) : '#';
            out += '\n';
        }
        return out;
    }
    int cursorRow() const { return cursor().row + 1; }
    int cursorColumn() const { return cursor().col + 1; }
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    static int onProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
        return 1;
    }

    int rows_, columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
};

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
            return Emulator::index(colour) ==
                   testing_support::nearestPaletteEntry(testing_support::vgaRgb(pc));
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
