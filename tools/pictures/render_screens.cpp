// Renders the tutorial's screens from the real screen model to SVG pictures, with a
// fixed clock, for the README. Usage: render_screens OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "menu/menu.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "tools/pictures/svg.hpp"

namespace {

struct Ended {};

// Keys never come; the clock stands still; ending the process only stops drawing.
class StillDevice final : public platform::ConsoleDevice {
public:
    void present(const console::Screen&) override {}
    platform::KeyEvent nextKey(bool wait) override {
        if (wait) throw Ended{};
        return platform::KeyEvent::none();
    }
    void discardKeys() override {}
    void bell() override {}
    platform::ClockReading clock() override { return {2026, 7, 4, 10, 15, 42, 0}; }
    void restore() override {}
};

struct Picture {
    const char* file;
    std::function<void()> draw;
};

void startUp() {
    console::screen().reset();
    console::setScreenWidth(80);
    console::setColour(15, 1, 1);
    console::hideKeyLine();
    console::clearScreen();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    StillDevice device;
    platform::setConsoleDevice(&device);
    const std::vector<Picture> pictures = {
        {"menu.svg", [] { menu::drawMenuScreen(); }},
    };
    for (const Picture& picture : pictures) {
        startUp();
        try {
            picture.draw();
        } catch (const Ended&) {
        }
        std::string path = std::string(argv[1]) + "/" + picture.file;
        std::ofstream out(path, std::ios::binary);
        out << pictures::toSvg(console::screen());
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
