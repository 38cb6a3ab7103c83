// Keys as the web page hands them to the module: characters in code page 437, the
// PC's scan codes, Ctrl-Break, and characters the code page lacks as the unknown key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/web/page_keys.hpp"
#include "tests/param_names.hpp"

namespace {

using platform::KeyEvent;
namespace key = platform::web::key;

// Packs a character as the page sends it: the kind above key::kKindShift, the code point in the
// bits below. The shift binds tighter than the bitwise or, so U'1' gives the kind bits with 49
// under them.
constexpr std::int32_t character(char32_t c) {
    return key::kCharacter << key::kKindShift | static_cast<std::int32_t>(c);
}

// One packed value from the page and the key event it must turn into.
struct PageKeyCase {
    std::string_view name;
    std::int32_t fromPage;
    KeyEvent expected;
};

class PageKey : public ::testing::TestWithParam<PageKeyCase> {};

TEST_P(PageKey, IsThePcKeystroke) {
    EXPECT_EQ(platform::web::keyFromPage(GetParam().fromPage), GetParam().expected);
}

// Character codes are translated, not passed on: U+00E9 is 233 but must arrive as byte 130.
// Control codes such as 3 and 13 keep their value, while 0x7F must come out as unknown. An
// unlisted kind gives none() rather than unknown(): kind 9 carrying 65 must not slip through as
// the letter A.
INSTANTIATE_TEST_SUITE_P(
    Keys, PageKey,
    ::testing::Values(
        PageKeyCase{"NothingTyped", key::kNone, KeyEvent::none()},
        PageKeyCase{"Digit", character(U'1'), KeyEvent::character('1')},
        PageKeyCase{"CtrlCAsControlCode", character(3), KeyEvent::character(3)},
        PageKeyCase{"EnterAsControlCode", character(13), KeyEvent::character(13)},
        PageKeyCase{"AccentedLetterInTheCodePage", character(U'\u00e9'), KeyEvent::character(130)},
        PageKeyCase{"HalfInTheCodePage", character(U'\u00bd'), KeyEvent::character(171)},
        PageKeyCase{"NoBreakSpaceIsByte255", character(U'\u00a0'), KeyEvent::character(255)},
        PageKeyCase{"EuroSignIsUnknown", character(U'\u20ac'), KeyEvent::unknown()},
        PageKeyCase{"CyrillicIsUnknown", character(U'\u044f'), KeyEvent::unknown()},
        PageKeyCase{"DeleteCharacterIsUnknown", character(0x7F), KeyEvent::unknown()},
        PageKeyCase{"BeyondTheBasicPlaneIsUnknown", character(U'\U0001F600'), KeyEvent::unknown()},
        PageKeyCase{"F1", key::kExtended << key::kKindShift | 59, KeyEvent::extended(59)},
        PageKeyCase{"CtrlBreak", key::kBreak << key::kKindShift, KeyEvent::breakKey()},
        PageKeyCase{"AKindTheModuleDoesNotKnow", 9 << key::kKindShift | 65, KeyEvent::none()}),
    testing_support::byName);

}  // namespace
