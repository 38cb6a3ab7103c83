// The exit screen's notice: the contribution box, printed from row 3.
#pragma once

#include <array>
#include <string_view>

#include "console/cp437.hpp"

namespace leaving {

inline constexpr int kContributionBoxTopRow = 3;

// The red texts stand over the box's blank interior and end before its right
// border in column 72: the credit line from column 33, each address row from 40.
inline constexpr int kCreditLineColumn = 33;
inline constexpr int kAddressColumn = 40;
constexpr bool creditLineFits(std::string_view line) {
    return kCreditLineColumn + line.size() <= 72;
}
constexpr bool addressLineFits(std::string_view line) {
    return kAddressColumn + line.size() <= 72;
}

// Screen rows 3 to 19, each 72 characters from column 1; the frame stands in
// columns 12 and 72, the paragraph's words from column 15.
// clang-format off
inline constexpr std::array<std::string_view, 17> contributionBox = {
    console::cp437<"           ╔═══════════════════════════════════════════════════════════╗">.view(),  // 3
    console::cp437<"           ║                                                           ║">.view(),  // 4
    console::cp437<"           ║                                                           ║">.view(),  // 5
    console::cp437<"           ║  If you find this tutorial of use, please send a small    ║">.view(),  // 6
    console::cp437<"           ║  contribution of $20.00 to the address below. Putting the ║">.view(),  // 7
    console::cp437<"           ║  program together took many hours of work, and we hope it ║">.view(),  // 8
    console::cp437<"           ║  serves the beginner well, leading him through the world  ║">.view(),  // 9
    console::cp437<"           ║  of DOS by the hand, one easy step at a time. Thank you   ║">.view(),  // 10
    console::cp437<"           ║  for supporting software of this kind!                    ║">.view(),  // 11
    console::cp437<"           ║                                                           ║">.view(),  // 12
    console::cp437<"           ║                                                           ║">.view(),  // 13
    console::cp437<"           ║    Please remit to:                                       ║">.view(),  // 14
    console::cp437<"           ║                                                           ║">.view(),  // 15
    console::cp437<"           ║                                                           ║">.view(),  // 16
    console::cp437<"           ║                                                           ║">.view(),  // 17
    console::cp437<"           ║                                                           ║">.view(),  // 18
    console::cp437<"           ╚═══════════════════════════════════════════════════════════╝">.view(),  // 19
};
// clang-format on

namespace detail {

constexpr bool boxRowIsFramed(std::string_view row, char left, char fill, char right) {
    if (row.size() != 72 || row.substr(0, 11).find_first_not_of(' ') != std::string_view::npos) {
        return false;
    }
    if (row[11] != left || row[71] != right) return false;
    if (fill != ' ') return row.substr(12, 59).find_first_not_of(fill) == std::string_view::npos;
    // Words of an interior row leave two blanks in front and a blank before the border.
    return row[12] == ' ' && row[13] == ' ' && row[70] == ' ';
}

constexpr bool contributionBoxIsWellFormed() {
    constexpr char kDoubleVertical = static_cast<char>(186);
    if (!boxRowIsFramed(contributionBox[0], static_cast<char>(201), static_cast<char>(205),
                        static_cast<char>(187)) ||
        !boxRowIsFramed(contributionBox[16], static_cast<char>(200), static_cast<char>(205),
                        static_cast<char>(188))) {
        return false;
    }
    for (std::size_t i = 1; i < 16; ++i) {
        if (!boxRowIsFramed(contributionBox[i], kDoubleVertical, ' ', kDoubleVertical)) {
            return false;
        }
    }
    // The remittance address goes over the blank interior from column 40 of rows 14 to 16.
    for (std::size_t i = 11; i <= 13; ++i) {
        if (contributionBox[i].substr(39, 32).find_first_not_of(' ') != std::string_view::npos) {
            return false;
        }
    }
    return contributionBox[11].substr(16, 16) == "Please remit to:" &&
           contributionBox[1].substr(32, 39).find_first_not_of(' ') == std::string_view::npos;
}
static_assert(contributionBoxIsWellFormed(), "the contribution box keeps its frame and columns");

}  // namespace detail

}  // namespace leaving
