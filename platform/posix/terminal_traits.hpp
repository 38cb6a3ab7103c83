// What the renderer may rely on in the terminal, and how the environment tells it:
// TERM, COLORTERM, STY and TMUX, and the colours of the terminfo entry (terminfo.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::posix {

enum class Charset : std::uint8_t { Utf8, Ascii };
// The sixteen ANSI colours; the entries of the 256-colour palette nearest the VGA
// colours; or the VGA colours exactly, as 24-bit RGB.
enum class ColourDepth : std::uint8_t { Ansi16, Palette256, TrueColour };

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

// COLORTERM "truecolor" or "24bit": 24-bit colour. Else 256 colours where the
// terminfo entry says so (`terminfoColours`, nullopt where no entry was found) or
// TERM ends in "-256color" (ssh passes TERM on but not COLORTERM, and xterm takes
// COLORTERM away from what it starts). Else the sixteen.
ColourDepth colourDepthOf(const char* term, const char* colorterm,
                          std::optional<int> terminfoColours);

CursorDialect cursorDialectOf(const char* term);
// The sequence that gives the cursor back the terminal's own shape.
std::string_view cursorResetSequence(CursorDialect dialect);

// False under GNU screen (STY set, or TERM screen* outside tmux), which erases to
// its own default background whatever colour is set.
bool erasesInColourFor(const char* term, const char* sty, const char* tmux);

}  // namespace platform::posix
