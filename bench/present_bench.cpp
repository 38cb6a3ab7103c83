// The bytes the terminal receives for the four screens users see most, from the
// key that asks for each until output stops, beside the least any renderer must
// send for the same change of cells (bench/floor/least_bytes.hpp says how that is
// counted). The first menu's frame counts from after the start-up's modes and
// probe, whose bytes are shown on a line of their own.
// One run of the real program in an 80x25 pseudo-terminal (TERM=xterm-256color,
// UTF-8) read by libvterm: where the terminal answers the start-up probe, and so
// gets REP (libvterm repeats every glyph), and where it does not. Then the bytes a
// typed key's echo takes, and the time a present takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor/least_bytes.hpp"
#include "console/console.hpp"
#include "menu/menu.hpp"
#include "platform/platform.hpp"
#include "platform/posix/renderer.hpp"
#include "tests/e2e/model_screens.hpp"
#include "tests/e2e/pty_harness.hpp"

namespace {

using namespace std::chrono_literals;
using platform::posix::Renderer;

// A typed key's echo: the key, and the colours it is written in where they are not
// standing (a foreground of the 256-colour palette, `\033[38;5;nnnm`).
constexpr int kMostForAnEcho = 12;

// The keys typed and, for each screen, the model's wait it shows at.
constexpr std::string_view kKeys = "x\r1\r ";

// The colours the renderer sends this terminal (xterm-256color, no COLORTERM), as
// the floor counts their SGRs: Palette256 where it sends the 256-colour palette's
// entries nearest the VGA colours.
constexpr least::ColourDepth kDepth = least::ColourDepth::Palette256;

struct Step {
    const char* name;
    std::string_view typed;  // typed first, its echo waited for
    std::string_view key;    // the key that asks for the screen
    std::size_t wait;        // the model's wait showing the screen
    std::size_t limit;       // the most bytes it may take
};

// The PC colours the cells show, however the renderer spelt them.
std::vector<least::Cell> cellsOf(const e2e::Session& s) {
    auto pc = [](int index, bool rgb, std::uint32_t colour) {
        return rgb ? least::pcColourOfRgb(colour) : least::pcColourOfIndex(index);
    };
    std::vector<least::Cell> cells;
    for (int row = 1; row <= s.rows(); ++row) {
        for (int column = 1; column <= s.columns(); ++column) {
            e2e::Cell cell = s.cell(row, column);
            cells.push_back({cell.text, pc(cell.fg, cell.fgRgb, cell.fgColour),
                             pc(cell.bg, cell.bgRgb, cell.bgColour), cell.blink});
        }
    }
    return cells;
}

least::Cursor cursorOf(const e2e::Session& s) {
    return {s.cursorRow() - 1, s.cursorColumn() - 1, s.cursorVisible(), s.cursorShape()};
}

// Where the start-up's bytes end in `output` from `from`: the modes the raw mode
// sets (the cursor hidden, autowrap off, other programs' modes put off, keypad
// transmit) and the repeat probe, which ends with its position query. They change
// no cell the frame needs: the probe's glyphs are drawn over like any other. Where
// no probe went out, after the scroll region and keypad transmit that end the modes.
std::size_t startUpEnd(const std::string& output, std::size_t from) {
    constexpr std::string_view kProbeQuery = "\033[6n";
    if (std::size_t query = output.find(kProbeQuery, from); query != std::string::npos) {
        return query + kProbeQuery.size();
    }
    constexpr std::string_view kScrollRegion = "\033[r", kKeypadTransmit = "\033[?1h\033=";
    std::size_t region = output.find(kScrollRegion, from);
    if (region == std::string::npos) return from;
    std::size_t end = region + kScrollRegion.size();
    if (output.compare(end, kKeypadTransmit.size(), kKeypadTransmit) == 0) {
        end += kKeypadTransmit.size();
    }
    return end;
}

bool showsModel(e2e::Session& s, const scripts::ModelRun& model, std::size_t wait) {
    bool shown = s.waitUntil([&] { return e2e::differencesFromModel(s, model, wait).empty(); });
    s.drain(50ms);  // until output stops
    return shown;
}

// Runs the script once; false when a screen never came.
bool measure(bool answers, const scripts::ModelRun& model, bool& withinLimits) {
    e2e::Options options;
    options.answers = answers ? e2e::Answers::AtOnce : e2e::Answers::Never;
    e2e::Session s(options);
    bool repeats = answers;
    const Step steps[] = {
        {"first menu (start)", "", "", 0, repeats ? 1300u : 2900u},
        {"grey menu (x, Enter)", "x", "\r", 2, repeats ? 850u : 2450u},
        {"chapter one, page 1 (1, Enter)", "1", "\r", 4, 1200},
        {"page 2 (space)", "", " ", 5, 1400},
    };
    std::printf("\n%s\n", answers ? "The terminal answers the probe: REP for every glyph"
                                  : "The terminal does not answer the probe: no REP");
    std::printf("%-34s %7s %7s %7s %8s\n", "screen", "sent", "least", "ratio", "at most");
    least::Change change;
    change.repeats = repeats;
    change.depth = kDepth;
    for (const Step& step : steps) {
        if (!step.typed.empty()) {
            std::size_t before = s.output().size();
            s.send(step.typed);
            if (!showsModel(s, model, step.wait - 1)) return false;
            std::size_t echo = s.output().size() - before;
            std::printf("%-34s %7zu %7s %7s %8d\n",
                        ("  typed key \"" + std::string(step.typed) + "\" echoed").c_str(), echo,
                        "", "", kMostForAnEcho);
            withinLimits = withinLimits && echo <= kMostForAnEcho;
        }
        change.before = cellsOf(s);
        change.cursorBefore = cursorOf(s);
        if (step.wait == 0) {
            // Nothing on the terminal is known at start, not even whether the
            // cursor shows.
            change.before.clear();
            change.cursorBefore = least::Cursor{};
        }
        std::size_t sentBefore = s.output().size();
        int bellsBefore = s.bells();
        s.send(step.key);
        if (!showsModel(s, model, step.wait)) {
            std::fprintf(stderr, "%s never came:\n%s", step.name, s.screenText().c_str());
            return false;
        }
        change.after = cellsOf(s);
        change.cursorAfter = cursorOf(s);
        change.bells = s.bells() - bellsBefore;
        if (step.wait == 0) {
            // The first frame counts from after the start-up, shown on its own.
            std::size_t startUp = startUpEnd(s.output(), sentBefore) - sentBefore;
            std::printf("start-up: %zu bytes of modes and the probe, no cells\n", startUp);
            sentBefore += startUp;
        }
        std::size_t sent = s.output().size() - sentBefore;
        least::Bound parts = least::leastBytes(change);
        std::size_t bound = parts.total();
        double ratio = static_cast<double>(sent) / static_cast<double>(bound);
        std::printf("%-34s %7zu %7zu %7.3f %8zu\n", step.name, sent, bound, ratio, step.limit);
        std::printf(
            "    least: glyphs %zu, colours %zu, moves %zu, blanks %zu, cursor %zu, bell %zu\n",
            parts.glyphs, parts.colours, parts.moves, parts.blanks, parts.cursor, parts.bells);
        withinLimits = withinLimits && sent <= step.limit && (repeats || ratio <= 1.05);
    }
    return true;
}

// --- the time a present takes ---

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

console::Screen greyMenu() {
    firstMenu();
    console::setColour(7, 1, 1);
    console::clearScreen();
    menu::drawMenuScreen();
    return console::screen();
}

void BM_PresentFirstMenu(benchmark::State& state) {
    console::Screen first = firstMenu();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Renderer renderer({}, [](std::string_view) {});
        bytes = renderer.present(first);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PresentFirstMenu);

void BM_PresentGreyRedraw(benchmark::State& state) {
    console::Screen first = firstMenu();
    console::Screen grey = greyMenu();
    Renderer renderer({}, [](std::string_view) {});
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
    Renderer renderer({}, [](std::string_view) {});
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
    scripts::ModelRun model = e2e::modelRunOf(kKeys);
    bool withinLimits = true;
    for (bool answers : {false, true}) {
        if (!measure(answers, model, withinLimits)) return 1;
    }
    std::printf("\n%s\n\n",
                withinLimits ? "every figure within its limit" : "SOME FIGURE OVER ITS LIMIT");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return withinLimits ? 0 : 1;
}
