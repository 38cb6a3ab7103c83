/*
 * Runs DOS commands in a headless DOSBox child process and turns the files they leave into values
 * a test can check. A DosBox object owns a temporary host directory that the emulator mounts as
 * C:, and this directory carries both input and results. A test first fills it with programs,
 * files and keys, then calls run(), which writes a configuration, starts the emulator and waits
 * for its end. Only then does result() have something to parse: the numbered screens, the last
 * screen and RESULT.TXT. A failed start or a missed deadline is reported as a test failure.
 */
#include "tests/dos/dosbox_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dos_e2e {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so result() then simply finds no fields.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scan codes of the character keys a script types, as a PC keyboard gives them.
std::uint8_t scanCodeOf(std::uint8_t ch) {
    // Keys next to each other in a row have consecutive scan codes, so a code is the row's start
    // plus the position: 'd' is at 2 in the third row, 0x1E + 2 = 0x20.
    static const std::string rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                       "\\zxcvbnm,./"};
    static const std::uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2B};
    static const std::string shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                          "|ZXCVBNM<>?"};
    switch (ch) {
        case ' ':
            return 0x39;
        case 13:
            return 0x1C;
        case 27:
            return 0x01;
        case 8:
            return 0x0E;
        case 3:
            return 0x2E;  // Ctrl-C
        default:
            break;
    }
    for (int row = 0; row < 4; ++row) {
        std::size_t at = rows[row].find(static_cast<char>(ch));
        // A shifted character comes from the same key, so 'D' gives 0x20 as well; the order of
        // both tables must match.
        if (at == std::string::npos) at = shifted[row].find(static_cast<char>(ch));
        if (at != std::string::npos) return static_cast<std::uint8_t>(starts[row] + at);
    }
    return 0;
}

// Needs at least 4008 bytes: 4000 of video memory, then the state bytes in the order of the
// runner's writeState().
SavedScreen savedScreenOf(const std::string& bytes) {
    SavedScreen saved;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    saved.display = scripts::Display::fromVideoMemory(data);
    const std::uint8_t* state = data + 4000;
    // The BIOS counts columns and rows from 0, the display from 1.
    saved.display.cursorColumn = state[0] + 1;
    saved.display.cursorRow = state[1] + 1;
    saved.cursorShape = static_cast<std::uint16_t>(state[3] << 8 | state[2]);
    // Bit 5 of the start line hides the cursor; the shape below masks it out, so a hidden cursor
    // still has one.
    saved.display.cursorShown = (state[3] & 0x20) == 0;
    // A block starts in the upper part of the cell: of 8 lines on a colour
    // adapter, of 14 on a monochrome one (mode 7).
    int underlineStart = state[6] == 7 ? 10 : 6;
    saved.display.cursorShape = (state[3] & 0x1F) < underlineStart
                                    ? console::CursorShape::Block
                                    : console::CursorShape::Underline;
    saved.border = state[4];
    saved.blink = state[5] != 0;
    saved.mode = state[6];
    saved.breakChecking = state[7] != 0;
    return saved;
}

std::string conf(const std::string& drive, const std::string& machine,
                 const std::vector<std::string>& commands) {
    std::string text =
        "[sdl]\nfullscreen=false\noutput=surface\nusescancodes=false\n"
        "[dosbox]\nmachine=" +
        machine +
        "\nmemsize=16\n"
        "[render]\nframeskip=0\naspect=false\nscaler=none\n"
        "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n"
        "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
        "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n"
        "[joystick]\njoysticktype=none\n"
        "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
        "[dos]\nxms=false\nems=false\numb=false\n"
        "[autoexec]\nmount c \"" +
        drive + "\"\nc:\n";
    for (const std::string& command : commands) text += command + "\n";
    // Without this last command DOSBox would stay at its prompt until the deadline.
    return text + "exit\n";
}

}  // namespace

int RunnerResult::exitCode() const {
    auto found = fields.find("exit");
    // When DOS refuses to start the program the runner writes "error" in place of "exit", which
    // gives -1 here.
    return found == fields.end() ? -1 : std::stoi(found->second);
}

std::string RunnerResult::field(const std::string& name) const {
    auto found = fields.find(name);
    return found == fields.end() ? "" : found->second;
}

std::vector<platform::KeyEvent> typed(std::string_view text) {
    std::vector<platform::KeyEvent> keys;
    for (char ch : text) {
        keys.push_back(platform::KeyEvent::character(static_cast<std::uint8_t>(ch)));
    }
    return keys;
}

