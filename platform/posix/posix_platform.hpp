// The Linux terminal back end and process services.
#pragma once

namespace platform::posix {

// Opens the controlling terminal, enters raw mode and installs the console device
// and process services. Without a terminal it reports that on standard error and
// ends the process with exit code 1.
void start(int argc, char** argv);

}  // namespace platform::posix
