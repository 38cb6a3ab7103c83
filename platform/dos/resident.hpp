// What the assembly parts of the back end share with its C++: the interrupt
// handlers of start.S and their flags, and the hand-over of hand_over.S, which
// stays in memory while the section-I program runs.
#pragma once

#include <cstdint>

namespace platform::dos {

// The EXEC parameter block: the environment segment (0: DOS copies ours), and far
// pointers to the command tail and the two FCBs.
struct [[gnu::packed]] ExecBlock {
    std::uint16_t environment;
    std::uint16_t tailOffset, tailSegment;
    std::uint16_t fcb1Offset, fcb1Segment;
    std::uint16_t fcb2Offset, fcb2Segment;
};

// How the process ends when the start fails: the exit code, and the text written to
// standard output (none for some).
struct [[gnu::packed]] Ending {
    std::uint8_t exitCode;
    std::uint8_t length;
    char text[62];
};
inline constexpr int kEndings = 5;  // in the order of platform::StartFailure

// The answers of the critical-error handler.
inline constexpr std::uint8_t kIgnoreCriticalError = 0, kFailCriticalError = 3;

}  // namespace platform::dos

extern "C" {
// start.S
void breakHandler();
void controlCHandler();
void criticalErrorHandler();
extern volatile std::uint8_t breakPressed;  // set by breakHandler
extern std::uint8_t criticalErrorAction;

// hand_over.S
// Gives back all memory above the resident part and runs handOverPath; ends the
// process with the child's exit code, or as handOverEndings says for the failure.
[[noreturn]] void handOver();
void writeReportChar(int character);
extern char handOverPath[129];
extern platform::dos::ExecBlock handOverBlock;
extern platform::dos::Ending handOverEndings[platform::dos::kEndings];
}
