#include "platform/posix/renderer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/cp437.hpp"
#include "platform/posix/palette.hpp"
#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {

// DECSCUSR styles: the PC cursor blinks, as an underline or, in insert mode, a block.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

// CSI with one optional number (left out when it is the default 1) and a final byte.
std::string csi(int count, char final) {
    std::string s = "\033[";
    if (count != 1) appendNumber(s, count);
    s += final;
    return s;
}

// Absolute position, 0-based in, shortest spelling out.
std::string cup(int row, int column) {
    std::string s = "\033[";
    if (row > 0) appendNumber(s, row + 1);
    if (column > 0) {
        s += ';';
        appendNumber(s, column + 1);
    }
    s += 'H';
    return s;
}

void appendSgrParam(std::string& params, int value) {
    if (!params.empty()) params += ';';
    appendNumber(params, value);
}

}  // namespace

Layout layoutFor(TerminalSize size) {
    Layout layout;
    if (size.columns < kSmallestTerminal.columns || size.rows < kSmallestTerminal.rows) {
        layout.fits = false;
        return layout;
    }
    layout.rows = std::min(size.rows, console::kRows);
    layout.top = (size.rows - layout.rows) / 2;
    layout.left = (size.columns - console::kColumns) / 2;
    return layout;
}

std::vector<std::string> tooSmallNotice(TerminalSize size) {
    // '~' binds a number to its unit, so no line ends between them.
    std::string text = "This tutorial needs a terminal of at least ";
    appendNumber(text, kSmallestTerminal.columns);
    text += "~columns and ";
    appendNumber(text, kSmallestTerminal.rows);
    text += "~rows. This one has ";
    appendNumber(text, size.columns);
    text += "~columns and ";
    appendNumber(text, size.rows);
    text += "~rows: please make it larger.";

    // Word-wrapped, since autowrap is off and a long line would be cut.
    std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&lines, &line] {
        std::replace(line.begin(), line.end(), '~', ' ');
        lines.push_back(line);
        line.clear();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {  // a word wider than the terminal is split
            if (!line.empty()) flush();
            line = word.substr(0, width);
            flush();
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) flush();
    return lines;
}

ColourDepth colourDepthOf(const char* colorterm) {
    if (colorterm == nullptr) return ColourDepth::Ansi16;
    std::string_view value = colorterm;
    return value == "truecolor" || value == "24bit" ? ColourDepth::TrueColour : ColourDepth::Ansi16;
}

CursorDialect cursorDialectOf(const char* term) {
    std::string_view name = term == nullptr ? "" : term;
    return name.starts_with("linux") ? CursorDialect::LinuxConsole : CursorDialect::Decscusr;
}

std::string_view cursorResetSequence(CursorDialect dialect) {
    return dialect == CursorDialect::LinuxConsole ? "\033[?0c" : "\033[0 q";
}

Renderer::Renderer(Charset charset, Sink sink, TerminalSize size, ColourDepth depth,
                   CursorDialect cursorDialect)
    : charset_(charset), depth_(depth), cursorDialect_(cursorDialect), sink_(std::move(sink)) {
    resize(size);
}

void Renderer::resize(TerminalSize size) {
    size_ = size;
    front_.assign(static_cast<std::size_t>(std::max(size.rows, 0) * std::max(size.columns, 0)),
                  TermCell{});
    row_ = column_ = -1;
    noticeShown_ = false;
}

void Renderer::invalidate() {
    resize(size_);
    penKnown_ = false;
    cursorShown_ = Known::Unknown;
    cursorStyle_ = -1;
}

Renderer::TermCell Renderer::wanted(const console::Screen& screen, const Layout& layout, int row,
                                    int column) const {
    int screenRow = row - layout.top;
    int screenColumn = column - layout.left;
    if (screenRow < 0 || screenRow >= layout.rows || screenColumn < 0 ||
        screenColumn >= console::kColumns) {
        return TermCell{' ', Pen{7, static_cast<std::uint8_t>(screen.colours().border & 15), false},
                        true};
    }
    const console::Cell& cell = screen.cellAt(screenRow + 1, screenColumn + 1);
    return TermCell{cell.ch,
                    Pen{static_cast<std::uint8_t>(cell.fg & 15),
                        static_cast<std::uint8_t>(cell.bg & 7), cell.blink},
                    true};
}

