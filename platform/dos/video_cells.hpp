// A cell of the screen model as text video memory holds it: the character, then the
// attribute, on a colour adapter or on a monochrome one.
#pragma once

#include <cstdint>

#include "console/screen.hpp"

namespace platform::dos {

// A character that shows nothing of its foreground: space, NUL and 255.
constexpr bool isBlankCharacter(std::uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 255;
}

// The model's colours as the colour adapter's attribute: blink << 7 | background
// << 4 | foreground.
constexpr std::uint8_t colourAttributeOf(const console::Cell& cell) {
    return static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | (cell.bg & 7) << 4 | (cell.fg & 15));
}

// What is written for a colour attribute on a colour adapter. A blank whose
// foreground is its background (the black screens' cells) gets light grey, or
// black on light grey: it looks the same, and what DOS or the next program writes
// there in the cell's own colours can be read.
constexpr std::uint8_t colourAdapterAttribute(std::uint8_t colour, bool blank) {
    int background = colour >> 4 & 7, foreground = colour & 15;
    if (!blank || foreground != background) return colour;
    return static_cast<std::uint8_t>(background << 4 | (background == 7 ? 0 : 7));
}

// What a colour attribute becomes on a monochrome adapter, which shows a black or
// (reversed) a light background, and the foreground normal (07h) or intense (0Fh),
// underlined (01h) or not, blinking (80h) or not:
// - a foreground that is its background stays unseen (00h);
// - a light grey background, or black on another colour, shows reversed (70h);
// - blue on black shows underlined, as the monochrome adapter shows that attribute;
// - the light colours 9 to 14, in which the program's text stands out (yellow
//   above all), show intense; white, the greys and the dark colours show normal;
// - blinking stays;
// - a blank shows only its background: 07h, or 70h reversed.
constexpr std::uint8_t monochromeAttribute(std::uint8_t colour, bool blank) {
    int background = colour >> 4 & 7, foreground = colour & 15;
    auto blink = static_cast<std::uint8_t>(colour & 0x80);
    if (blank) return background == 7 ? 0x70 : 0x07;
    if (foreground == background) return 0x00;
    if (background == 7 || foreground == 0) return 0x70 | blink;
    if (foreground == 1 && background == 0) return 0x01 | blink;
    return (foreground >= 9 && foreground <= 14 ? 0x0F : 0x07) | blink;
}

// The word written to video memory for a cell of the model: the character low,
// the attribute high.
constexpr std::uint16_t videoWordOf(const console::Cell& cell, bool monochrome) {
    auto ch = static_cast<std::uint8_t>(cell.ch);
    bool blank = isBlankCharacter(ch);
    std::uint8_t colour = colourAttributeOf(cell);
    std::uint8_t attribute =
        monochrome ? monochromeAttribute(colour, blank) : colourAdapterAttribute(colour, blank);
    return static_cast<std::uint16_t>(attribute << 8 | ch);
}

}  // namespace platform::dos
