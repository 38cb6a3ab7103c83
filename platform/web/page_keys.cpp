/*
 * Splits the page's packed integer into kind and value and builds the matching KeyEvent; an
 * unrecognised kind becomes none.
 */
#include "platform/web/page_keys.hpp"

#include "console/cp437.hpp"

namespace platform::web {

KeyEvent keyFromPage(std::int32_t typed) {
    if (typed == key::kNone) return KeyEvent::none();
    // For example, 0x0100000D gives kind 1 and value 13, Enter.
    const std::int32_t value = typed & 0xFFFFFF;
    switch (typed >> key::kKindShift) {
        case key::kCharacter: {
            // Controls skip the code page lookup and keep their own number.
            if (value < 0x20) return KeyEvent::character(static_cast<std::uint8_t>(value));
            const int byte = console::cp437FromUnicode(static_cast<char32_t>(value));
            if (byte < 0) return KeyEvent::unknown();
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

}  // namespace platform::web
