// What the page gives the module: the functions of site/loader.js that the module
// imports (module "env"). Every machine service of the web back end is one of these.
#pragma once

#include <cstdint>

#include "platform/web/display.hpp"

#define SECTIII_FROM_PAGE(name) __attribute__((import_module("env"), import_name(#name)))

namespace platform::web {

extern "C" {
// Shows 80x25 cells given as PC video memory: (character, attribute) pairs row by
// row, the attribute blink << 7 | background << 4 | foreground. The cursor is
// 1-based.
SECTIII_FROM_PAGE(show)
void pageShow(const std::uint8_t* cells, std::int32_t cursorRow, std::int32_t cursorColumn,
              CursorMode cursor, std::int32_t border);
// The next key typed, without waiting.
SECTIII_FROM_PAGE(takeKey) std::int32_t pageTakeKey();
// The next key typed. When none waits, the module's stack is unwound here and
// rewound once a key comes (Asyncify), so the page never blocks.
SECTIII_FROM_PAGE(waitKey) std::int32_t pageWaitKey();
SECTIII_FROM_PAGE(discardKeys) void pageDiscardKeys();
SECTIII_FROM_PAGE(bell) void pageBell();
// Local time: year, month, day, hour, minute, second, hundredths.
SECTIII_FROM_PAGE(readClock) void pageReadClock(std::int32_t* fields);
// Ends the program: nothing of the module runs after it.
[[noreturn]] SECTIII_FROM_PAGE(end) void pageEnd(std::int32_t code);
}

}  // namespace platform::web
