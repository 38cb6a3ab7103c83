// How the process ends when the start of another program failed after this one had
// given up its settings: the exit code, and the text written to standard output
// first (none where the exit code says enough). The DOS back end copies it for its
// hand-over, whose failure is met after the program's memory is given back.
#pragma once

#include <string_view>

#include "platform/process.hpp"

namespace leaving {

struct FailedStartEnding {
    int exitCode = 255;
    std::string_view text;
};

constexpr FailedStartEnding failedStartEnding(platform::StartFailure failure) {
    using platform::StartFailure;
    switch (failure) {
        case StartFailure::OutOfMemory:
            return {8, ""};
        case StartFailure::MemoryDamaged:
            return {7, ""};
        case StartFailure::BadFormat:
            return {255, "\r\nrun-time error R6006\r\n- bad format on exec\r\n"};
        case StartFailure::BadEnvironment:
            return {255, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"};
        case StartFailure::Other:
            break;
    }
    return {255, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n"};
}

}  // namespace leaving
