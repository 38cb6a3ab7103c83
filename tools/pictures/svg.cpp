/*
 * Turns a console screen into the text of an SVG picture in two passes over its cells. The first
 * lays down the backgrounds as rectangles, the second draws the characters, and because SVG paints
 * later elements over earlier ones the order of the passes matters. The character code picks the
 * drawing: shades and blocks become rectangles, box-drawing characters become strokes looked up in
 * a table of arms, and the rest becomes escaped text. The drawing helpers append to the one string
 * that toSvg passes along, so the order of calls is the order of painting.
 */
#include "tools/pictures/svg.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "console/cp437.hpp"
#include "platform/posix/palette.hpp"

namespace pictures {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The VGA colour of a PC colour number, as "#RRGGBB", from the renderer's palette.
std::string vga(int colour) {
    char text[8];
    // The mask keeps the low four bits, so 20 gives colour 4. Zero padding keeps six digits:
    // 0x0000AA becomes "#0000AA", which with its terminator fills the 8 bytes exactly.
    std::snprintf(text, sizeof text, "#%06X",
                  static_cast<unsigned>(
                      platform::posix::kPalette[static_cast<std::size_t>(colour & 15)].rgb));
    return text;
}

// Arms of the box-drawing characters 179 to 218: up, right, down, left; 0 none,
// 1 single line, 2 double line.
struct Arms {
    int up, right, down, left;
};
// Indexed by character code less 179, so the order is fixed: 196 (─) is entry 17, {0, 1, 0, 1},
// and 218 is entry 39, the last.
constexpr std::array<Arms, 40> kBoxArms = {{
    {1, 0, 1, 0}, {1, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 2, 1}, {0, 0, 2, 1},  // │┤╡╢╖
    {0, 0, 1, 2}, {2, 0, 2, 2}, {2, 0, 2, 0}, {0, 0, 2, 2}, {2, 0, 0, 2},  // ╕╣║╗╝
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 1},  // ╜╛┐└┴
    {0, 1, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}, {1, 2, 1, 0},  // ┬├─┼╞
    {2, 1, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 2, 0, 2}, {0, 2, 2, 2},  // ╟╚╔╩╦
    {2, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 2}, {1, 2, 0, 2}, {2, 1, 0, 1},  // ╠═╬╧╨
    {0, 2, 1, 2}, {0, 1, 2, 1}, {2, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0},  // ╤╥╙╘╒
    {0, 1, 2, 0}, {2, 1, 2, 1}, {1, 2, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0},  // ╓╫╪┘┌
}};

// One call's text has to fit in 255 characters, since n is the full length snprintf wanted. The
// arguments go through C varargs unconverted: %g needs a double and %d an int.
void appendf(std::string& out, const char* format, auto... args) {
    char buffer[256];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out.append(buffer, static_cast<std::size_t>(n));
}

void line(std::string& out, double x1, double y1, double x2, double y2, const char* colour) {
    appendf(out, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\"/>", x1, y1, x2, y2,
            colour);
}

// One arm from the cell's centre to its edge; a double arm is two lines 2 px apart.
void arm(std::string& out, double cx, double cy, int dx, int dy, int weight, const char* colour) {
    double ex = cx + dx * kCellWidth / 2.0, ey = cy + dy * kCellHeight / 2.0;
    if (weight == 1) {
        line(out, cx, cy, ex, ey, colour);
    } else if (weight == 2) {
        // The pair is offset across the arm's direction: centres 3 units apart, which with strokes
        // 1 unit wide leaves a gap of 2.
        double ox = dy != 0 ? 1.5 : 0, oy = dx != 0 ? 1.5 : 0;
        // Starting 1.5 units behind the centre closes double corners. For ╔ with its centre at (4,
        // 8), the right arm's upper line and the down arm's left line both start at (2.5, 6.5).
        line(out, cx - ox - dx * 1.5, cy - oy - dy * 1.5, ex - ox, ey - oy, colour);
        line(out, cx + ox - dx * 1.5, cy + oy - dy * 1.5, ex + ox, ey + oy, colour);
    }
}

void appendText(std::string& out, unsigned char ch) {
    switch (ch) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        default:
            out += console::utf8Of(static_cast<char>(ch));
    }
}

}  // namespace

std::string toSvg(const console::Screen& screen) {
    std::string out;
    const int width = console::kColumns * kCellWidth, height = console::kRows * kCellHeight;
    appendf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
            "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
            width, height, width, height);
    // Backgrounds, one rectangle per run of a colour along a row.
    for (int r = 1; r <= console::kRows; ++r) {
        int c = 1;
        while (c <= console::kColumns) {
            // Colours 1, 1, 4 give one rectangle 16 wide at x 0, then a new run at x 16. Testing
            // end first keeps cellAt within the row.
            int bg = screen.cellAt(r, c).bg;
            int end = c;
            while (end < console::kColumns && screen.cellAt(r, end + 1).bg == bg) ++end;
            appendf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                    (c - 1) * kCellWidth, (r - 1) * kCellHeight, (end - c + 1) * kCellWidth,
                    kCellHeight, vga(bg).c_str());
            c = end + 1;
        }
    }
    out += "<g font-family=\"DejaVu Sans Mono, monospace\" font-size=\"13\">\n";
    for (int r = 1; r <= console::kRows; ++r) {
        for (int c = 1; c <= console::kColumns; ++c) {
            const console::Cell& cell = screen.cellAt(r, c);
            // Plain char may be signed, and 196 would then read as -60 and miss the range tests
            // below.
            unsigned char ch = static_cast<unsigned char>(cell.ch);
            // Held in a named string because fg points into it until the cell is done.
            const std::string fgText = vga(cell.fg);
            const char* fg = fgText.c_str();
            int x = (c - 1) * kCellWidth, y = (r - 1) * kCellHeight;
            double cx = x + kCellWidth / 2.0, cy = y + kCellHeight / 2.0;
            if (ch == ' ' || ch == 0 || ch == 255) continue;
            // Shades let the background show through: 176, 177 and 178 get opacity 0.25, 0.5 and
            // 0.75.
            if (ch >= 176 && ch <= 178) {
                appendf(out,
                        "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" "
                        "fill-opacity=\"%g\"/>\n",
                        x, y, kCellWidth, kCellHeight, fg, 0.25 * (ch - 175));
            } else if (ch >= 179 && ch <= 218) {
                const Arms& a = kBoxArms[static_cast<std::size_t>(ch - 179)];
                out += "<g>";
                arm(out, cx, cy, 0, -1, a.up, fg);
                arm(out, cx, cy, 1, 0, a.right, fg);
                arm(out, cx, cy, 0, 1, a.down, fg);
                arm(out, cx, cy, -1, 0, a.left, fg);
                out += "</g>\n";
            } else if (ch >= 219 && ch <= 223) {
                // 219 fills the cell, 220 the lower half, 221 the left, 222 the right and 223 the
                // upper. The lower half of a cell at y 16 starts at 24 and is 8 high.
                int rx = x, ry = y, rw = kCellWidth, rh = kCellHeight;
                if (ch == 220) ry += kCellHeight / 2;
                if (ch == 220 || ch == 223) rh /= 2;
                if (ch == 222) rx += kCellWidth / 2;
                if (ch == 221 || ch == 222) rw /= 2;
                appendf(out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                        rx, ry, rw, rh, fg);
            } else {
                appendf(out, "<text x=\"%g\" y=\"%d\" text-anchor=\"middle\" fill=\"%s\">", cx,
                        y + 12, fg);
                appendText(out, ch);
                out += "</text>\n";
            }
        }
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace pictures
