#include "platform/posix/terminal_device.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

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

TerminalDevice::TerminalDevice(int tty, Charset charset, RawModeGuard& guard, DeviceHooks hooks,
                               ColourDepth depth, CursorDialect cursorDialect)
    : tty_(tty),
      guard_(guard),
      hooks_(std::move(hooks)),
      renderer_(
          charset, [this](std::string_view bytes) { send(bytes); }, querySize(), depth,
          cursorDialect) {
    if (!hooks_.now) {
        hooks_.now = [] {
            return std::chrono::duration_cast<Millis>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
    }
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
    restore();
    if (hooks_.hangUp) hooks_.hangUp();
    signals::endAsHangUp();
}

void TerminalDevice::render(const console::Screen& screen) {
    renderer_.present(screen);
    // Below the terminal's last row only a line feed on it gets to.
    int row = renderer_.leaveRow();
    int last = renderer_.size().rows;
    guard_.setLeaveRow(std::min(row, last), row > last);
}

void TerminalDevice::present(const console::Screen& screen) {
    takeSignals(false);
    if (released_) return;
    last_ = screen;
    presented_ = true;
    render(screen);
}

void TerminalDevice::takeSignals(bool waiting) {
    if (!hooks_.takeEvents) return;
    signals::Events events = hooks_.takeEvents();
    for (int k = 0; k < events.breaks; ++k) keys_.push_back(KeyEvent::breakKey());
    bool regained = std::exchange(regained_, false);
    if (!events.resized && !events.continued && !regained) return;
    if (events.continued || regained) renderer_.invalidate();
    renderer_.resize(querySize());
    // While the program waits for a key nobody else will present: repaint now
    // from the last model. Not while continued in the background, where the
    // terminal is the shell's: the repaint comes when we are back in front.
    if (waiting && presented_ && !released_ && guard_.raw()) render(last_);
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
        Millis now = hooks_.now();
        if (auto key = decoder_.expire(now)) keys_.push_back(*key);
        KeyDecoder::Result result = decoder_.feed(static_cast<std::uint8_t>(byte), now);
        if (result.status == KeyDecoder::Status::Key) {
            keys_.push_back(result.key);
            if (result.then.kind != KeyEvent::Kind::None) keys_.push_back(result.then);
        }
        if (!keys_.empty()) return;
        pollfd more{tty_, POLLIN, 0};
        if (::poll(&more, 1, 0) <= 0 || (more.revents & POLLIN) == 0) return;
    }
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
        pump(wait);
        if (!wait && keys_.empty()) return KeyEvent::none();
    }
}

void TerminalDevice::discardKeys() {
    // What the terminal holds goes too. It is read through the decoder first, so
    // that a sequence cut short here swallows the rest of its bytes when they come;
    // beyond a screenful of bytes the terminal's queue is simply flushed.
    for (int bytes = 0; bytes < 4096; ++bytes) {
        pollfd pending{tty_, POLLIN, 0};
        if (::poll(&pending, 1, 0) <= 0 || (pending.revents & POLLIN) == 0) break;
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
    if (released_ && !text.empty()) guard_.setLeaveRow(0, text.back() != '\n');
}

void TerminalDevice::restore() {
    guard_.restore();
    if (hooks_.restoreSignals) hooks_.restoreSignals();
}

}  // namespace platform::posix
