// Renders the tutorial's screens from the real screen model to SVG pictures, with a
// fixed clock, for the README. Usage: render_screens OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "leaving/leaving.hpp"
#include "menu/menu.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "tools/pictures/svg.hpp"
#include "tutorial/chapters/chapters.hpp"
#include "tutorial/tutorial.hpp"

namespace {

// Thrown in place of a blocking key wait or a process exit, and caught in main. It unwinds out of
// the drawing code and leaves the screen model as last drawn.
struct Ended {};

// Keys never come; the clock stands still; ending the process only stops drawing.
class StillDevice final : public platform::ConsoleDevice {
public:
    void present(const console::Screen&) override {}
    // A poll gets "no key" and the caller carries on; a blocking wait could never be met, so it
    // ends the picture.
    platform::KeyEvent nextKey(bool wait) override {
        if (wait) throw Ended{};
        return platform::KeyEvent::none();
    }
    void discardKeys() override {}
    void bell() override {}
    // The same reading on every call keeps any date or time on a screen identical from run to run.
    platform::ClockReading clock() override { return {2026, 7, 4, 10, 15, 42, 0}; }
    void restore() override {}
};

// No section-I program anywhere, so the hand-over stops at the stand-by screen.
class StillProcess final : public platform::Process {
public:
    // Throwing honours [[noreturn]] without ending the program, so the remaining pictures still
    // get drawn.
    [[noreturn]] void exit(int) override { throw Ended{}; }
    char currentDrive() override { return 'C'; }
    platform::DirectoryStatus currentDirectory(char, platform::DirectoryText& path) override {
        path = platform::DirectoryText{"\\TUTOR"};
        return platform::DirectoryStatus::Ok;
    }
    platform::FileError probeProgramFile(const platform::ProgramFile&) override {
        return platform::FileError::NotFound;
    }
    platform::StartFailure startProgram(const platform::ProgramFile&) override {
        return platform::StartFailure::Other;
    }
    void writeOutput(std::string_view) override {}
    platform::Redirection redirection() override { return {true, true}; }
    void closeAllFiles() override {}
};

struct Picture {
    const char* file;
    std::function<void()> draw;
};

// Every picture shares one screen model, so each starts from a reset. The colour is set before
// clearing because the clearing fills the cells with the current colours.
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
    StillProcess process;
    // Registered by address: both objects live in main, so they outlast every draw call below.
    platform::setConsoleDevice(&device);
    platform::setProcess(&process);
    const std::vector<Picture> pictures = {
        {"menu.svg", [] { menu::drawMenuScreen(); }},
        {"chapter-one.svg", [] { tutorial::showPage(tutorial::moreDosCommandsChapter.pages[0]); }},
        {"chapter-two.svg", [] { tutorial::showPage(tutorial::configSysChapter.pages[1]); }},
        {"chapter-three.svg", [] { tutorial::showPage(tutorial::commonErrorsChapter.pages[2]); }},
        {"exit.svg", [] { leaving::showExitScreen(); }},
        {"stand-by.svg", [] { leaving::returnToSectionOne(); }},
    };
    for (const Picture& picture : pictures) {
        startUp();
        // A draw may return normally or stop by Ended; either way the model holds the picture to
        // write.
        try {
            picture.draw();
        } catch (const Ended&) {
        }
        std::string path = std::string(argv[1]) + "/" + picture.file;
        // Binary mode keeps line endings the same on every platform. The stream does not create
        // directories, so OUTPUT_DIR must already exist.
        std::ofstream out(path, std::ios::binary);
        out << pictures::toSvg(console::screen());
        // A failed open shows up here too, since the stream is then already in a failed state and
        // the insertion writes nothing.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
