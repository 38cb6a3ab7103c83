#include "platform/web/page_device.hpp"

#include "console/cp437.hpp"
#include "platform/web/page.hpp"

namespace platform::web {

KeyEvent keyFromPage(std::int32_t typed) {
    if (typed == key::kNone) return KeyEvent::none();
    const std::int32_t value = typed & 0xFFFFFF;
    switch (typed >> key::kKindShift) {
        case key::kCharacter: {
            if (value < 0x20) return KeyEvent::character(static_cast<std::uint8_t>(value));
            const int byte = console::cp437FromUnicode(static_cast<char32_t>(value));
            // Byte 0 stands for nothing typed, and 255 is the code page's no-break space.
            if (byte <= 0) return KeyEvent::none();
            return KeyEvent::character(static_cast<std::uint8_t>(byte));
        }
        case key::kExtended:
            return KeyEvent::extended(static_cast<std::uint8_t>(value));
        case key::kBreak:
            return KeyEvent::breakKey();
        default:
            return KeyEvent::none();
    }
}

void PageDevice::show() {
    pageShow(display_.cells(), display_.cursorRow(), display_.cursorColumn(), display_.cursor(),
             display_.border());
}

void PageDevice::present(const console::Screen& screen) {
    if (released_) return;
    if (shown_ && screen.revision() == revision_) return;
    shown_ = true;
    revision_ = screen.revision();
    display_.copy(screen);
    show();
}

KeyEvent PageDevice::nextKey(bool wait) {
    for (;;) {
        KeyEvent key = keyFromPage(wait ? pageWaitKey() : pageTakeKey());
        // A character the code page lacks was never typed, as far as the program
        // can tell: a wait goes on waiting.
        if (key.kind != KeyEvent::Kind::None || !wait) return key;
    }
}

void PageDevice::discardKeys() {
    pageDiscardKeys();
}

void PageDevice::bell() {
    pageBell();
}

ClockReading PageDevice::clock() {
    std::int32_t fields[7] = {};
    pageReadClock(fields);
    return {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

void PageDevice::releaseScreen() {
    released_ = true;
}

// The page keeps no modes of its own to put back: the last screen stays standing
// and the page says that the program has ended.
void PageDevice::restore() {}

void PageDevice::writePlain(std::string_view text) {
    for (char ch : text) display_.teletype(ch);
    show();
}

}  // namespace platform::web
