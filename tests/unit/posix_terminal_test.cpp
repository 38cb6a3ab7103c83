// The raw-mode guard and the console device on a real pseudo-terminal: modes in
// and back out, keys in order through poll(), discards, resizes and hang-ups.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/screen.hpp"
#include "platform/posix/posix_platform.hpp"
#include "platform/posix/raw_mode.hpp"
#include "platform/posix/terminal_device.hpp"
#include "tests/param_names.hpp"
#include "tests/unit/posix_emulator.hpp"

namespace {

using platform::KeyEvent;
using platform::posix::Charset;
using platform::posix::RawModeGuard;
using platform::posix::TerminalDevice;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 5s;

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

// A pseudo-terminal: the program's side (`slave`) and the user's (`master`),
// whose output a thread reads all the time, as a terminal would, so that a large
// frame never blocks the program's write.
class Pty {
public:
    explicit Pty(int rows = 25, int columns = 80) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
        reader_ = std::thread([this] { readAll(); });
    }
    ~Pty() {
        hangUp();
        close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void type(std::string_view bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the program wrote, up to and with `end` (or all of it at the deadline).
    std::string readUntil(std::string_view end) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, kDeadline, [&] { return output_.find(end) != std::string::npos; });
        std::size_t at = output_.find(end);
        std::size_t size = at == std::string::npos ? output_.size() : at + end.size();
        std::string got = output_.substr(0, size);
        output_.erase(0, size);
        return got;
    }
    // Everything the program has written so far: a marker written after it on the
    // program's side comes out last, so no guessing how long to wait.
    std::string drain() {
        static constexpr std::string_view kMarker = "\x01<drained>";
        EXPECT_EQ(write(slave, kMarker.data(), kMarker.size()),
                  static_cast<ssize_t>(kMarker.size()));
        std::string got = readUntil(kMarker);
        if (got.size() >= kMarker.size()) got.resize(got.size() - kMarker.size());
        return got;
    }
    // Waits until input typed on the master side can be read on the slave side.
    bool inputArrived() const {
        pollfd p{slave, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) == 1;
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    void resize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master, TIOCSWINSZ, &size);
    }
    void hangUp() {
        if (master < 0) return;
        stop_ = true;
        reader_.join();
        close(master);
        master = -1;
    }

    int master = -1, slave = -1;

private:
    void readAll() {
        while (!stop_) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0 || (p.revents & POLLIN) == 0) continue;
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
            arrived_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string output_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

TEST(RawModeGuard, EntersRawModeAndRestoresTheModesExactlyOnce) {
    Pty pty;
    termios before = pty.modes();
    {
        RawModeGuard guard;
        ASSERT_TRUE(guard.enter(pty.slave));
        termios raw = pty.modes();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        EXPECT_EQ(raw.c_iflag & IXON, 0u);
        EXPECT_NE(raw.c_iflag & ICRNL, 0u);  // Enter typed ahead stays a line end
        EXPECT_EQ(raw.c_cc[VMIN], 1);
        // Cursor hidden, no autowrap, what other programs may have left on put off
        // (line drawing, insert and origin modes, mouse reports), whole-screen scrolling.
        EXPECT_EQ(pty.readUntil("\033[r"),
                  "\033[?25l\033[?7l\033(B\017\033[4l\033[?6l"
                  "\033[?9l\033[?1000l\033[?1002l\033[?1003l\033[r");

        // Below the last row: the line feed scrolls, in the colours reset before it.
        guard.setLeaveRow(25, true);
        guard.restore();
        EXPECT_TRUE(sameModes(pty.modes(), before));
        EXPECT_EQ(pty.readUntil("\033[?25h"), "\033[0m\033[?7h\033[25H\r\n\033[0 q\033[?25h");
        EXPECT_FALSE(guard.raw());

        guard.restore();
        EXPECT_FALSE(guard.resume());  // the restore was final
        EXPECT_EQ(pty.drain(), "");    // nothing sent by the second restore or resume
    }
    EXPECT_TRUE(sameModes(pty.modes(), before));
}

