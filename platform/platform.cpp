// The console device and process services the back end installed at start-up (a
// test installs its fakes): the one place the core finds them.
#include "platform/platform.hpp"

#include "platform/process.hpp"

namespace platform {

namespace {
ConsoleDevice* gDevice = nullptr;
Process* gProcess = nullptr;
}  // namespace

void setConsoleDevice(ConsoleDevice* device) {
    gDevice = device;
}
ConsoleDevice& consoleDevice() {
    return *gDevice;
}
void setProcess(Process* process) {
    gProcess = process;
}
Process& process() {
    return *gProcess;
}

}  // namespace platform
