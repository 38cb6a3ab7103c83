#include "platform/web/page_device.hpp"

#include "platform/web/page.hpp"
#include "platform/web/page_keys.hpp"

namespace platform::web {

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
        // The page never ends a wait without a key; a kind it does not know goes by.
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