std::size_t Renderer::charBytes(char ch) const {
    if (charset_ == Charset::Ascii) return 1;
    return console::utf8Of(ch).size();
}

void Renderer::putChar(char ch) {
    unsigned char byte = static_cast<unsigned char>(ch);
    if (charset_ == Charset::Ascii) {
        out_ += console::kCp437ToAscii[byte];
    } else {
        out_ += console::utf8Of(ch);
    }
    // Autowrap is off, so the last column holds the cursor; some terminals disagree
    // about where it then stands, so it counts as unknown.
    column_ = column_ + 1 < size_.columns ? column_ + 1 : -1;
}

void Renderer::setPen(Pen pen) {
    if (penKnown_ && pen == pen_) return;
    const SgrColour& fg = kPalette[pen.fg & 15];
    const SgrColour& bg = kPalette[pen.bg & 15];
    auto appendColour = [this](std::string& params, const SgrColour& colour, bool foreground) {
        if (depth_ == ColourDepth::Ansi16) {
            appendSgrParam(params, foreground ? colour.foreground : colour.background);
            return;
        }
        appendSgrParam(params, foreground ? 38 : 48);
        appendSgrParam(params, 2);
        appendSgrParam(params, static_cast<int>(colour.rgb >> 16));
        appendSgrParam(params, static_cast<int>((colour.rgb >> 8) & 0xFF));
        appendSgrParam(params, static_cast<int>(colour.rgb & 0xFF));
    };

    // From scratch: a reset first, since another program may have left bold,
    // underline or reverse on.
    std::string full = "0";
    if (pen.blink) appendSgrParam(full, kSgrBlink);
    appendColour(full, fg, true);
    appendColour(full, bg, false);

    std::string change;
    if (penKnown_) {
        if (pen.blink != pen_.blink) appendSgrParam(change, pen.blink ? kSgrBlink : kSgrBlinkOff);
        if (pen.fg != pen_.fg) appendColour(change, fg, true);
        if (pen.bg != pen_.bg) appendColour(change, bg, false);
    }
    out_ += "\033[";
    out_ += (penKnown_ && change.size() <= full.size()) ? change : full;
    out_ += 'm';
    pen_ = pen;
    penKnown_ = true;
}

void Renderer::moveTo(int row, int column) {
    if (row == row_ && column == column_) return;

    std::string best = cup(row, column);
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (row == row_) {
        consider(column == 0 ? std::string("\r") : csi(column + 1, 'G'));
        if (column_ >= 0) {
            int ahead = column - column_;
            if (ahead > 0) consider(csi(ahead, 'C'));
            if (ahead == -1) consider("\b");
            if (ahead < -1) consider(csi(-ahead, 'D'));
        }
    } else if (row_ >= 0) {
        // A line feed never scrolls here: the row below exists. Output processing
        // is off, so it keeps the column.
        if (column == 0 && row == row_ + 1) consider("\r\n");
        if (column == column_) {
            consider(row == row_ + 1 ? std::string("\n")
                                     : csi(std::abs(row - row_), row > row_ ? 'B' : 'A'));
            consider(csi(row + 1, 'd'));
        }
    }

    // Rewriting a few unchanged cells in the current colours can beat any move.
    if (row == row_ && column_ >= 0 && column > column_ && penKnown_) {
        std::size_t base = static_cast<std::size_t>(row * size_.columns);
        std::size_t bytes = 0;
        bool fits = true;
        for (int c = column_; c < column && fits; ++c) {
            const TermCell& cell = front_[base + static_cast<std::size_t>(c)];
            fits = cell.known && cell.pen == pen_;
            bytes += charBytes(cell.ch);
            fits = fits && bytes < best.size();
        }
        if (fits) {
            for (int c = column_; c < column;)
                putChar(front_[base + static_cast<std::size_t>(c++)].ch);
            row_ = row;
            column_ = column;
            return;
        }
    }
    out_ += best;
    row_ = row;
    column_ = column;
}

