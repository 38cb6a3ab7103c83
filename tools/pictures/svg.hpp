// A screen model as an SVG picture: cells 8x16, the VGA colours, block and
// box-drawing characters drawn as shapes so they join as on the PC screen.
#pragma once

#include <string>

#include "console/screen.hpp"

namespace pictures {

std::string toSvg(const console::Screen& screen);

}  // namespace pictures
