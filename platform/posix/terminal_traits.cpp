#include "platform/posix/terminal_traits.hpp"

namespace platform::posix {

namespace {

bool named(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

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

bool erasesInColourFor(const char* term, const char* sty, const char* tmux) {
    if (named(sty)) return false;
    std::string_view name = term == nullptr ? "" : term;
    return !(name.starts_with("screen") && !named(tmux));
}

}  // namespace platform::posix
