#include "platform/posix/terminal_traits.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform::posix {

namespace {

// Where Debian's and most systems' terminfo entries live.
constexpr std::array<std::string_view, 3> kSystemTerminfo = {"/etc/terminfo", "/lib/terminfo",
                                                             "/usr/share/terminfo"};
// The header, the names (at most 512 bytes), the booleans and the numbers up to
// max_colors all lie within the first this many bytes of any entry.
constexpr std::size_t kEntryPrefix = 1024;
// The header's magic numbers: numbers of 16 bits, or of 32 bits.
constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;
// max_colors among the numeric capabilities.
constexpr std::size_t kMaxColoursIndex = 13;

bool named(const char* value) {
    return value != nullptr && *value != '\0';
}

// The first bytes of the file at `path`, as many as `prefix` holds; nullopt where
// it cannot be opened.
std::optional<std::string_view> readPrefix(const std::string& path,
                                           std::array<char, kEntryPrefix>& prefix) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::size_t size = 0;
    while (size < prefix.size()) {
        ssize_t got = ::read(fd, prefix.data() + size, prefix.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return std::string_view(prefix.data(), size);
}

}  // namespace

ColourDepth colourDepthOf(const char* term, const char* colorterm,
                          std::optional<int> terminfoColours) {
    std::string_view announced = colorterm == nullptr ? "" : colorterm;
    if (announced == "truecolor" || announced == "24bit") return ColourDepth::TrueColour;
    std::string_view type = term == nullptr ? "" : term;
    if (terminfoColours.value_or(0) >= 256 || type.ends_with("-256color")) {
        return ColourDepth::Palette256;
    }
    return ColourDepth::Ansi16;
}

std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs) {
    std::vector<std::string> directories;
    if (named(terminfo)) directories.emplace_back(terminfo);
    if (named(home)) directories.push_back(std::string(home) + "/.terminfo");
    if (named(terminfoDirs)) {
        std::string_view list = terminfoDirs;
        for (;;) {
            std::size_t colon = list.find(':');
            std::string_view one = list.substr(0, colon);
            if (one.empty()) {
                directories.insert(directories.end(), kSystemTerminfo.begin(),
                                   kSystemTerminfo.end());
            } else {
                directories.emplace_back(one);
            }
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    } else {
        directories.insert(directories.end(), kSystemTerminfo.begin(), kSystemTerminfo.end());
    }
    return directories;
}

std::optional<int> terminfoColours(const char* term, const std::vector<std::string>& directories) {
    std::string_view name = term == nullptr ? "" : term;
    // A name that could reach outside the directories is no terminal's.
    if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with(".")) {
        return std::nullopt;
    }
    // Not by printf, whose code would be paged in for this alone.
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    auto first = static_cast<unsigned char>(name[0]);
    const char hex[2] = {kHexDigits[first >> 4], kHexDigits[first & 15]};
    for (const std::string& directory : directories) {
        // Entries sit under their first letter, or on some systems its hex code.
        for (std::string_view sub : {name.substr(0, 1), std::string_view(hex, 2)}) {
            std::string path = directory;
            path.append("/").append(sub).append("/").append(name);
            std::array<char, kEntryPrefix> prefix;
            if (std::optional<std::string_view> entry = readPrefix(path, prefix)) {
                return coloursOfTerminfoEntry(*entry);
            }
        }
    }
    return std::nullopt;
}

std::optional<int> coloursOfTerminfoEntry(std::string_view entry) {
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(entry[at]); };
    auto shortAt = [&](std::size_t at) {
        return static_cast<int>(byteAt(at) | byteAt(at + 1) << 8);
    };
    constexpr std::size_t kHeader = 12;
    if (entry.size() < kHeader) return std::nullopt;
    int magic = shortAt(0);
    if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
    std::size_t width = magic == kWideMagic ? 4 : 2;
    auto names = static_cast<std::size_t>(shortAt(2));
    auto booleans = static_cast<std::size_t>(shortAt(4));
    auto numbers = static_cast<std::size_t>(shortAt(6));
    if (numbers <= kMaxColoursIndex) return std::nullopt;
    // The numbers start on an even byte.
    std::size_t at = kHeader + names + booleans;
    at += at % 2;
    at += kMaxColoursIndex * width;
    if (at + width > entry.size()) return std::nullopt;
    long value = shortAt(at);
    if (width == 4) value |= static_cast<long>(shortAt(at + 2)) << 16;
    // Negative: absent or cancelled (-1, -2, as 16 or 32 bits).
    bool negative = width == 2 ? value >= 0x8000 : value >= 0x80000000L;
    if (negative) return std::nullopt;
    return static_cast<int>(value);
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
