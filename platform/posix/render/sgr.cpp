/*
 * Spells the SGR that takes the terminal from one pen to another, and reckons its length without
 * writing it. The rules for both forms, change and full, are templates run over Counted or
 * Written, so the length reckoned and the bytes sent cannot drift apart. size() remembers its
 * answers in a small table, while appendTo() counts both forms afresh to choose one.
 */
#include "platform/posix/render/sgr.hpp"

#include "platform/posix/palette.hpp"
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

namespace {

// Counts the parameters' bytes.
struct Counted {
    std::size_t bytes = 0;
    bool any = false;
    void reset() { bytes += 1; }  // an empty first parameter: no separator after it
    void add(int value) {
        bytes += (any ? 1 : 0) + digitCount(value);
        any = true;
    }
};

// Writes them.
struct Written {
    std::string& out;
    bool any = false;
    // `any` stays false here: the separator already stands, so the next add() must not write a
    // second.
    void reset() { out += ';'; }
    void add(int value) {
        if (any) out += ';';
        appendNumber(out, value);
        any = true;
    }
};

// Nine bits a pen: foreground in bits 0 to 3, background from bit 4, blink in bit 8. Colours below
// 16 thus give each pair its own key.
std::uint32_t keyOf(Pen from, Pen to) {
    auto pen = [](Pen p) {
        return std::uint32_t{p.fg} | std::uint32_t{p.bg} << 4 | (p.blink ? 256u : 0u);
    };
    return pen(from) | pen(to) << 9;
}

}  // namespace

template <typename Params>
void SgrCoder::colour(Params& params, std::uint8_t pc, bool foreground) const {
    const SgrColour& sgr = kPalette[pc & 15];
    switch (depth_) {
        case ColourDepth::Ansi16:
            params.add(foreground ? sgr.foreground : sgr.background);
            break;
        case ColourDepth::Palette256:
            params.add(foreground ? 38 : 48);
            params.add(5);
            params.add(sgr.index256);
            break;
        case ColourDepth::TrueColour:
            params.add(foreground ? 38 : 48);
            params.add(2);
            params.add(static_cast<int>(sgr.rgb >> 16));
            params.add(static_cast<int>((sgr.rgb >> 8) & 0xFF));
            params.add(static_cast<int>(sgr.rgb & 0xFF));
            break;
    }
}

// From scratch: a reset first, since another program may have left bold,
// underline or reverse on. An empty first parameter is a reset.
template <typename Params>
void SgrCoder::full(Params& params, Pen to) const {
    params.reset();
    if (to.blink) params.add(kSgrBlink);
    colour(params, to.fg, true);
    colour(params, to.bg, false);
}

template <typename Params>
void SgrCoder::change(Params& params, Pen from, Pen to) const {
    if (to.blink != from.blink) params.add(to.blink ? kSgrBlink : kSgrBlinkOff);
    if (to.fg != from.fg) colour(params, to.fg, true);
    if (to.bg != from.bg) colour(params, to.bg, false);
}

// A tie goes to the change. With parameters 31 and 44 and no blink, the change counts 2 + 1 + 2 =
// 5 and the full form 6, so `bytes` is 3 + 5 = 8, the 3 being CSI and 'm'.
bool SgrCoder::changeIsShorter(Pen from, Pen to, std::size_t& bytes) const {
    Counted changed, whole;
    change(changed, from, to);
    full(whole, to);
    bool shorter = changed.bytes <= whole.bytes;
    bytes = 3 + (shorter ? changed.bytes : whole.bytes);
    return shorter;
}

std::size_t SgrCoder::size(Pen from, Pen to) const {
    if (from == to) return 0;
    std::uint32_t key = keyOf(from, to) + 1;
    // The top six bits of the product index the 64 entries, so the shift and the table's size go
    // together. Pairs that collide overwrite each other; comparing the whole key keeps one from
    // getting the other's size.
    Cost& known = costs_[(key * 2654435761u) >> 26];
    if (known.key == key) return known.bytes;
    std::size_t bytes = 0;
    changeIsShorter(from, to, bytes);
    known = Cost{key, static_cast<std::uint32_t>(bytes)};
    return bytes;
}

void SgrCoder::appendTo(std::string& out, Pen from, bool known, Pen to) const {
    if (known && from == to) return;  // an empty SGR would be a reset
    std::size_t bytes = 0;
    Written params{out};
    out += "\033[";
    // With `known` false, `from` is never looked at and the full form is written.
    if (known && changeIsShorter(from, to, bytes)) {
        change(params, from, to);
    } else {
        full(params, to);
    }
    out += 'm';
}

}  // namespace platform::posix::render
