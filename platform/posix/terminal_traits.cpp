/*
 * Turns environment strings and a terminfo colour count into renderer settings. Each function
 * depends on its arguments alone, and a null string counts as an empty one.
 */
#include "platform/posix/terminal_traits.hpp"

namespace platform::posix {

namespace {

bool named(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

ColourDepth colourDepthOf(const char* term, const char* colorterm,
                          std::optional<int> terminfoColours) {
    std::string_view announced = colorterm == nullptr ? "" : colorterm;
    if (announced == "truecolor" || announced == "24bit") return ColourDepth::TrueColour;
    std::string_view type = term == nullptr ? "" : term;
    // A missing entry counts as 0 colours, so TERM still decides: xterm-256color gets the palette
    // even where its entry is absent or says 8.
    if (terminfoColours.value_or(0) >= 256 || type.ends_with("-256color")) {
        return ColourDepth::Palette256;
    }
    return ColourDepth::Ansi16;
}

CursorDialect cursorDialectOf(const char* term) {
    std::string_view name = term == nullptr ? "" : term;
    return name.starts_with("linux") ? CursorDialect::LinuxConsole : CursorDialect::Decscusr;
}

std::string_view cursorResetSequence(CursorDialect dialect) {
    return dialect == CursorDialect::LinuxConsole ? "\033[?0c" : "\033[0 q";
}

bool erasesInColourFor(const char* term, const char* sty, const char* tmux) {
    // STY is tested first, so a non-empty one gives false even when TMUX is set too.
    if (named(sty)) return false;
    std::string_view name = term == nullptr ? "" : term;
    return !(name.starts_with("screen") && !named(tmux));
}

}  // namespace platform::posix
