#include "platform/posix/terminal_device.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
          traits, [this](std::string_view bytes) { send(bytes); }, querySize()) {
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

namespace {

// The answer to a cursor position request on row 2, up to its column.
constexpr std::string_view kRowTwoAnswer = "\033[2;";

// Sorts what the terminal sent while a probe waited into the answers to position
// requests on row 2 (their columns) and everything else (typed keys), in order;
// what may be the start of an answer still coming stays in `bytes`.
void sortProbeReplies(std::string& bytes, std::string& typed, std::vector<int>& columns) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::string_view rest = std::string_view(bytes).substr(at);
        std::size_t prefix = std::min(rest.size(), kRowTwoAnswer.size());
        if (rest.substr(0, prefix) != kRowTwoAnswer.substr(0, prefix)) {
            typed += bytes[at++];
            continue;
        }
        std::size_t end = prefix;
        while (end < rest.size() && end < kRowTwoAnswer.size() + 4 && rest[end] >= '0' &&
               rest[end] <= '9') {
            ++end;
        }
        if (end == rest.size()) break;  // the rest has not come yet
        if (rest[end] != 'R' || end == kRowTwoAnswer.size()) {
            typed += bytes[at++];
            continue;
        }
        int column = 0;
        for (char digit : rest.substr(prefix, end - prefix)) column = column * 10 + (digit - '0');
        columns.push_back(column);
        at += end + 1;
    }
    bytes.erase(0, at);
}

}  // namespace

// Written on row 2 (an answer on row 1 would read as a modified F3 if it came
// late), reached by a line feed from the top left corner: "x" and REP 2, then a
// full block and REP 4, then a cursor position request. The column the cursor
// reaches is 3, plus 2 where ASCII repeats, plus 4 where the block does (4, plus 2,
// plus 8, where the terminal draws the block two columns wide): each case its own
// column. The first frame paints over the glyphs.
void TerminalDevice::probeRepeats() {
    TerminalSize size = renderer_.size();
    if (size.rows < 2 || size.columns < 16) return;
    bool utf8 = renderer_.traits().charset == Charset::Utf8;
    std::string probe = renderer_.cursorKnownAt(0, 0) ? "\n" : "\033[2H";
    probe += "x\033[2b";
    if (utf8) {
        probe += console::utf8Of(console::kFullBlock);
        probe += "\033[4b";
    }
    probe += "\033[6n";
    send(probe);

    std::string bytes, typed;
    std::vector<int> columns;
    Millis deadline = hooks_.now() + kRepeatProbeWait;
    while (columns.empty()) {
        auto left = (deadline - hooks_.now()).count();
        pollfd ready{tty_, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        char buffer[256];
        ssize_t got = ::read(tty_, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno == EIO)) hangUp();
        if (got < 0) continue;
        bytes.append(buffer, static_cast<std::size_t>(got));
        sortProbeReplies(bytes, typed, columns);
    }
    typed += bytes;

    // Without an answer the cursor is still on row 2, but where on it is not known.
    renderer_.noteCursorAt(1, -1);
    if (!columns.empty()) {
        int column = columns.front();
        renderer_.noteCursorAt(1, column - 1);
        // Where the cursor stops: ASCII repeated, the block repeated.
        struct Reach {
            int column;
            bool ascii, blocks;
        };
        static constexpr Reach kUtf8[] = {{3, false, false}, {5, true, false},  {7, false, true},
                                          {9, true, true},   {4, false, false}, {6, true, false},
                                          {12, false, true}, {14, true, true}};
        static constexpr Reach kAscii[] = {{2, false, false}, {4, true, true}};
        for (const Reach& reach :
             utf8 ? std::span<const Reach>(kUtf8) : std::span<const Reach>(kAscii)) {
            if (reach.column != column) continue;
            renderer_.setRepeats(reach.ascii && reach.blocks ? Repeats::All
                                 : reach.ascii               ? Repeats::Ascii
                                                             : Repeats::None);
        }
    }
    for (char byte : typed) takeByte(static_cast<std::uint8_t>(byte));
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
        if (takeByte(static_cast<std::uint8_t>(byte))) return;
        pollfd more{tty_, POLLIN, 0};
        if (::poll(&more, 1, 0) <= 0 || (more.revents & POLLIN) == 0) return;
    }
}

bool TerminalDevice::takeByte(std::uint8_t byte) {
    Millis now = hooks_.now();
    if (auto key = decoder_.expire(now)) keys_.push_back(*key);
    KeyDecoder::Result result = decoder_.feed(byte, now);
    if (result.status == KeyDecoder::Status::Key) {
        keys_.push_back(result.key);
        if (result.then.kind != KeyEvent::Kind::None) keys_.push_back(result.then);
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
    // It moved the cursor, which the renderer takes from frame to frame.
    renderer_.forgetCursorPosition();
    if (released_ && !text.empty()) guard_.setLeaveRow(0, text.back() != '\n');
}

void TerminalDevice::restore() {
    guard_.restore();
    if (hooks_.restoreSignals) hooks_.restoreSignals();
}

}  // namespace platform::posix
