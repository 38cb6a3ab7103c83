// What the renderer may rely on in the terminal, and how the environment tells it:
// TERM, COLORTERM, STY and TMUX, and the compiled terminfo entry for the colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The directories a compiled terminfo entry is looked for in, in order: $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS (an empty one: the system's), the system's.
std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs);
// The colours (max_colors) of the entry for `term` in the first of `directories`
// that holds one; nullopt where none does, or the entry is unreadable or names none.
std::optional<int> terminfoColours(const char* term, const std::vector<std::string>& directories);
// The colours of a compiled entry's bytes (the legacy and the 32-bit format).
std::optional<int> coloursOfTerminfoEntry(std::string_view entry);

CursorDialect cursorDialectOf(const char* term);
// The sequence that gives the cursor back the terminal's own shape.
std::string_view cursorResetSequence(CursorDialect dialect);

// False under GNU screen (STY set, or TERM screen* outside tmux), which erases to
// its own default background whatever colour is set.
bool erasesInColourFor(const char* term, const char* sty, const char* tmux);

}  // namespace platform::posix
