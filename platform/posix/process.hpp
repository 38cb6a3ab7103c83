// Process and file services for Linux.
#pragma once

#include "platform/process.hpp"

namespace platform::posix {

// The process services of this platform, installed by start().
Process& processServices();

}  // namespace platform::posix