// Resuming needs the terminal as our controlling one, in the foreground: a child
// in a session of its own.
TEST(RawModeGuard, AStopPutsTheModesBackAndAContinueEntersRawModeAgain) {
    std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the pty has its reader thread
    Pty pty;
    termios before = pty.modes();
    EXPECT_EXIT(
        {
            setsid();
            ioctl(pty.slave, TIOCSCTTY, 0);
            RawModeGuard guard;
            bool ok = guard.enter(pty.slave);
            guard.suspend();
            ok = ok && sameModes(pty.modes(), before) && !guard.raw();
            ok = ok && guard.resume() && (pty.modes().c_lflag & ICANON) == 0;
            guard.restore();
            ok = ok && sameModes(pty.modes(), before) && !guard.resume();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

struct HungUp {};

// The device on a pty, with the signals' news and the clock under the test's hand.
class DeviceOnPty : public ::testing::Test {
protected:
    DeviceOnPty() {
        if (pipe(wake_) != 0) throw std::runtime_error("pipe");
        fcntl(wake_[0], F_SETFL, O_NONBLOCK);
        guard_.enter(pty_.slave);
        pty_.drain();
        platform::posix::DeviceHooks hooks;
        hooks.wakeFd = wake_[0];
        hooks.takeEvents = [this] {
            char drain[16];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
            platform::posix::signals::Events taken = events_;
            events_ = {};
            return taken;
        };
        hooks.restoreSignals = [this] { ++signalRestores_; };
        hooks.hangUp = [] { throw HungUp{}; };
        hooks.now = [this] {
            if (clock_) return clock_();
            return std::chrono::duration_cast<platform::posix::Millis>(
                Clock::now().time_since_epoch());
        };
        device_.emplace(pty_.slave, platform::posix::TerminalTraits{Charset::Utf8}, guard_,
                        std::move(hooks));
    }
    ~DeviceOnPty() override {
        device_.reset();
        guard_.restore();
        close(wake_[0]);
        close(wake_[1]);
    }
    void signal(platform::posix::signals::Events events) {
        events_ = events;
        ASSERT_EQ(write(wake_[1], "w", 1), 1);
    }
    TerminalDevice& device() { return *device_; }

    Pty pty_;
    RawModeGuard guard_;
    int wake_[2] = {-1, -1};
    platform::posix::signals::Events events_;
    int signalRestores_ = 0;
    std::function<platform::posix::Millis()> clock_;  // empty: the real one
    std::optional<TerminalDevice> device_;
};

TEST_F(DeviceOnPty, KeysComeInTheOrderTypedAndWaitBetweenCalls) {
    pty_.type("ab\033[A\r\033OP");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('a'));
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('b'));
    pty_.type("z");
    EXPECT_EQ(device().nextKey(false), KeyEvent::extended(platform::scan::Up));
    EXPECT_EQ(device().nextKey(false), KeyEvent::character(13));
    EXPECT_EQ(device().nextKey(true), KeyEvent::extended(platform::scan::F1));
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('z'));
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
}

TEST_F(DeviceOnPty, ALoneEscArrivesAsEscAfterTheWait) {
    pty_.type("\033");
    auto start = Clock::now();
    EXPECT_EQ(device().nextKey(true), KeyEvent::character(27));
    // The device keeps time in whole milliseconds, so it may act up to one early.
    EXPECT_GE(Clock::now() - start, platform::posix::kEscapeWait - std::chrono::milliseconds(1));
}

TEST_F(DeviceOnPty, DiscardThrowsAwayQueuedKeysAndWhatTheTerminalHolds) {
    pty_.type("de");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('d'));  // 'e' waits in the queue
    pty_.type("fgh\033[");
    ASSERT_TRUE(pty_.inputArrived());
    device().discardKeys();
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
    pty_.type("A");  // the rest of the sequence typed before the discard
    pty_.type("i");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('i'));
}

TEST_F(DeviceOnPty, InterruptsFromOutsideAreCtrlBreakInTheQueue) {
    pty_.type("x");
    ASSERT_TRUE(pty_.inputArrived());
    signal({2, false, false});
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('x'));
    EXPECT_EQ(device().nextKey(true), KeyEvent::breakKey());
    EXPECT_EQ(device().nextKey(true), KeyEvent::breakKey());
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
}

// Whether it rings is the reader's affair: the line editor rings, a page does not.
TEST_F(DeviceOnPty, ACharacterTheCodePageLacksIsTheUnknownKeyAndRingsNothingByItself) {
    pty_.type(
        "\xe2\x82\xac"
        "q");  // €
    EXPECT_EQ(device().nextKey(true), KeyEvent::unknown());
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('q'));
    EXPECT_EQ(pty_.drain(), "");
    device().bell();
    EXPECT_EQ(pty_.drain(), "\a");
}

// Esc and the key typed after it, arriving together (as tmux and screen send them).
TEST_F(DeviceOnPty, EscAndAKeyTogetherAreBothKeys) {
    pty_.type("\0332");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character(27));
    EXPECT_EQ(device().nextKey(false), KeyEvent::character('2'));
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
}

