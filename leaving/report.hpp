// The endings shared by the ways out: the error report from a given place, and the
// end after a start of another program has failed.
#pragma once

#include <string_view>

#include "console/text.hpp"
#include "platform/process.hpp"

namespace leaving {

using AddressText = console::FixedText<9>;

// The place as two groups of four capital hexadecimal digits ("0012:3F40"): its
// segment and offset as the platform names them (platform::Process::codeAddress).
AddressText addressOf(const void* place);

// Ends the process with `code`.
[[noreturn]] void endProcess(int code);

// endWithErrorReport with `place` as the address shown.
[[noreturn]] void endWithErrorReportFrom(std::string_view message, const void* place);

// After the settings have been given up: exit code 8 or 7, or a run-time error
// message on standard output and exit code 255.
[[noreturn]] void endAfterFailedStart(platform::StartFailure failure);

}  // namespace leaving
