// A scripted console device and process for unit tests: keys come from a queue,
// the clock is fixed, the bell and presents are counted, and ending the process
// throws so a test can catch it.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
    // A key typed only once the program waits for one: after the keys above, each
    // of these arrives at a wait of its own.
    void pressAtAWait(platform::KeyEvent key) { atWaits.push_back(key); }

    void present(const console::Screen& screen) override {
        ++presents;
        lastPresented = screen;
    }
    platform::KeyEvent nextKey(bool wait) override {
        if (keys.empty() && wait && !atWaits.empty()) {
            keys.push_back(atWaits.front());
            atWaits.pop_front();
        }
        if (keys.empty()) {
            if (wait) throw OutOfKeys{};
            ++emptyPolls;
            return platform::KeyEvent::none();
        }
        if (wait) {
            ++blockingReads;
            events.push_back("wait key");
        }
        platform::KeyEvent key = keys.front();
        keys.pop_front();
        return key;
    }
    void discardKeys() override {
        events.push_back("discard");
        discarded += static_cast<int>(keys.size());
        keys.clear();
        keys.swap(keysAfterDiscard);
    }
    void bell() override {
        ++bells;
        bellScreens.push_back(lastPresented);
    }
    platform::ClockReading clock() override {
        ++clockReads;
        return now;
    }
    void restore() override {
        ++restores;
        events.push_back("restore");
    }
    [[noreturn]] void exit(int code) override {
        events.push_back("exit " + std::to_string(code));
        throw ProcessExit{code};
    }

    // --- process and file services: a drive's directory from `directories` (a
    // drive missing there cannot be read), probes and starts answered as set ---
    char currentDrive() override { return drive; }
    platform::DirectoryStatus currentDirectory(char of, platform::DirectoryText& path) override {
        auto found = directories.find(of);
        if (found == directories.end()) return platform::DirectoryStatus::Unreadable;
        if (found->second.size() > path.capacity()) return platform::DirectoryStatus::TooLong;
        path.clear();
        path.append(found->second);
        return platform::DirectoryStatus::Ok;
    }
    platform::FileError probeProgramFile(const platform::ProgramFile& file) override {
        events.push_back("probe " + std::string(file.fullName));
        return probeResult;
    }
    platform::StartFailure startProgram(const platform::ProgramFile& file) override {
        events.push_back("start " + std::string(file.fullName));
        return startResult;
    }
    void writeOutput(std::string_view text) override {
        output += text;
        events.push_back("output " + std::string(text));
    }
    platform::Redirection redirection() override { return redirected; }
    void closeAllFiles() override { events.push_back("close files"); }

    std::deque<platform::KeyEvent> keys;
    // Keys typed only once the waiting ones have been thrown away.
    std::deque<platform::KeyEvent> keysAfterDiscard;
    std::deque<platform::KeyEvent> atWaits;
    platform::ClockReading now{2026, 7, 4, 10, 15, 42, 50};
    int presents = 0, bells = 0, clockReads = 0, restores = 0, discarded = 0;
    int emptyPolls = 0, blockingReads = 0;
    console::Screen lastPresented;
    std::deque<console::Screen> bellScreens;

    char drive = 'C';
    std::map<char, std::string> directories{{'C', "/TUTOR/DOS"}};
    platform::FileError probeResult = platform::FileError::None;
    platform::StartFailure startResult = platform::StartFailure::Other;
    platform::Redirection redirected{};
    std::string output;               // everything written to standard output
    std::vector<std::string> events;  // restores, probes, starts, outputs, key reads, in order
};

// A row of the console's model as a std::string, for readable comparisons.
inline std::string rowOf(int row) {
    return std::string(console::screen().rowText(row).view());
}

}  // namespace testing_support