TEST_F(DeviceOnPty, AResizeWhileWaitingRepaintsAtOnceFromTheLastModel) {
    posix_testing::Emulator emulator(25, 80);
    console::Screen s = posix_testing::pattern();
    s.setColour(7, 0, 4);
    device().present(s);
    emulator.feed(pty_.drain());
    ASSERT_EQ(posix_testing::differences(emulator, s, Charset::Utf8), "");

    pty_.resize(30, 100);
    emulator.resize(30, 100);
    signal({0, true, false});
    pty_.type("k");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('k'));
    emulator.feed(pty_.drain());
    EXPECT_EQ(posix_testing::differences(emulator, s, Charset::Utf8, 2, 10), "");
    EXPECT_EQ(emulator.bg(30, 100), posix_testing::ansiIndexOf(4));
    EXPECT_EQ(emulator.bg(1, 1), posix_testing::ansiIndexOf(4));
}

TEST_F(DeviceOnPty, AContinueRepaintsEverythingWhileWaiting) {
    posix_testing::Emulator emulator(25, 80);
    console::Screen s = posix_testing::pattern();
    s.setCursorShown(true);
    s.placeCursor(20, 54);
    device().present(s);
    emulator.feed(pty_.drain());
    emulator.feed("\033[0m\033[2J\033[?25l");  // the shell had the terminal meanwhile
    signal({0, false, true});
    pty_.type("k");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('k'));
    emulator.feed(pty_.drain());
    EXPECT_EQ(posix_testing::differences(emulator, s, Charset::Utf8), "");
    EXPECT_TRUE(emulator.cursorVisible());
    EXPECT_EQ(emulator.cursorRow(), 20);
    EXPECT_EQ(emulator.cursorColumn(), 54);
}

TEST_F(DeviceOnPty, AHangUpRestoresAndEndsInsteadOfSpinning) {
    pty_.hangUp();
    EXPECT_THROW(device().nextKey(true), HungUp);
    EXPECT_FALSE(guard_.raw());
    EXPECT_EQ(signalRestores_, 1);
}

TEST_F(DeviceOnPty, RestoreLeavesTheCursorAtColumn1BelowWhatTheScreenShows) {
    console::Screen s;
    s.moveCursor(22, 9);
    s.printText("*Break*");
    device().present(s);
    pty_.drain();
    device().restore();
    EXPECT_EQ(pty_.drain(), "\033[0m\033[?7h\033[23H\033[0 q\033[?25h");
    EXPECT_FALSE(guard_.raw());
    device().restore();
    EXPECT_EQ(signalRestores_, 2);  // harmless twice: the dispositions are put back each time
}

TEST_F(DeviceOnPty, TextOnTheLastRowIsLeftByALineFeedThatScrolls) {
    console::Screen s;
    s.setCell(25, 80, 'x');
    device().present(s);
    pty_.drain();
    device().restore();
    EXPECT_EQ(pty_.drain(), "\033[0m\033[?7h\033[25H\r\n\033[0 q\033[?25h");
}

// A report waiting for its key has not ended its line; one that has is left as is.
TEST_F(DeviceOnPty, AfterPlainOutputTheCursorGoesOnFromItOnALineOfItsOwn) {
    device().present(console::Screen{});
    device().releaseScreen();
    device().plainOutput("\r\nFile not found\r\n");
    device().plainOutput("\r\nHit any key to return to system");
    pty_.drain();
    device().restore();
    EXPECT_EQ(pty_.drain(), "\033[0m\033[?7h\r\n\033[0 q\033[?25h");
}

// The terminal types that are refused at start, and a few of the many that are not.
TEST(TerminalType, OnlyAnUnknownOrDumbTerminalIsRefused) {
    for (const char* refused :
         {static_cast<const char*>(nullptr), "", "dumb", "dumb-emacs-ansi", "unknown"}) {
        EXPECT_FALSE(platform::posix::terminalTypeShowsTheScreen(refused))
            << (refused == nullptr ? "(not set)" : refused);
    }
    for (const char* shown :
         {"xterm", "xterm-256color", "screen", "screen.xterm-256color", "tmux-256color", "linux",
          "vt100", "vt220", "rxvt-unicode-256color", "xterm-kitty", "alacritty", "foot",
          "st-256color", "ansi", "eterm-color", "dumbterm"}) {
        EXPECT_TRUE(platform::posix::terminalTypeShowsTheScreen(shown)) << shown;
    }
}

// What a terminal answers the start-up probe, and so what the renderer may repeat
// and which glyphs it draws.
struct ProbeCase {
    const char* name;
    std::string answer;  // to the cursor position request
    platform::posix::Repeats repeats;
    Charset charset = Charset::Utf8;  // ASCII stand-ins where the block is drawn wide
};

