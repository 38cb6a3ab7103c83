#include "platform/posix/terminfo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform::posix::terminfo {

namespace {

// The two compiled formats: numbers of 16 bits, or of 32 (ncurses 6's extended one).
constexpr int kMagic16 = 0432, kMagic32 = 01036;
// No entry is larger (ncurses writes at most 32768 bytes).
constexpr std::size_t kLargestEntry = 32768;
// Where the system keeps its entries, as Debian's curses looks for them.
constexpr std::array<const char*, 3> kSystemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                           "/usr/share/terminfo"};

int shortAt(std::string_view bytes, std::size_t at) {
    auto low = static_cast<unsigned char>(bytes[at]);
    auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

std::optional<std::string> readFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes(kLargestEntry + 1, '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    if (size == 0 || size > kLargestEntry) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

// Where the entry of `term` may be under `directory`: by its first letter, or by
// that letter in hexadecimal, as some systems keep it.
std::optional<std::string> entryIn(const std::string& directory, std::string_view term) {
    if (directory.empty()) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    auto first = static_cast<unsigned char>(term[0]);
    std::string hex{kHex[first >> 4], kHex[first & 15]};
    for (const std::string& letter : {std::string(1, term[0]), hex}) {
        if (auto entry = readFile(directory + "/" + letter + "/" + std::string(term))) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> entryOf(const char* term) {
    std::string_view name = term == nullptr ? "" : term;
    // A plain name only: a slash or a leading dot would reach outside the database.
    if (name.empty() || name.find('/') != std::string_view::npos || name.front() == '.') {
        return std::nullopt;
    }
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO")) directories.emplace_back(own);
    if (const char* home = std::getenv("HOME"))
        directories.push_back(std::string(home) + "/.terminfo");
    bool systemListed = false;
    if (const char* list = std::getenv("TERMINFO_DIRS")) {
        std::string_view dirs = list;
        for (std::size_t at = 0; at <= dirs.size();) {
            std::size_t end = std::min(dirs.find(':', at), dirs.size());
            std::string_view dir = dirs.substr(at, end - at);
            // An empty element stands for the system's own directories.
            if (dir.empty()) {
                systemListed = true;
                directories.insert(directories.end(), kSystemDirectories.begin(),
                                   kSystemDirectories.end());
            } else {
                directories.emplace_back(dir);
            }
            at = end + 1;
        }
    }
    if (!systemListed) {
        directories.insert(directories.end(), kSystemDirectories.begin(), kSystemDirectories.end());
    }
    for (const std::string& directory : directories) {
        if (auto entry = entryIn(directory, name)) return entry;
    }
    return std::nullopt;
}

std::optional<std::string> stringOf(std::string_view entry, int index) {
    if (entry.size() < 12 || index < 0) return std::nullopt;
    int magic = shortAt(entry, 0);
    if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
    int names = shortAt(entry, 2), booleans = shortAt(entry, 4), numbers = shortAt(entry, 6);
    int strings = shortAt(entry, 8), table = shortAt(entry, 10);
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return std::nullopt;
    if (index >= strings) return std::nullopt;
    std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    at += at % 2;  // numbers start on an even byte
    at += static_cast<std::size_t>(numbers) * (magic == kMagic32 ? 4 : 2);
    std::size_t offsets = at;
    std::size_t tableStart = offsets + 2 * static_cast<std::size_t>(strings);
    if (tableStart + static_cast<std::size_t>(table) > entry.size()) return std::nullopt;
    int offset = shortAt(entry, offsets + 2 * static_cast<std::size_t>(index));
    if (offset < 0 || offset >= table) return std::nullopt;  // absent or cancelled
    std::string_view rest = entry.substr(tableStart + static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(table - offset));
    std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < end; ++i) {
        // Padding is a delay for slow terminals, never sent: $< up to >.
        if (rest[i] == '$' && i + 1 < end && rest[i + 1] == '<') {
            std::size_t close = rest.find('>', i);
            if (close != std::string_view::npos && close < end) {
                i = close;
                continue;
            }
        }
        value += rest[i];
    }
    return value;
}

KeypadModes keypadModesOf(const char* term) {
    std::optional<std::string> entry = entryOf(term);
    if (!entry) return {};
    std::optional<std::string> transmit = stringOf(*entry, kKeypadXmit);
    std::optional<std::string> local = stringOf(*entry, kKeypadLocal);
    // Turned on only where it can be turned off again.
    if (!transmit || !local || transmit->empty() || local->empty()) return {};
    return {*transmit, *local};
}

}  // namespace platform::posix::terminfo
