// The bytes present() sends for the menu: the first drawing and the grey redraw
// after a wrong entry, each beside the least those changed cells need; and the
// time a present takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "menu/menu.hpp"
#include "platform/platform.hpp"
#include "platform/posix/renderer.hpp"

namespace {

using platform::posix::Charset;
using platform::posix::Renderer;

// The menu reads the clock; nothing else of a device is needed here.
class FixedClockDevice final : public platform::ConsoleDevice {
public:
    void present(const console::Screen&) override {}
    platform::KeyEvent nextKey(bool) override { return platform::KeyEvent::none(); }
    void discardKeys() override {}
    void bell() override {}
    platform::ClockReading clock() override { return {2026, 7, 4, 10, 15, 42, 50}; }
    void restore() override {}
};

FixedClockDevice gDevice;

// The model as the program has it when it first waits at the menu.
console::Screen firstMenu() {
    platform::setConsoleDevice(&gDevice);
    console::screen().reset();
    console::setScreenWidth(80);
    console::setColour(15, 1, 1);
    console::hideKeyLine();
    console::clearScreen();
    menu::drawMenuScreen();
    return console::screen();
}

// The same after a wrong entry: grey on blue.
console::Screen greyMenu() {
    firstMenu();
    console::setColour(7, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();
    return console::screen();
}

// --- the least a terminal must be sent, worked out apart from the renderer ---

std::size_t digits(int value) {
    return std::to_string(value).size();
}

std::size_t charBytes(char ch, Charset charset) {
    if (charset == Charset::Ascii) return 1;
    unsigned cp = console::kCp437ToUnicode[static_cast<unsigned char>(ch)];
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

int sgrForeground(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc >= 8 ? 90 : 30) + kAnsi[pc & 7];
}
int sgrBackground(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return 40 + kAnsi[pc & 7];
}

// ESC [ params m, with only what changed (everything, after a reset, when the
// terminal's attributes are not known).
std::size_t colourChange(const console::Cell* from, const console::Cell& to) {
    std::size_t params = 0, count = 0;
    auto add = [&](int value) {
        params += digits(value);
        ++count;
    };
    if (from == nullptr) {
        add(0);
        if (to.blink) add(5);
        add(sgrForeground(to.fg));
        add(sgrBackground(to.bg));
    } else {
        if (from->blink != to.blink) add(to.blink ? 5 : 25);
        if (from->fg != to.fg) add(sgrForeground(to.fg));
        if (from->bg != to.bg) add(sgrBackground(to.bg));
    }
    if (count == 0) return 0;
    return 3 + params + (count - 1);
}

// The shortest of the usual moves from (row, column) to a cell, 0-based; `row`
// -1 when the cursor is nowhere known.
std::size_t cursorMove(int row, int column, int toRow, int toColumn) {
    auto csi = [](int n) { return 3 + (n == 1 ? 0 : digits(n)); };
    std::size_t best = 3 + (toRow > 0 ? digits(toRow + 1) : 0) +
                       (toColumn > 0 ? 1 + digits(toColumn + 1) : 0);  // CUP
    if (row < 0) return best;
    if (row == toRow) {
        best = std::min(best, toColumn == 0 ? std::size_t{1} : csi(toColumn + 1));  // CR, CHA
        if (toColumn > column) best = std::min(best, csi(toColumn - column));       // CUF
        if (toColumn < column)
            best = std::min(best, column - toColumn == 1 ? 1 : csi(column - toColumn));
    } else if (toColumn == 0 && toRow == row + 1) {
        best = std::min(best, std::size_t{2});  // CR LF
    } else if (toColumn == column) {
        best = std::min(best, toRow == row + 1 ? std::size_t{1} : csi(std::abs(toRow - row)));
    }
    return best;
}

// Each changed cell's character, plus the shortest colour changes and cursor moves
// between them. `before` empty: the terminal shows nothing known.
std::size_t leastBytes(const std::optional<console::Screen>& before, const console::Screen& after,
                       Charset charset) {
    std::size_t total = 0;
    int row = -1, column = -1;
    std::optional<console::Cell> pen;
    for (int r = 0; r < console::kRows; ++r) {
        for (int c = 0; c < console::kColumns; ++c) {
            const console::Cell& cell = after.cellAt(r + 1, c + 1);
            if (before && before->cellAt(r + 1, c + 1) == cell) continue;
            if (!(row == r && column == c)) total += cursorMove(row, column, r, c);
            total += colourChange(pen ? &*pen : nullptr, cell);
            total += charBytes(cell.ch, charset);
            pen = cell;
            row = r;
            column = c + 1;
        }
    }
    return total;
}

std::size_t sentBytes(Renderer& renderer, const console::Screen& screen) {
    return renderer.present(screen);
}

void printFigures() {
    console::Screen first = firstMenu();
    console::Screen grey = greyMenu();
    std::printf("%-40s %8s %8s %8s\n", "present()", "sent", "least", "over");
    for (Charset charset : {Charset::Utf8, Charset::Ascii}) {
        const char* name = charset == Charset::Utf8 ? "UTF-8" : "ASCII";
        Renderer renderer({charset}, [](std::string_view) {});
        std::size_t firstSent = sentBytes(renderer, first);
        std::size_t firstLeast = leastBytes(std::nullopt, first, charset);
        std::size_t greySent = sentBytes(renderer, grey);
        std::size_t greyLeast = leastBytes(first, grey, charset);
        std::size_t unchanged = sentBytes(renderer, grey);
        auto row = [](std::string label, std::size_t sent, std::size_t least) {
            double over = least == 0 ? 0.0 : 100.0 * (double(sent) - double(least)) / double(least);
            std::printf("%-40s %8zu %8zu %7.1f%%%s\n", label.c_str(), sent, least, over,
                        over > 10.0 ? "  (more than 10 % over)" : "");
        };
        row(std::string("first menu drawing, ") + name, firstSent, firstLeast);
        row(std::string("grey redraw after a wrong entry, ") + name, greySent, greyLeast);
        std::printf("%-40s %8zu %8d\n", (std::string("unchanged model, ") + name).c_str(),
                    unchanged, 0);
    }
    std::printf("\n");
}

void BM_PresentFirstMenu(benchmark::State& state) {
    console::Screen first = firstMenu();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Renderer renderer({Charset::Utf8}, [](std::string_view) {});
        bytes = renderer.present(first);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresentFirstMenu);

void BM_PresentGreyRedraw(benchmark::State& state) {
    console::Screen first = firstMenu();
    console::Screen grey = greyMenu();
    Renderer renderer({Charset::Utf8}, [](std::string_view) {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.present(first);
        bytes = renderer.present(grey);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresentGreyRedraw);

void BM_PresentUnchanged(benchmark::State& state) {
    console::Screen first = firstMenu();
    Renderer renderer({Charset::Utf8}, [](std::string_view) {});
    renderer.present(first);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = renderer.present(first);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresentUnchanged);

}  // namespace

int main(int argc, char** argv) {
    printFigures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
