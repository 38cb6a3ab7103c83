/*
 * Finds the compiled entry of a terminal type on disk and picks single numbers and strings out of
 * its bytes. directories() gives the search list, entryOf() returns the first file on it that can
 * be read, and numberOf() and stringOf() decode those bytes. Both work out the section offsets
 * afresh through layoutOf() on each call, so nothing is kept between calls. A missing file, a
 * malformed header and an absent capability all come out as an empty optional.
 */
#include "platform/posix/terminfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace platform::posix::terminfo {

namespace {

// The two compiled formats: numbers of 16 bits, or of 32 (the extended one).
constexpr int kMagic16 = 0432, kMagic32 = 01036;
// No entry is larger (the compiler writes at most 32768 bytes).
constexpr off_t kLargestEntry = 32768;
// Where the system keeps its entries, as Debian's curses looks for them.
constexpr std::array<std::string_view, 3> kSystemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                                "/usr/share/terminfo"};
// Six 16-bit fields: the magic, the size of the names, the counts of booleans, numbers and
// strings, and the size of the string table.
constexpr std::size_t kHeader = 12;

bool named(const char* value) {
    return value != nullptr && *value != '\0';
}

// Low byte first whatever the host's order, and signed: the bytes FF FF give -1. The caller makes
// sure that at + 1 lies inside `bytes`.
int shortAt(std::string_view bytes, std::size_t at) {
    auto low = static_cast<unsigned char>(bytes[at]);
    auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// A regular file's bytes, read whole; nothing for a file of another kind or size.
std::optional<std::string> readEntry(const std::string& path) {
    // What kind of file this is shows only after opening, so O_NONBLOCK keeps a FIFO from blocking
    // the open, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat about {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0 &&
        about.st_size <= kLargestEntry) {
        std::string read(static_cast<std::size_t>(about.st_size), '\0');
        std::size_t size = 0;
        while (size < read.size()) {
            ssize_t got = ::read(fd, read.data() + size, read.size() - size);
            if (got < 0 && errno == EINTR) continue;
            // An error or an early end leaves a shorter string, not nullopt; the decoders' range
            // checks deal with the missing tail.
            if (got <= 0) break;
            size += static_cast<std::size_t>(got);
        }
        read.resize(size);
        bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

// Where the sections of a compiled entry begin, once its header is found sound.
struct Layout {
    std::size_t numberWidth = 2;
    int numbers = 0, strings = 0, table = 0;
    std::size_t numbersAt = 0, offsetsAt = 0, tableAt = 0;
};

// Checks the header only. The offsets may point past the end of a truncated entry, so callers
// compare them with entry.size() before they read.
std::optional<Layout> layoutOf(std::string_view entry) {
    if (entry.size() < kHeader) return std::nullopt;
    int magic = shortAt(entry, 0);
    if (magic != kMagic16 && magic != kMagic32) return std::nullopt;
    int names = shortAt(entry, 2), booleans = shortAt(entry, 4);
    Layout layout;
    layout.numbers = shortAt(entry, 6);
    layout.strings = shortAt(entry, 8);
    layout.table = shortAt(entry, 10);
    // A negative size would turn huge in the casts to size_t below and wrap the offsets.
    if (names < 0 || booleans < 0 || layout.numbers < 0 || layout.strings < 0 || layout.table < 0)
        return std::nullopt;
    layout.numberWidth = magic == kMagic32 ? 4 : 2;
    std::size_t at = kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
    // With 15 bytes of names and 38 booleans, 12 + 15 + 38 = 65 becomes 66; ten 16-bit numbers
    // then put the string offsets at 86.
    at += at % 2;  // the numbers start on an even byte
    layout.numbersAt = at;
    layout.offsetsAt = at + static_cast<std::size_t>(layout.numbers) * layout.numberWidth;
    // String offsets stay two bytes wide in both formats; only the numbers widen.
    layout.tableAt = layout.offsetsAt + 2 * static_cast<std::size_t>(layout.strings);
    return layout;
}

}  // namespace

std::vector<std::string> directories(const char* terminfo, const char* home,
                                     const char* terminfoDirs) {
    std::vector<std::string> out;
    if (named(terminfo)) out.emplace_back(terminfo);
    if (named(home)) out.push_back(std::string(home) + "/.terminfo");
    // "/a::/b" gives /a, the system's three, then /b. A list without an empty part leaves the
    // system directories out altogether.
    if (named(terminfoDirs)) {
        std::string_view list = terminfoDirs;
        for (;;) {
            std::size_t colon = list.find(':');
            std::string_view one = list.substr(0, colon);
            if (one.empty()) {
                out.insert(out.end(), kSystemDirectories.begin(), kSystemDirectories.end());
            } else {
                out.emplace_back(one);
            }
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    } else {
        out.insert(out.end(), kSystemDirectories.begin(), kSystemDirectories.end());
    }
    return out;
}

std::vector<std::string> directoriesOfEnvironment() {
    return directories(std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"));
}

std::optional<std::string> entryOf(const char* term, const std::vector<std::string>& directories) {
    std::string_view name = term == nullptr ? "" : term;
    // A plain name only: a slash or a leading dot would reach outside the database.
    if (name.empty() || name.find('/') != std::string_view::npos || name.front() == '.') {
        return std::nullopt;
    }
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    // Unsigned, so that a byte above 127 still gives two digits within the table. "xterm" is tried
    // as x/xterm, then as 78/xterm.
    auto first = static_cast<unsigned char>(name[0]);
    const char hex[2] = {kHexDigits[first >> 4], kHexDigits[first & 15]};
    for (const std::string& directory : directories) {
        // An empty name would make the path start at the root directory.
        if (directory.empty()) continue;
        // Entries sit under their first letter, or on some systems its hex code.
        for (std::string_view sub : {name.substr(0, 1), std::string_view(hex, 2)}) {
            std::string path = directory;
            path.append("/").append(sub).append("/").append(name);
            if (std::optional<std::string> entry = readEntry(path)) return entry;
        }
    }
    return std::nullopt;
}

std::optional<int> numberOf(std::string_view entry, int index) {
    std::optional<Layout> layout = layoutOf(entry);
    if (!layout || index < 0 || index >= layout->numbers) return std::nullopt;
    std::size_t at = layout->numbersAt + static_cast<std::size_t>(index) * layout->numberWidth;
    if (at + layout->numberWidth > entry.size()) return std::nullopt;
    // The mask undoes the sign extension, so the two halves join cleanly: 0x0000 and 0x0100 make
    // 16777216.
    long value = shortAt(entry, at) & 0xFFFF;
    if (layout->numberWidth == 4) value |= static_cast<long>(shortAt(entry, at + 2) & 0xFFFF) << 16;
    // Negative: absent or cancelled (-1, -2, as 16 or 32 bits).
    bool negative = layout->numberWidth == 2 ? value >= 0x8000 : value >= 0x80000000L;
    if (negative) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::string> stringOf(std::string_view entry, int index) {
    std::optional<Layout> layout = layoutOf(entry);
    if (!layout || index < 0 || index >= layout->strings) return std::nullopt;
    // Once the whole table is known to fit, the offsets before it do too, so the read below stays
    // inside the entry.
    if (layout->tableAt + static_cast<std::size_t>(layout->table) > entry.size()) {
        return std::nullopt;
    }
    int offset = shortAt(entry, layout->offsetsAt + 2 * static_cast<std::size_t>(index));
    if (offset < 0 || offset >= layout->table) return std::nullopt;  // absent or cancelled
    // Cut at the table's end, so a string without its terminator is refused and not read on into
    // what follows.
    std::string_view rest = entry.substr(layout->tableAt + static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(layout->table - offset));
    std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < end; ++i) {
        // Padding is a delay for slow terminals, never sent: $< up to >.
        if (rest[i] == '$' && i + 1 < end && rest[i + 1] == '<') {
            std::size_t close = rest.find('>', i);
            // The '>' must belong to this string: "ab$<5>c" gives "abc", while an unclosed "$<" is
            // kept as text. The loop's own step then passes the '>'.
            if (close != std::string_view::npos && close < end) {
                i = close;
                continue;
            }
        }
        value += rest[i];
    }
    return value;
}

// A string of nothing but padding comes back empty from stringOf() and counts as missing here.
KeypadModes keypadModesOf(std::string_view entry) {
    std::optional<std::string> transmit = stringOf(entry, kKeypadXmit);
    std::optional<std::string> local = stringOf(entry, kKeypadLocal);
    // Turned on only where it can be turned off again.
    if (!transmit || !local || transmit->empty() || local->empty()) return {};
    return {*transmit, *local};
}

}  // namespace platform::posix::terminfo
