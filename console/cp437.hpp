// Code page 437: the 8-bit character set of the PC text screen.
//
// Sources keep their frames and letters readable as UTF-8; `_cp437` turns such a
// literal into code page 437 bytes while compiling, and refuses any character the
// code page lacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// Unicode code point of each code page 437 byte, as the PC font draws it.
inline constexpr std::array<char16_t, 256> kCp437ToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Each code page 437 character as the UTF-8 of its glyph; all lie in the Basic
// Multilingual Plane, so three bytes at most.
struct Utf8Char {
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

inline constexpr std::array<Utf8Char, 256> kCp437ToUtf8 = [] {
    std::array<Utf8Char, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        unsigned cp = kCp437ToUnicode[byte];
        Utf8Char& out = table[byte];
        if (cp < 0x80) {
            out.bytes[0] = static_cast<char>(cp);
            out.size = 1;
        } else if (cp < 0x800) {
            out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            out.size = 2;
        } else {
            out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            out.size = 3;
        }
    }
    return table;
}();

constexpr std::string_view utf8Of(char cp437) {
    return kCp437ToUtf8[static_cast<unsigned char>(cp437)].view();
}

// Plain ASCII stand-ins for terminals whose locale cannot show the PC characters.
inline constexpr std::string_view kCp437ToAscii =
    " ??????????????????????????????? !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>.:#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####aBGpSsutFTOd8pen=+><()/~o..vn2# ";
static_assert(kCp437ToAscii.size() == 256);

// The code page 437 byte for a code point, or -1 when the code page has none.
constexpr int cp437FromUnicode(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
    for (int byte = 128; byte < 256; ++byte) {
        if (kCp437ToUnicode[byte] == codePoint) return byte;
    }
    return -1;
}

namespace detail {

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
    static constexpr std::size_t kBytes = N - 1;
};

// Reached only while compiling a literal that has no code page 437 form; being
// non-constexpr, it turns that into a compile error.
void characterMissingFromCodePage437();

constexpr unsigned byteAt(const char* bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// Decodes one UTF-8 sequence at `i`, advancing `i` past it.
constexpr char32_t decodeUtf8(const char* bytes, std::size_t& i) {
    unsigned lead = byteAt(bytes, i++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t value = lead & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) value = (value << 6) | (byteAt(bytes, i++) & 0x3Fu);
    return value;
}

constexpr std::size_t codePointCount(const char* bytes, std::size_t size) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if ((byteAt(bytes, i) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

}  // namespace detail

// A fixed text of code page 437 bytes, made at compile time.
template <std::size_t N>
struct Cp437Text {
    std::array<char, N> bytes{};
    constexpr std::string_view view() const { return {bytes.data(), N}; }
    constexpr operator std::string_view() const { return view(); }
    static constexpr std::size_t size() { return N; }
};

template <detail::Utf8Literal S>
consteval auto toCp437() {
    constexpr std::size_t n = detail::codePointCount(S.bytes, S.kBytes);
    Cp437Text<n> out{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < S.kBytes;) {
        char32_t codePoint = detail::decodeUtf8(S.bytes, i);
        int byte = cp437FromUnicode(codePoint);
        if (byte < 0) detail::characterMissingFromCodePage437();
        out.bytes[at++] = static_cast<char>(byte);
    }
    return out;
}

// The same conversion held in static storage, for tables of string_views:
// cp437<"╔═╗"> is a Cp437Text that lives for the whole run.
template <detail::Utf8Literal S>
inline constexpr auto cp437 = toCp437<S>();

inline namespace literals {
// "█▒═"_cp437 is the three code page 437 bytes 219, 177, 205.
template <detail::Utf8Literal S>
consteval auto operator""_cp437() {
    return toCp437<S>();
}
}  // namespace literals

// Named code page 437 characters the screens use.
inline constexpr char kFullBlock = static_cast<char>(219);
inline constexpr char kMediumShade = static_cast<char>(177);
inline constexpr char kDoubleQuote = '"';

}  // namespace console
