// Turns the screen model into terminal output: the difference between the model
// and what the terminal shows, in as few bytes as the terminal allows, as one
// buffer handed to a sink (the tty, or a pipe or a string in tests). The parts it
// is made of are in render/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "platform/posix/render/cells.hpp"
#include "platform/posix/render/layout.hpp"
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix {

class Renderer {
public:
    // Receives each frame's bytes, all in one call.
    using Sink = std::function<void(std::string_view)>;

    Renderer(TerminalTraits traits, Sink sink, TerminalSize size = {});

    // Brings the terminal in line with `screen` and returns the bytes sent; an
    // unchanged model sends nothing. Everything goes to the sink in one call.
    std::size_t present(const console::Screen& screen);

    // The terminal has a new size: the next present paints every cell.
    void resize(TerminalSize size);
    // What the terminal shows is unknown (another program had it): the next present
    // paints every cell and sends the cursor state again.
    void invalidate();
    // The cursor is hidden now (the start sequence hid it).
    void noteCursorHidden() { cursorShown_ = Known::No; }
    // Where the cursor stands is not known any more (other output moved it).
    void forgetCursorPosition() { shown_.cursor = {}; }
    // Where the cursor stands now (0-based; a column of -1: somewhere on the row),
    // as a probe found out, or the start sequence left it.
    void noteCursorAt(int row, int column) {
        shown_.cursor = {row, column < 0 ? std::nullopt : std::optional<int>(column)};
    }
    bool cursorKnownAt(int row, int column) const {
        return shown_.cursor == render::CursorPlace{row, column};
    }
    // What a probe found out about repeating.
    void setRepeats(Repeats repeats) { traits_.repeats = repeats; }
    // The glyphs to draw from now on: ASCII stand-ins where a probe found the block
    // drawn two columns wide. What is shown already is not redrawn by itself.
    void setCharset(Charset charset) { traits_.charset = charset; }

    // The size as drawn: the terminal's, bounded.
    TerminalSize size() const { return size_; }
    const TerminalTraits& traits() const { return traits_; }
    // Where the shell goes on when the program ends: the 1-based terminal row below
    // all the text shown (the screen's, or the notice's), and not above the row of
    // the model's cursor; column 1. One past the terminal's last row when the text
    // reaches down to it. Already the new frame's when the sink is handed it.
    int leaveRow() const { return leaveRow_; }

private:
    enum class Known : std::uint8_t { Unknown, No, Yes };

    void drawNotice();
    void hideCursor();
    void placeCursor(const console::Screen& screen, const Layout& layout);

    TerminalTraits traits_;
    Sink sink_;
    TerminalSize size_;
    render::Shown shown_;
    render::Wanted wanted_;
    std::string out_;
    Known cursorShown_ = Known::Unknown;
    std::optional<int> cursorStyle_;  // the last shape sent, where it is known
    bool noticeShown_ = false;
    int leaveRow_ = 1;
};

// A sink that writes to a descriptor (a pipe, say), every byte however short the
// writes come.
Renderer::Sink writeTo(int fd);

}  // namespace platform::posix
