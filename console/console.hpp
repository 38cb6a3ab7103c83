// The console operations every screen of the tutorial is drawn with.
//
// They work on one console state (the screen model, its cursor and colours) and
// hand it to the platform's console device whenever the program is about to wait,
// ring the bell or end.
#pragma once

#include <string_view>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "console/text.hpp"
#include "platform/platform.hpp"

namespace console {

using Entry = FixedText<255>;
using KeyText = FixedText<2>;
using DateText = FixedText<10>;
using TimeText = FixedText<8>;

// --- text screen ---
void setScreenWidth(int columns);
void setColour(int foreground);
void setColour(int foreground, int background);
void setColour(int foreground, int background, int border);
void hideKeyLine();
void clearScreen();
void moveCursor(int row, int column);
void printText(std::string_view text);
void printLine(std::string_view text);
void beep();

// --- keyboard and clock ---
// "? ", an edited line ended by Enter, and the entry taken from it. Ctrl-C or
// Ctrl-Break end the program with "*Break*".
Entry readEntry();
// The next waiting keystroke without waiting: "" when none, one character for a
// character key, code 0 and the scan code for a function or cursor key.
KeyText pollKey();
// As pollKey, but blocks (without using the processor) until a keystroke comes.
KeyText waitKey();
DateText dateText();
TimeText timeText();

// The texts of a clock reading: "MM-DD-YYYY" and "HH:MM:SS" to the nearest second.
DateText formatDate(const platform::ClockReading& now);
TimeText formatTime(const platform::ClockReading& now);

// --- the console state ---
Screen& screen();
// Shows the model on the console device now.
void present();

}  // namespace console