class RepeatProbe : public DeviceOnPty, public ::testing::WithParamInterface<ProbeCase> {};

constexpr std::string_view kProbe = "\nx\033[2b\u2588\033[4b\033[6n";

TEST_P(RepeatProbe, TheAnswerSaysWhichGlyphsRepeat) {
    const ProbeCase& c = GetParam();
    device().startProbe();
    EXPECT_EQ(pty_.drain(), kProbe);
    pty_.type(c.answer);
    ASSERT_TRUE(pty_.inputArrived());
    EXPECT_EQ(device().nextKey(false), KeyEvent::none()) << "the answer read as a key";
    EXPECT_EQ(device().renderer().traits().repeats, c.repeats);
    EXPECT_EQ(device().renderer().traits().charset, c.charset);
}

// The column the cursor reaches: 3, plus 2 where ASCII repeats, plus 4 where the
// block does; 4, plus 2, plus 8 where the block is drawn two columns wide.
INSTANTIATE_TEST_SUITE_P(
    Answers, RepeatProbe,
    ::testing::Values(ProbeCase{"NothingRepeats", "\033[2;3R", platform::posix::Repeats::None},
                      ProbeCase{"AsciiOnly", "\033[2;5R", platform::posix::Repeats::Ascii},
                      ProbeCase{"EveryGlyph", "\033[2;9R", platform::posix::Repeats::All},
                      ProbeCase{"BlocksButNotAscii", "\033[2;7R", platform::posix::Repeats::None},
                      ProbeCase{"WideBlocksNothingRepeats", "\033[2;4R",
                                platform::posix::Repeats::None, Charset::Ascii},
                      ProbeCase{"WideBlocksAsciiOnly", "\033[2;6R", platform::posix::Repeats::Ascii,
                                Charset::Ascii},
                      ProbeCase{"WideBlocksEveryGlyph", "\033[2;14R",
                                platform::posix::Repeats::Ascii, Charset::Ascii},
                      ProbeCase{"AColumnNoCaseReaches", "\033[2;8R",
                                platform::posix::Repeats::None}),
    testing_support::byName);

// Keys typed while the answer is awaited come in the order typed, and an answer
// that comes in pieces is still one answer.
TEST_F(DeviceOnPty, KeysTypedWhileTheProbeWaitsAreKeptInOrder) {
    std::thread terminal([this] {
        pty_.readUntil("\033[6n");
        pty_.type("ab\033[2;");
        pty_.type("9Rc");
    });
    device().startProbe();
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('a'));
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('b'));
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('c'));
    terminal.join();
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
    EXPECT_EQ(device().renderer().traits().repeats, platform::posix::Repeats::All);
}

// The start does not wait for a terminal that does not answer (the clock here runs
// a second a look), and an answer that comes long after is still taken, no key.
TEST_F(DeviceOnPty, AnAnswerIsTakenWheneverItComes) {
    platform::posix::Millis now{0};
    clock_ = [&now] { return now += std::chrono::seconds(1); };
    device().startProbe();
    EXPECT_EQ(pty_.drain(), kProbe);
    EXPECT_EQ(device().renderer().traits().repeats, platform::posix::Repeats::None);
    clock_ = nullptr;
    pty_.type("q\033[2;9R");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('q'));
    EXPECT_EQ(device().nextKey(false), KeyEvent::none());
    EXPECT_EQ(device().renderer().traits().repeats, platform::posix::Repeats::All);
}

// Keys typed ahead of the start stay ahead of the answer: the probe waits until
// they have been read, and then draws over the screen, which is drawn again.
TEST_F(DeviceOnPty, KeysTypedAheadPutTheProbeOffUntilTheyAreRead) {
    posix_testing::Emulator emulator(25, 80);
    pty_.type("q");
    ASSERT_TRUE(pty_.inputArrived());
    device().startProbe();
    EXPECT_EQ(pty_.drain(), "");
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('q'));
    console::Screen s = posix_testing::pattern();
    device().present(s);
    emulator.feed(pty_.drain());
    std::thread terminal([this] {
        pty_.readUntil("\033[6n");
        pty_.type("\033[2;9Rk");
    });
    EXPECT_EQ(device().nextKey(true), KeyEvent::character('k'));
    terminal.join();
    std::string sent = pty_.drain();
    emulator.feed(sent);
    EXPECT_EQ(device().renderer().traits().repeats, platform::posix::Repeats::All);
    EXPECT_EQ(posix_testing::differences(emulator, s, Charset::Utf8), "");
}

}  // namespace
