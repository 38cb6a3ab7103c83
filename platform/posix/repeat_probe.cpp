#include "platform/posix/repeat_probe.hpp"

#include <span>

#include "console/cp437.hpp"

namespace platform::posix {

namespace {

// The row the probe is drawn on. Not row 1: an answer there, ESC [ 1 ; n R, would
// read as a modified F3 if it came after the answer was no longer awaited.
constexpr int kProbeRow = 2;

// Where the cursor stops, from column 1: "x" and REP 2, then a full block and REP 4.
// 3, plus 2 where ASCII repeats, plus 4 where the block does; 4, plus 2, plus 8 where
// the block is two columns wide: each case its own column.
struct Reach {
    int column;
    bool ascii, blocks, wide;
};
constexpr Reach kUtf8Reaches[] = {
    {3, false, false, false}, {5, true, false, false}, {7, false, true, false},
    {9, true, true, false},   {4, false, false, true}, {6, true, false, true},
    {12, false, true, true},  {14, true, true, true},
};
// Under ASCII stand-ins only the "x" is drawn.
constexpr Reach kAsciiReaches[] = {{2, false, false, false}, {4, true, true, false}};

}  // namespace

std::optional<ProbeFinding> probeFinding(Charset charset, int column) {
    std::span<const Reach> reaches =
        charset == Charset::Utf8 ? std::span<const Reach>(kUtf8Reaches) : kAsciiReaches;
    for (const Reach& reach : reaches) {
        if (reach.column != column) continue;
        ProbeFinding finding;
        finding.wideBlocks = reach.wide;
        // Drawn in ASCII stand-ins from then on, only ASCII's repeating counts.
        if (reach.wide) {
            finding.repeats = reach.ascii ? Repeats::Ascii : Repeats::None;
        } else {
            finding.repeats = reach.ascii && reach.blocks ? Repeats::All
                              : reach.ascii               ? Repeats::Ascii
                                                          : Repeats::None;
        }
        return finding;
    }
    return std::nullopt;
}

std::string RepeatProbe::ask(Charset charset, bool fromTopLeft, Millis now) {
    charset_ = charset;
    owed_ = true;
    asked_ = now;
    std::string probe = fromTopLeft ? "\n" : "\033[2H";
    probe += "x\033[2b";
    if (charset == Charset::Utf8) {
        probe += console::utf8Of(console::kFullBlock);
        probe += "\033[4b";
    }
    probe += "\033[6n";
    return probe;
}

std::optional<ProbeFinding> RepeatProbe::take(int row, int column) {
    if (!owed_ || row != kProbeRow) return std::nullopt;
    owed_ = false;
    return probeFinding(charset_, column);
}

}  // namespace platform::posix
