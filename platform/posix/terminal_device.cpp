#include "platform/posix/terminal_device.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"
#include "platform/posix/write_all.hpp"

namespace platform::posix {

namespace {
// How often, in milliseconds, a program continued in the background looks whether
// the terminal is its own again.
constexpr int kTerminalRecheck = 100;
}  // namespace

ClockReading localClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    ClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
    reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return reading;
}

TerminalDevice::TerminalDevice(int tty, TerminalTraits traits, RawModeGuard& guard,
                               DeviceHooks hooks)
    : tty_(tty),
      guard_(guard),
      hooks_(std::move(hooks)),
      renderer_(
          traits,
          [this](std::string_view bytes) {
              // A signal's way out while the frame is on its way moves below what
              // either frame shows: the one being replaced or the one coming.
              noteLeaveRow(std::max(leaveRow_, renderer_.leaveRow()));
              send(bytes);
          },
          querySize()) {
    if (!hooks_.now) {
        hooks_.now = [] {
            return std::chrono::duration_cast<Millis>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
    }
    // Raw mode came in with the cursor hidden, and in the top left corner, where
    // setting the scroll region leaves it.
    if (guard_.raw()) {
        renderer_.noteCursorHidden();
        renderer_.noteCursorAt(0, 0);
    }
}

// Drawn from the top left corner at start, where the raw mode's entry left the
// cursor, or from anywhere later; either way the cursor ends on row 2 at a column
// that is not known until the answer says.
void TerminalDevice::sendProbe() {
    TerminalSize size = renderer_.size();
    if (size.rows < 2 || size.columns < 16) return;
    bool fromTopLeft = renderer_.cursorKnownAt(0, 0);
    send(probe_.ask(renderer_.traits().charset, fromTopLeft, hooks_.now()));
    decoder_.awaitPositionReport(probe_.due());
    if (hooks_.holdStops) hooks_.holdStops(true);
    renderer_.noteCursorAt(1, -1);
    drawnSinceProbe_ = false;
}

void TerminalDevice::startProbe() {
    if (!guard_.raw()) return;
    if (inputWaiting()) {
        probeDeferred_ = true;
        return;
    }
    sendProbe();
    // A terminal at hand has answered by the end of the grace; a key typed meanwhile
    // ends the wait, the program having something to do.
    Millis end = hooks_.now() + kProbeGrace;
    while (probe_.owed() && keys_.empty()) {
        auto left = (end - hooks_.now()).count();
        pollfd ready{tty_, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        readTerminal();
    }
}

void TerminalDevice::takeProbeAnswer(int row, int column) {
    std::optional<ProbeFinding> finding = probe_.take(row, column);
    if (!probe_.owed()) {
        decoder_.awaitPositionReport(Millis{0});
        if (hooks_.holdStops) hooks_.holdStops(false);
    }
    if (!finding) return;
    // Nothing drawn since: the answer says where the cursor stands.
    if (!drawnSinceProbe_) renderer_.noteCursorAt(row - 1, column - 1);
    renderer_.setRepeats(finding->repeats);
    if (finding->wideBlocks && renderer_.traits().charset != Charset::Ascii) {
        renderer_.setCharset(Charset::Ascii);
        renderer_.invalidate();
        if (showing()) render(last_);
    }
}

// Reads what comes until the answer, and no longer than it is due. Whatever came
// before it was typed ahead: for whoever reads next when we are leaving (given
// back), else for us (the keys are queued).
void TerminalDevice::awaitProbeAnswer(bool leaving) {
    if (!probe_.owed() || !guard_.raw()) return;
    std::string read;
    std::size_t sequenceStart = 0;  // where the sequence the decoder holds began
    while (probe_.owed()) {
        auto left = (probe_.due() - hooks_.now()).count();
        if (left <= 0) break;
        pollfd ready{tty_, POLLIN, 0};
        int got = ::poll(&ready, 1, static_cast<int>(left));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || (ready.revents & POLLIN) == 0) break;
        char byte = 0;
        ssize_t n = ::read(tty_, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        if (!decoder_.pending()) sequenceStart = read.size();
        read += byte;
        takeByte(static_cast<std::uint8_t>(byte));
    }
    // The answer, or a start of it cut off by the bound, is not given back.
    bool answered = !probe_.owed();
    std::size_t typed = answered || decoder_.pending() ? sequenceStart : read.size();
    if (typed == 0 || !leaving) return;
    giveBack(std::string_view(read).substr(0, typed));
}

// Keys typed ahead, put back into the terminal's queue in the order typed: behind
// them first whatever waits there already, so that it follows them again. Where
// the system does not let a program put input back (TIOCSTI refused) they are
// lost; that only happens to keys typed before the probe reached the terminal.
void TerminalDevice::giveBack(std::string_view typed) {
    std::string bytes(typed);
    while (inputWaiting()) {
        char byte = 0;
        if (::read(tty_, &byte, 1) != 1) break;
        bytes += byte;
    }
    for (char byte : bytes) {
        if (ioctl(tty_, TIOCSTI, &byte) != 0) break;
    }
}

bool TerminalDevice::inputWaiting() const {
    pollfd pending{tty_, POLLIN, 0};
    return ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN) != 0;
}

TerminalSize TerminalDevice::querySize() const {
    winsize size{};
    // A terminal that cannot tell its size (a serial line, say) is taken for the
    // standard screen.
    if (ioctl(tty_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
    return {size.ws_row, size.ws_col};
}

void TerminalDevice::send(std::string_view bytes) {
    if (!writeAll(tty_, bytes.data(), bytes.size())) hangUp();
}

void TerminalDevice::hangUp() {
    hungUp_ = true;
    restore();
    if (hooks_.hangUp) hooks_.hangUp();
    signals::endAsHangUp();
}

void TerminalDevice::noteLeaveRow(int row) {
    leaveRow_ = row;
    // Below the terminal's last row only a line feed on it gets to.
    int last = renderer_.size().rows;
    guard_.setLeaveRow(std::min(row, last), row > last);
}

void TerminalDevice::render(const console::Screen& screen) {
    if (renderer_.present(screen) > 0) drawnSinceProbe_ = true;
    noteLeaveRow(renderer_.leaveRow());
}

void TerminalDevice::present(const console::Screen& screen) {
    takeSignals(false);
    if (released_) return;
    last_ = screen;
    presented_ = true;
    // Continued in the background, the terminal is the shell's: the screen is drawn
    // when it is ours again.
    if (!guard_.raw()) return;
    render(screen);
}

void TerminalDevice::repaint() {
    if (!released_) {
        render(last_);
        return;
    }
    // The cursor where the plain output began, shown for a frame to take it there.
    console::Screen screen = last_;
    screen.setCursorShown(true);
    render(screen);
    screen.setCursorShown(false);
    render(screen);
    send("\033[0m");
    send(plainShown_);
    renderer_.forgetCursorPosition();
}

void TerminalDevice::takeSignals(bool waiting) {
    if (!hooks_.takeEvents) return;
    signals::Events events = hooks_.takeEvents();
    // A stop asked for while an answer was owed: the answer first (or what has come
    // of it by when it is due), so that the shell, which has the terminal while we
    // are stopped, does not read it.
    if (events.stopAsked) {
        awaitProbeAnswer(false);
        if (hooks_.stop) hooks_.stop();
        signals::Events after = hooks_.takeEvents();
        events.breaks += after.breaks;
        events.resized = events.resized || after.resized;
        events.continued = events.continued || after.continued;
    }
    for (int k = 0; k < events.breaks; ++k) keys_.push_back(KeyEvent::breakKey());
    bool regained = std::exchange(regained_, false);
    if (!events.resized && !events.continued && !regained) return;
    bool elsewhere = events.continued || regained;
    if (elsewhere) renderer_.invalidate();
    renderer_.resize(querySize());
    // While the program waits for a key nobody else will present: repaint now
    // from the last model. Not while continued in the background, where the
    // terminal is the shell's: the repaint comes when we are back in front. A
    // report standing over the screen comes back with it after another program had
    // the terminal, though a mere resize leaves it be.
    if (!presented_ || !guard_.raw()) return;
    if (released_ ? elsewhere : waiting) repaint();
}

// Takes bytes off the terminal one at a time, only until they make a keystroke:
// what the program never asks for stays in the terminal's own queue, so keys typed
// on the exit screen are still there for the shell when the program has ended.
void TerminalDevice::readTerminal() {
    for (;;) {
        char byte = 0;
        ssize_t got = ::read(tty_, &byte, 1);
        if (got == 0 || (got < 0 && errno == EIO)) hangUp();
        if (got < 0) return;  // EINTR, EAGAIN: nothing this time
        if (takeByte(static_cast<std::uint8_t>(byte))) return;
        if (!inputWaiting()) return;
    }
}

bool TerminalDevice::takeByte(std::uint8_t byte) {
    Millis now = hooks_.now();
    if (auto key = decoder_.expire(now)) keys_.push_back(*key);
    KeyDecoder::Result result = decoder_.feed(byte, now);
    if (result.status == KeyDecoder::Status::Key) {
        keys_.push_back(result.key);
        if (result.then.kind != KeyEvent::Kind::None) keys_.push_back(result.then);
    } else if (result.status == KeyDecoder::Status::PositionReport) {
        takeProbeAnswer(result.row, result.column);
    }
    return !keys_.empty();
}

void TerminalDevice::pump(bool wait) {
    int timeout = 0;
    if (wait) {
        timeout = -1;
        if (decoder_.pending()) {
            auto left = (decoder_.deadline() - hooks_.now()).count();
            timeout = static_cast<int>(std::clamp<decltype(left)>(left, 0, 1000));
        }
    }
    // Continued in the background, the terminal stays the shell's until it hands it
    // back, and no signal says when: look again now and then, and leave its input
    // alone meanwhile (reading it would only stop us).
    bool awaitingTerminal = guard_.wanted() && !guard_.raw();
    if (awaitingTerminal && wait && (timeout < 0 || timeout > kTerminalRecheck)) {
        timeout = kTerminalRecheck;
    }
    // (A hang-up still shows: poll reports it whatever events are asked for.)
    short ttyEvents = awaitingTerminal ? short{0} : short{POLLIN};
    pollfd fds[2] = {{tty_, ttyEvents, 0}, {hooks_.wakeFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready > 0) {
        if (fds[0].revents & POLLIN) {
            readTerminal();
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hangUp();
        }
    }
    if (awaitingTerminal && guard_.resume()) regained_ = true;
    // After the keys: those were typed before whatever signal woke us with them.
    takeSignals(wait);
    if (auto key = decoder_.expire(hooks_.now())) keys_.push_back(*key);
}

KeyEvent TerminalDevice::nextKey(bool wait) {
    for (;;) {
        if (!keys_.empty()) {
            KeyEvent key = keys_.front();
            keys_.pop_front();
            return key;
        }
        // Nothing typed ahead any more: the probe put off at start is asked now,
        // and the screen it drew over drawn again.
        if (wait && probeDeferred_ && guard_.raw() && !released_ && !inputWaiting()) {
            probeDeferred_ = false;
            sendProbe();
            renderer_.invalidate();
            if (showing()) render(last_);
        }
        pump(wait);
        if (!wait && keys_.empty()) return KeyEvent::none();
    }
}

void TerminalDevice::discardKeys() {
    // What the terminal holds goes too. It is read through the decoder first, so
    // that a sequence cut short here swallows the rest of its bytes when they come;
    // beyond a screenful of bytes the terminal's queue is simply flushed.
    for (int bytes = 0; bytes < 4096 && inputWaiting(); ++bytes) {
        readTerminal();
        keys_.clear();
    }
    tcflush(tty_, TCIFLUSH);
    takeSignals(false);
    keys_.clear();
    decoder_.discardPending();
}

void TerminalDevice::bell() {
    send("\a");
}

ClockReading TerminalDevice::clock() {
    return localClock();
}

// Plain output moves the terminal's cursor from here on; the restore leaves it
// where that output ends, on a line of its own.
void TerminalDevice::releaseScreen() {
    released_ = true;
    guard_.setLeaveRow(0, false);
}

void TerminalDevice::plainOutput(std::string_view text) {
    // It moved the cursor, which the renderer takes from frame to frame.
    renderer_.forgetCursorPosition();
    if (!released_ || text.empty()) return;
    guard_.setLeaveRow(0, text.back() != '\n');
    // A report is a few lines; more than a screenful is not shown again.
    constexpr std::size_t kMostKept = 4096;
    if (plainShown_.size() + text.size() <= kMostKept) plainShown_ += text;
}

void TerminalDevice::restore() {
    if (!hungUp_) awaitProbeAnswer(true);
    guard_.restore();
    if (hooks_.restoreSignals) hooks_.restoreSignals();
}

}  // namespace platform::posix
