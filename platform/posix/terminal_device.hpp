// The console device on a terminal: the renderer for the screen, the key decoder
// and a queue for the keys, poll() for the waiting, and the signals' news.
#pragma once

#include <deque>
#include <functional>

#include "console/screen.hpp"
#include "platform/platform.hpp"
#include "platform/posix/key_decoder.hpp"
#include "platform/posix/raw_mode.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/signals.hpp"

namespace platform::posix {

inline constexpr Millis kRepeatProbeWait{100};

// What the device needs of the process around it; start() wires the real signal
// handling, tests their own.
struct DeviceHooks {
    int wakeFd = -1;                              // readable when takeEvents has news
    std::function<signals::Events()> takeEvents;  // what the signals brought
    std::function<void()> restoreSignals;         // dispositions back as found
    std::function<void()> hangUp;                 // the terminal is gone: must not return
    std::function<Millis()> now;                  // a steady clock
};

class TerminalDevice final : public ConsoleDevice {
public:
    // `tty` is read for keys and written for the screen; `guard` holds its modes.
    TerminalDevice(int tty, TerminalTraits traits, RawModeGuard& guard, DeviceHooks hooks);

    // Asks the terminal whether it repeats glyphs on REP (see probeRepeats in the
    // source); keys typed meanwhile are kept, in order. Waits kRepeatProbeWait at
    // most for the answer; without one there is no REP.
    void probeRepeats();

    void present(const console::Screen& screen) override;
    KeyEvent nextKey(bool wait) override;
    void discardKeys() override;
    void bell() override;
    ClockReading clock() override;
    void restore() override;
    void releaseScreen() override;
    // Plain output went to the terminal (standard output being the same one).
    void plainOutput(std::string_view text);

    // How bytes above 127 are read: the locale's character set (UTF-8 until told).
    void setInputCodeset(const InputCodeset& codeset) { decoder_.setCodeset(codeset); }

    const Renderer& renderer() const { return renderer_; }

private:
    // One round of waiting (or, with `wait` false, of looking): keys and signals.
    void pump(bool wait);
    void readTerminal();
    // One byte typed: through the decoder into the queue. True once a key is queued.
    bool takeByte(std::uint8_t byte);
    void takeSignals(bool waiting);
    void render(const console::Screen& screen);
    void send(std::string_view bytes);
    [[noreturn]] void hangUp();
    TerminalSize querySize() const;

    int tty_;
    RawModeGuard& guard_;
    DeviceHooks hooks_;
    Renderer renderer_;
    KeyDecoder decoder_;
    std::deque<KeyEvent> keys_;
    console::Screen last_;  // the model as last presented, for repaints while waiting
    bool released_ = false;
    bool regained_ = false;  // raw mode came back without a signal to say so
    bool presented_ = false;
};

// The local time now, to the hundredth of a second.
ClockReading localClock();

}  // namespace platform::posix
