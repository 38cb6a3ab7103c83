// The publisher's logotype: "Brellomatic" in double-line box-drawing letters.
// The menu shows it in yellow; chapter three's last page shows the same rows in red,
// so it lives with the console rather than with either of them.
#pragma once

#include <array>
#include <string_view>

#include "console/cp437.hpp"

namespace console {

// Four rows of 30, 43, 42 and 48 characters, trailing blanks included.
inline constexpr std::array<std::string_view, 4> kLogotypeRows = {
    console::cp437<"╔═╗        ╥ ╥               ║">.view(),
    console::cp437<"╠═╣ ╔═ ╔═╗ ║ ║ ╔═╗ ╔═╦═╗ ╔═╗ ╬═ ╥ ╔══      ">.view(),
    console::cp437<"║ ║ ║  ╠═╝ ║ ║ ║ ║ ║ ║ ║ ╔═╣ ║  ║ ║       ">.view(),
    console::cp437<"╚═╝ ╨  ╚══ ╨ ╨ ╚═╝ ╨ ╨ ╨ ╚═╩ ╚═ ╨ ╚══           ">.view(),
};

static_assert(kLogotypeRows[0].size() == 30 && kLogotypeRows[1].size() == 43 &&
              kLogotypeRows[2].size() == 42 && kLogotypeRows[3].size() == 48);

}  // namespace console
