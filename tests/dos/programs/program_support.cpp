// What the back end's runtime.cpp expects of the program it is linked into.
#include "platform/dos/dos_calls.hpp"
#include "platform/dos/dos_platform.hpp"

void platform::dos::stopOnFault() {
    exitProcess(255);
}
