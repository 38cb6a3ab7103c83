// The start-up probe: a few glyphs drawn on row 2 and a request for the cursor's
// position. Where the cursor stops tells whether the terminal repeats glyphs on
// REP (CSI n b), ASCII only or every glyph, and whether it draws the full block
// two columns wide (an "ambiguous width is wide" terminal, GNU screen's cjkwidth),
// where the box and block characters would break the screen.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/key_decoder.hpp"
#include "platform/posix/renderer.hpp"

namespace platform::posix {

// How long after asking an answer is still waited for, at most: long enough for a
// slow link (a second, there and back), short enough that leaving the program
// right after its start does not seem to hang.
inline constexpr Millis kProbeAnswerBound{1000};
// How long the start waits for the answer before it draws: a terminal at hand
// answers within this, so that even the first frame knows; one that does not
// answer costs no more than this.
inline constexpr Millis kProbeGrace{2};

// What an answer says.
struct ProbeFinding {
    Repeats repeats = Repeats::None;
    bool wideBlocks = false;  // the full block is two columns wide: ASCII stand-ins
};

class RepeatProbe {
public:
    // The bytes that ask, from the top left corner when the cursor is known to be
    // there (a line feed reaches row 2), else from anywhere; glyphs only of the
    // character set the screen is drawn in. From now on an answer is owed.
    std::string ask(Charset charset, bool fromTopLeft, Millis now);

    bool owed() const { return owed_; }
    // Until when the answer is waited for.
    Millis due() const { return asked_ + kProbeAnswerBound; }

    // An answer: the cursor's column on row 2. What it says, once; nothing for a
    // second answer or one to no question of ours.
    std::optional<ProbeFinding> take(int row, int column);

private:
    Charset charset_ = Charset::Utf8;
    bool owed_ = false;
    Millis asked_{0};
};

// What the cursor's column after the probe glyphs means (nothing, for a column no
// terminal reaches).
std::optional<ProbeFinding> probeFinding(Charset charset, int column);

}  // namespace platform::posix