void Renderer::drawNotice() {
    out_ += "\033[0m\033[2J";
    penKnown_ = false;
    std::vector<std::string> lines = tooSmallNotice(size_);
    int row = 0;
    for (const std::string& line : lines) {
        if (row >= size_.rows) break;
        out_ += cup(row, 0);
        out_ += line;
        ++row;
    }
    row_ = column_ = -1;
    leaveRow_ = row + 1;
    noticeShown_ = true;
}

void Renderer::placeCursor(const console::Screen& screen, const Layout& layout) {
    int row = std::clamp(screen.cursorRow(), 1, layout.rows) - 1 + layout.top;
    int column = std::clamp(screen.cursorColumn(), 1, console::kColumns) - 1 + layout.left;
    if (!screen.cursorVisible()) {
        if (cursorShown_ != Known::No) out_ += "\033[?25l";
        cursorShown_ = Known::No;
        return;
    }
    moveTo(row, column);
    int style = screen.cursorShape() == console::CursorShape::Block ? kBlockStyle : kUnderlineStyle;
    if (style != cursorStyle_) {
        if (cursorDialect_ == CursorDialect::LinuxConsole) {
            // The console's cursor sizes: 2 an underline, 4 the lower half, as the PC
            // shows its insert cursor.
            out_ += style == kBlockStyle ? "\033[?4c" : "\033[?2c";
        } else {
            out_ += "\033[";
            appendNumber(out_, style);
            out_ += " q";
        }
        cursorStyle_ = style;
    }
    if (cursorShown_ != Known::Yes) out_ += "\033[?25h";
    cursorShown_ = Known::Yes;
}

// The screen row (1-based) on which the shell may go on without writing over
// anything the program leaves standing: below the last row that shows a
// character, and at the model's cursor or lower (the exit screen leaves its
// cursor a row further down). Blank cells that only show a colour do not count.
int Renderer::rowBelowText(const console::Screen& screen, const Layout& layout) {
    int below = 1;
    for (int row = layout.rows; row >= 1 && below == 1; --row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            char ch = screen.cellAt(row, column).ch;
            if (ch != ' ' && ch != '\0' && ch != '\xFF') {
                below = row + 1;
                break;
            }
        }
    }
    return std::max(below, std::clamp(screen.cursorRow(), 1, layout.rows));
}

std::size_t Renderer::present(const console::Screen& screen) {
    out_.clear();
    Layout layout = layoutFor(size_);
    if (!layout.fits) {
        if (!noticeShown_) {
            drawNotice();
            if (cursorShown_ != Known::No) out_ += "\033[?25l";
            cursorShown_ = Known::No;
        }
    } else {
        bool drawing = false;
        for (int row = 0; row < size_.rows; ++row) {
            for (int column = 0; column < size_.columns; ++column) {
                TermCell want = wanted(screen, layout, row, column);
                TermCell& shown = front_[static_cast<std::size_t>(row * size_.columns + column)];
                if (shown == want) continue;
                if (!drawing) {
                    // Plain output between frames (a report on standard output,
                    // the same terminal) may have moved the cursor: the first move
                    // of a frame is absolute.
                    row_ = column_ = -1;
                    drawing = true;
                }
                moveTo(row, column);
                setPen(want.pen);
                putChar(want.ch);
                shown = want;
            }
        }
        // The cursor is hidden while cells change under it, so it never flickers
        // across the screen.
        if (!out_.empty() && cursorShown_ != Known::No) {
            out_.insert(0, "\033[?25l");
            cursorShown_ = Known::No;
        }
        placeCursor(screen, layout);
        leaveRow_ = layout.top + rowBelowText(screen, layout);
    }
    if (!out_.empty()) sink_(out_);
    return out_.size();
}

Renderer::Sink writeTo(int fd) {
    return [fd](std::string_view bytes) { writeAll(fd, bytes.data(), bytes.size()); };
}

}  // namespace platform::posix
