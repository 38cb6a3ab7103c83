// A terminal emulator (libvterm) in the test process: what a terminal shows of the
// bytes it is given (characters, colours, blink, the cursor, bells) and what it
// answers. The unit tests feed it the renderer's output; the end-to-end harness
// (tests/e2e/pty_harness.hpp) feeds it what the real program writes to its terminal.
#pragma once

#include <vterm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/palette256.hpp"

namespace testing_support {

// The tests' own table from PC colours to ANSI palette indices, kept apart from the
// program's (platform/posix/palette.hpp) so that a wrong entry there is seen here as
// a wrong colour. PC colour order is blue-green-red in the bits, ANSI's red-green-
// blue: blue (1) and red (4) trade places, as do cyan (3) and brown (6).
inline constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI palette index PC colour `pc` (0 to 15) shows as; the bright half is 8 on.
inline int ansiIndexOf(int pc) {
    return kAnsiOfPc[static_cast<std::size_t>(pc & 7)] + (pc >= 8 ? 8 : 0);
}

// The PC colour a palette index stands for: of the sixteen ANSI colours, or the VGA
// colour nearest an entry of the 256-colour palette; or -1 (the terminal's default).
inline int pcColour(int ansiIndex) {
    if (ansiIndex > 15 && ansiIndex < 256) return nearestPcColour(paletteRgb(ansiIndex));
    for (int pc = 0; pc < 16; ++pc) {
        if (ansiIndexOf(pc) == ansiIndex) return pc;
    }
    return -1;
}

// One cell as the terminal shows it.
struct Cell {
    std::string text;           // UTF-8 of the character ("" for an empty cell)
    char32_t codePoint = U' ';  // its first code point (a blank for an empty cell)
    int fg = -1;                // ANSI palette index, -1 default
    int bg = -1;
    bool fgRgb = false, bgRgb = false;
    std::uint32_t fgColour = 0, bgColour = 0;  // 0xRRGGBB when the colour was sent as RGB
    bool blink = false;
    bool bold = false;
};

// The PC colour a cell's foreground or background shows: by its palette index, or
// the VGA colour nearest its RGB; or -1 (the terminal's own).
inline int pcColourOf(const Cell& cell, bool foreground) {
    if (foreground ? cell.fgRgb : cell.bgRgb) {
        return nearestPcColour(foreground ? cell.fgColour : cell.bgColour);
    }
    return pcColour(foreground ? cell.fg : cell.bg);
}

namespace detail {

inline void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Splits a UTF-8 text into its characters.
inline std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            n = 4;
        } else if (lead >= 0xE0) {
            n = 3;
        } else if (lead >= 0xC0) {
            n = 2;
        }
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// How much of `bytes` ends with a complete UTF-8 sequence.
inline std::size_t completeUtf8Prefix(std::string_view bytes) {
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        unsigned char c = static_cast<unsigned char>(bytes[end - back]);
        if ((c & 0xC0) == 0x80) continue;
        std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? end - back : end;
    }
    return end;
}

}  // namespace detail

