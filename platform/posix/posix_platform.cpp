// Placeholder until the terminal back end lands.
#include "platform/posix/posix_platform.hpp"

namespace platform::posix {
void start(int, char**) {}
}  // namespace platform::posix
