// A scripted console device and process for unit tests: keys come from a queue,
// the clock is fixed, the bell and presents are counted, and ending the process
// throws so a test can catch it.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"

namespace testing_support {

struct ProcessExit {
    int code;
};
// Thrown when a blocking read finds the script empty, so that a test never hangs.
struct OutOfKeys {};

class FakeDevice final : public platform::ConsoleDevice, public platform::Process {
public:
    FakeDevice() {
        platform::setConsoleDevice(this);
        platform::setProcess(this);
        console::screen().reset();
    }
    ~FakeDevice() {
        platform::setConsoleDevice(nullptr);
        platform::setProcess(nullptr);
    }

    // Typed text: each byte a character key.
    void type(std::string_view text) {
        for (char ch : text)
            keys.push_back(platform::KeyEvent::character(static_cast<unsigned char>(ch)));
    }
    void press(platform::KeyEvent key) { keys.push_back(key); }
    void pressExtended(std::uint8_t scan) { keys.push_back(platform::KeyEvent::extended(scan)); }

    void present(const console::Screen& screen) override {
        ++presents;
        lastPresented = screen;
    }
    platform::KeyEvent nextKey(bool wait) override {
        if (keys.empty()) {
            if (wait) throw OutOfKeys{};
            ++emptyPolls;
            return platform::KeyEvent::none();
        }
        if (wait) ++blockingReads;
        platform::KeyEvent key = keys.front();
        keys.pop_front();
        return key;
    }
    void discardKeys() override {
        discarded += static_cast<int>(keys.size());
        keys.clear();
    }
    void bell() override {
        ++bells;
        bellScreens.push_back(lastPresented);
    }
    platform::ClockReading clock() override {
        ++clockReads;
        return now;
    }
    void restore() override { ++restores; }
    [[noreturn]] void exit(int code) override { throw ProcessExit{code}; }

    std::deque<platform::KeyEvent> keys;
    platform::ClockReading now{2026, 7, 4, 10, 15, 42, 50};
    int presents = 0, bells = 0, clockReads = 0, restores = 0, discarded = 0;
    int emptyPolls = 0, blockingReads = 0;
    console::Screen lastPresented;
    std::deque<console::Screen> bellScreens;
};

// A row of the console's model as a std::string, for readable comparisons.
inline std::string rowOf(int row) {
    return std::string(console::screen().rowText(row).view());
}

}  // namespace testing_support
