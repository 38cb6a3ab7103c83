// The console device in a web page: the display goes to the page's canvas, keys
// come from its key events, the bell from Web Audio and the clock from the browser.
#pragma once

#include <string_view>

#include "console/screen.hpp"
#include "platform/platform.hpp"
#include "platform/web/display.hpp"

namespace platform::web {

class PageDevice final : public ConsoleDevice {
public:
    void present(const console::Screen& screen) override;
    KeyEvent nextKey(bool wait) override;
    void discardKeys() override;
    void bell() override;
    ClockReading clock() override;
    void releaseScreen() override;
    void restore() override;

    // Plain output, written over what stands on the page.
    void writePlain(std::string_view text);

private:
    void show();

    Display display_;
    bool released_ = false;
    bool shown_ = false;
    std::uint32_t revision_ = 0;
};

}  // namespace platform::web