class Emulator {
public:
    Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Emulator::onOutput, this);
        // Bright colours come from the colour numbers alone, as on the PC.
        vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 0);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.bell = &Emulator::onBell;
            cb.settermprop = &Emulator::onProp;
            return cb;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // What the terminal answers (to a cursor position request, say) goes to
    // `answer`; without one it goes nowhere.
    void onAnswer(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }

    // The terminal reads `bytes`. A UTF-8 sequence cut at their end waits for the
    // rest: libvterm would show each part as U+FFFD.
    void feed(std::string_view bytes) {
        pending_.append(bytes);
        std::size_t complete = detail::completeUtf8Prefix(pending_);
        vterm_input_write(vt_, pending_.data(), complete);
        pending_.erase(0, complete);
    }
    void resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        vterm_set_size(vt_, rows, columns);
    }

    // The cell as libvterm holds it (1-based).
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell raw{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
        return raw;
    }
    // The cell as a user sees it (1-based).
    Cell shown(int row, int column) const {
        VTermScreenCell raw = cell(row, column);
        Cell shown;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
            detail::appendUtf8(shown.text, raw.chars[i]);
        }
        if (raw.chars[0] != 0) shown.codePoint = static_cast<char32_t>(raw.chars[0]);
        auto colour = [](const VTermColor& c, int& index, bool& rgb, std::uint32_t& value) {
            // The terminal's own colours, whatever libvterm keeps for them.
            if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
            if (VTERM_COLOR_IS_INDEXED(&c)) {
                index = c.indexed.idx;
            } else if (VTERM_COLOR_IS_RGB(&c)) {
                rgb = true;
                value = (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) |
                        c.rgb.blue;
            }
        };
        colour(raw.fg, shown.fg, shown.fgRgb, shown.fgColour);
        colour(raw.bg, shown.bg, shown.bgRgb, shown.bgColour);
        shown.blink = raw.attrs.blink != 0;
        shown.bold = raw.attrs.bold != 0;
        return shown;
    }
    // A colour's palette index: -1 the default, -2 one sent as RGB.
    static int index(const VTermColor& colour) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
        return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
    }
    int bg(int row, int column) const { return index(cell(row, column).bg); }

    // A row's characters, an empty cell as a blank.
    std::u32string text(int row) const {
        std::u32string out;
        for (int column = 1; column <= columns_; ++column) out += shown(row, column).codePoint;
        return out;
    }
    // A row in UTF-8, an empty cell as a blank.
    std::string row(int row) const {
        std::string out;
        for (int column = 1; column <= columns_; ++column) {
            std::string text = shown(row, column).text;
            out += text.empty() ? " " : text;
        }
        return out;
    }
    // Every row in UTF-8, for failure messages.
    std::string screenText() const {
        std::string out;
        for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
        return out;
    }
    // Every row with what is not ASCII as '#'.
    std::string allText() const {
        std::string out;
        for (int r = 1; r <= rows_; ++r) {
            for (char32_t ch : text(r)) out += ch < 0x80 ? static_cast<char>(ch) : '#';
            out += '\n';
        }
        return out;
    }
    // The UTF-8 text `text` stands at row, column (1-based); an empty cell is a blank.
    bool textAt(int row, int column, std::string_view text) const {
        int at = column;
        for (const std::string& ch : detail::characters(text)) {
            if (at > columns_) return false;
            std::string shownText = shown(row, at).text;
            if (!(shownText == ch || (shownText.empty() && ch == " "))) return false;
            ++at;
        }
        return true;
    }

    int cursorRow() const { return cursor().row + 1; }
    int cursorColumn() const { return cursor().col + 1; }
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }
    // The terminal would report mouse clicks to the program.
    bool mouseReporting() const { return mouse_ != 0; }
    int bells() const { return bells_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // What the terminal would write the next character in: its default colours and
    // no attribute (bold, italic, blink, reverse, underline).
    bool penIsPlain() const {
        VTermState* state = vterm_obtain_state(vt_);
        VTermValue value{};
        for (VTermAttr attr :
             {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
            vterm_state_get_penattr(state, attr, &value);
            if (value.boolean != 0) return false;
        }
        vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
        if (value.number != 0) return false;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
        if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
        return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
    }

private:
    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    static int onBell(void* user) {
        ++static_cast<Emulator*>(user)->bells_;
        return 1;
    }
    static int onProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
        if (prop == VTERM_PROP_MOUSE) self->mouse_ = value->number;
        return 1;
    }
    static void onOutput(const char* bytes, size_t length, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (self->answer_) self->answer_(std::string_view(bytes, length));
    }

    int rows_, columns_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::function<void(std::string_view)> answer_;
    std::string pending_;
    bool cursorVisible_ = true;
    int cursorShape_ = 0;
    int mouse_ = 0;
    int bells_ = 0;
};

}  // namespace testing_support