std::uint16_t biosWordOf(platform::KeyEvent key) {
    switch (key.kind) {
        case platform::KeyEvent::Kind::Char:
            // For 'a' this is 0x1E61: scan code 0x1E, character 0x61.
            return static_cast<std::uint16_t>(scanCodeOf(key.code) << 8 | key.code);
        case platform::KeyEvent::Kind::Extended:
            return static_cast<std::uint16_t>(key.code << 8);
        case platform::KeyEvent::Kind::Break:
            return 0xFFFF;
        case platform::KeyEvent::Kind::None:
        case platform::KeyEvent::Kind::Unknown:
            break;
    }
    ADD_FAILURE() << "a key that the PC keyboard does not have";
    return 0;
}

// The drive's path is built from root_, so root_ must stay declared before drive_.
DosBox::DosBox() : drive_(root_ / "c") {
    fs::create_directory(drive_);
    fs::create_directory(root_ / "home");
}

void DosBox::copy(const std::string& hostPath, const std::string& name) {
    fs::copy_file(hostPath, drive_ + "/" + name, fs::copy_options::overwrite_existing);
}

void DosBox::write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // DOSBox can read it.
    std::ofstream(drive_ + "/" + name, std::ios::binary) << bytes;
}

void DosBox::makeDirectory(const std::string& name) {
    fs::create_directory(drive_ + "/" + name);
}

void DosBox::keys(const std::vector<platform::KeyEvent>& keys) {
    std::string bytes;
    for (platform::KeyEvent key : keys) {
        std::uint16_t word = biosWordOf(key);
        // Low byte first, because the runner reads the file straight into 16-bit words; it takes
        // at most 2048 of them.
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    write("KEYS.BIN", bytes);
}

bool DosBox::exists(const std::string& name) const {
    return fs::exists(drive_ + "/" + name);
}

std::string DosBox::read(const std::string& name) const {
    return readAll(drive_ + "/" + name);
}

void DosBox::installPrograms(bool withSectionOne) {
    copy(SECTIII_COM, "SECTIII.COM");
    // The runner depends on this name: with /F it opens RUN.COM repeatedly to use up the handles.
    copy(DOS_RUNNER, "RUN.COM");
    if (withSectionOne) copy(DOS_TOLVARE, "TOLVARE.EXE");
}

bool DosBox::run(const std::vector<std::string>& commands, std::chrono::seconds deadline) {
    std::string confPath = root_ / "dosbox.conf";
    std::ofstream(confPath) << conf(drive_, machine_, commands);
    std::string home = root_ / "home";
    std::string log = root_ / "dosbox.log";
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (in >= 0) dup2(in, STDIN_FILENO);
        execlp("dosbox", "dosbox", "-conf", confPath.c_str(), static_cast<char*>(nullptr));
        // Reached only if execlp failed. _exit keeps the copied test process from running its exit
        // handlers, and 127 is the status checked below.
        _exit(127);
    }
    // Waits on the process's descriptor, so that the deadline is the only limit.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (pidfd >= 0) {
        pollfd ready{pidfd, POLLIN, 0};
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count();
        int n;
        do {
            // The descriptor becomes readable when the process ends; 0 means the deadline passed.
            n = poll(&ready, 1, static_cast<int>(ms));
        } while (n < 0 && errno == EINTR);
        ended = n == 1;
        close(pidfd);
    }
    // Must come before waitpid, which would otherwise block for as long as DOSBox runs.
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ended) {
        ADD_FAILURE() << "DOSBox did not end within " << deadline.count() << " s";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        ADD_FAILURE() << "DOSBox did not run (is it installed?): " << readAll(log);
        return false;
    }
    return ended;
}

RunnerResult DosBox::result() const {
    RunnerResult result;
    // The runner numbers its screens from 001 without gaps, so the first missing file ends the
    // list.
    for (int wait = 1; wait < 1000; ++wait) {
        char name[16];
        std::snprintf(name, sizeof name, "W%03d.BIN", wait);
        if (!exists(name)) break;
        result.waits.push_back(savedScreenOf(read(name)));
    }
    if (exists("LAST.BIN")) result.last = savedScreenOf(read("LAST.BIN"));
    std::istringstream lines(read("RESULT.TXT"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word, prefix;
        while (words >> word) {
            std::size_t equals = word.find('=');
            if (equals == std::string::npos) {
                // A word without '=' prefixes the rest of its line: "before int1B=F000:0000"
                // becomes the field "before.int1B".
                prefix = word + ".";
                continue;
            }
            result.fields[prefix + word.substr(0, equals)] = word.substr(equals + 1);
        }
    }
    return result;
}

std::string scriptTestName(std::string_view script) {
    std::string name(script);
    // GoogleTest allows only letters, digits and underscores in the names of parameterized tests.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::map<std::string, long> dosLayout() {
    std::map<std::string, long> layout;
    // Reading stops at the first pair that does not parse; a missing file gives an empty map.
    std::istringstream lines(readAll(SECTIII_DOS_LAYOUT));
    std::string name;
    long value;
    while (lines >> name >> value) layout[name] = value;
    return layout;
}

}  // namespace dos_e2e
