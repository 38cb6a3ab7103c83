// The Linux terminal back end and process services.
#pragma once

#include "platform/posix/key_decoder.hpp"
#include "platform/posix/renderer.hpp"

namespace platform::posix {

// Opens the controlling terminal, enters raw mode and installs the console device
// and process services. Without a terminal, or on one whose type says it cannot
// place the cursor, it reports that in one line on standard error and ends the
// process with exit code 1.
void start(int argc, char** argv);

// False when the terminal type (TERM) says the screen cannot be shown: not set or
// empty (the type is unknown), "unknown", or "dumb" and its kin, which can only
// write line after line. Every other type is taken to place the cursor and colour.
bool terminalTypeShowsTheScreen(const char* term);

// UTF-8 when the locale's character set is, else plain ASCII stand-ins. Sets the
// character type locale from the environment.
Charset charsetOfLocale();

// How typed bytes above 127 are read, by the locale's character set: UTF-8 for a
// multibyte set, each byte as its character for a single-byte one (ISO-8859-1,
// say). After charsetOfLocale(), which sets the locale.
InputCodeset inputCodesetOfLocale();

}  // namespace platform::posix
