// Start-up of the DOS back end: the DOS version, the PC taken over, the console
// device and process services installed.
#pragma once

namespace platform::dos {

// Under DOS 1 the program stops at once; under DOS 2.0x it says that it needs 2.10
// and stops. (The processor has been checked before, by start.S.)
void start();

// For what cannot happen (a pure virtual call, a view past its end): the PC put
// back as found, and the process ended with exit code 255.
[[noreturn]] void stopOnFault();

}  // namespace platform::dos
