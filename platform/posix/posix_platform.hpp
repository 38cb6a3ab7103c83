// The Linux terminal back end and process services.
#pragma once

#include "platform/posix/key_decoder.hpp"
#include "platform/posix/renderer.hpp"

namespace platform::posix {

// Opens the controlling terminal, enters raw mode and installs the console device
// and process services. Without a terminal it reports that on standard error and
// ends the process with exit code 1.
void start(int argc, char** argv);

// UTF-8 when the locale's character set is, else plain ASCII stand-ins. Sets the
// character type locale from the environment.
Charset charsetOfLocale();

// How typed bytes above 127 are read, by the locale's character set: UTF-8 for a
// multibyte set, each byte as its character for a single-byte one (ISO-8859-1,
// say). After charsetOfLocale(), which sets the locale.
InputCodeset inputCodesetOfLocale();

}  // namespace platform::posix
