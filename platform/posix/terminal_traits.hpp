// What the renderer may rely on in the terminal, and how the environment tells it:
// TERM, COLORTERM, STY and TMUX.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::posix {

enum class Charset : std::uint8_t { Utf8, Ascii };
// The sixteen ANSI colours, or the exact VGA colours as 24-bit RGB.
enum class ColourDepth : std::uint8_t { Ansi16, TrueColour };

// How the cursor's shape is set: DECSCUSR, as xterm and its kin take it, or the
// Linux console's own sequence (which takes no DECSCUSR, and shows its last byte).
enum class CursorDialect : std::uint8_t { Decscusr, LinuxConsole };

// Which glyphs the terminal repeats on REP (CSI n b), as a probe at start found:
// some repeat only ASCII, and some ignore REP.
enum class Repeats : std::uint8_t { None, Ascii, All };

struct TerminalTraits {
    Charset charset = Charset::Utf8;
    ColourDepth depth = ColourDepth::Ansi16;
    CursorDialect cursorDialect = CursorDialect::Decscusr;
    // ED, EL and ECH fill with the current background colour.
    bool erasesInColour = true;
    Repeats repeats = Repeats::None;
};

// What COLORTERM says of the terminal ("truecolor" or "24bit": 24-bit colour).
ColourDepth colourDepthOf(const char* colorterm);

CursorDialect cursorDialectOf(const char* term);
// The sequence that gives the cursor back the terminal's own shape.
std::string_view cursorResetSequence(CursorDialect dialect);

// False under GNU screen (STY set, or TERM screen* outside tmux), which erases to
// its own default background whatever colour is set.
bool erasesInColourFor(const char* term, const char* sty, const char* tmux);

}  // namespace platform::posix
