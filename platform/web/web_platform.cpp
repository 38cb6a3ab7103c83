// Start-up of the web back end, and the module's exports: the program itself, the
// room Asyncify unwinds a wait into, and the code page the page draws and types in.
#include "platform/web/web_platform.hpp"

#include <cstddef>
#include <cstdint>

#include "console/cp437.hpp"
#include "menu/menu.hpp"
#include "platform/web/page_device.hpp"
#include "platform/web/process.hpp"

#define SECTIII_TO_PAGE(name) __attribute__((export_name(#name)))

namespace platform::web {

namespace {

constinit PageDevice gDevice;
constinit PageProcess gProcess{gDevice};

// Where a wait's frames go while the page waits for a key: 8 bytes of header (where
// the data goes on, where the room ends), then the data. The deepest wait needs
// about a hundred bytes; the C stack itself stays in linear memory.
constexpr std::size_t kAsyncifyRoom = 4096;
alignas(16) constinit std::uint8_t gAsyncifyRoom[kAsyncifyRoom] = {};

}  // namespace

void start() {
    setConsoleDevice(&gDevice);
    setProcess(&gProcess);
}

}  // namespace platform::web

extern "C" {

// The tutorial. The page calls it to start, and again to rewind after each wait.
SECTIII_TO_PAGE(run) void sectiiiRun() {
    platform::web::start();
    menu::runMainMenu();
}

SECTIII_TO_PAGE(asyncifyRoom) void* sectiiiAsyncifyRoom() {
    return platform::web::gAsyncifyRoom;
}
SECTIII_TO_PAGE(asyncifyRoomSize) std::size_t sectiiiAsyncifyRoomSize() {
    return platform::web::kAsyncifyRoom;
}
// The Unicode code point of each code page 437 byte (256 of 16 bits), for the
// page to find the font's glyphs by.
SECTIII_TO_PAGE(codePage) const char16_t* sectiiiCodePage() {
    return console::kCp437ToUnicode.data();
}
}
