// The console device on a terminal: the renderer for the screen, the key decoder
// and a queue for the keys, poll() for the waiting, and the signals' news.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "console/screen.hpp"
#include "platform/platform.hpp"
#include "platform/posix/key_decoder.hpp"
#include "platform/posix/raw_mode.hpp"
#include "platform/posix/renderer.hpp"
#include "platform/posix/repeat_probe.hpp"
#include "platform/posix/signals.hpp"

namespace platform::posix {

// What the device needs of the process around it; start() wires the real signal
// handling, tests their own.
struct DeviceHooks {
    int wakeFd = -1;                              // readable when takeEvents has news
    std::function<signals::Events()> takeEvents;  // what the signals brought
    std::function<void()> restoreSignals;         // dispositions back as found
    std::function<void()> hangUp;                 // the terminal is gone: must not return
    std::function<Millis()> now;                  // a steady clock
    // While an answer is owed, a stop from outside waits for the main loop (which
    // reads the answer first); the stop itself.
    std::function<void(bool)> holdStops;
    std::function<void()> stop;
};

class TerminalDevice final : public ConsoleDevice {
public:
    // `tty` is read for keys and written for the screen; `guard` holds its modes.
    TerminalDevice(int tty, TerminalTraits traits, RawModeGuard& guard, DeviceHooks hooks);

    // Asks the terminal whether it repeats glyphs on REP and how wide it draws the
    // block (repeat_probe.hpp), and waits kProbeGrace at most for the answer: the
    // screen is drawn at once, and an answer that comes later is taken whenever it
    // comes (REP, or the ASCII stand-ins, from then on). Not while keys typed ahead
    // wait in the terminal: the answer would come behind them, where it could only
    // be read by reading them too, and keys the program never reads must stay there
    // for whoever reads next. It is asked then at the first wait with nothing
    // typed ahead.
    void startProbe();

    void present(const console::Screen& screen) override;
    KeyEvent nextKey(bool wait) override;
    void discardKeys() override;
    void bell() override;
    ClockReading clock() override;
    // Before the terminal is given back, an answer still owed is waited for (up to
    // kProbeAnswerBound from the asking), so that it reaches nobody after us; keys
    // that came before it are put back into the terminal's queue for them.
    void restore() override;
    void releaseScreen() override;
    // Plain output went to the terminal (standard output being the same one). It is
    // kept, to be shown again with the screen when the terminal comes back.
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
    // The terminal row the guard's way out moves to: `row`, 1-based, one past the
    // last when the text reaches down to it.
    void noteLeaveRow(int row);
    // The last screen again on a terminal that showed something else meanwhile,
    // and the plain output over it.
    void repaint();
    void send(std::string_view bytes);
    [[noreturn]] void hangUp();
    TerminalSize querySize() const;
    bool inputWaiting() const;
    bool showing() const { return presented_ && !released_ && guard_.raw(); }

    void sendProbe();
    void takeProbeAnswer(int row, int column);
    void awaitProbeAnswer(bool leaving);
    void giveBack(std::string_view typed);

    int tty_;
    RawModeGuard& guard_;
    DeviceHooks hooks_;
    Renderer renderer_;
    int leaveRow_ = 0;  // as last given to the guard
    KeyDecoder decoder_;
    std::deque<KeyEvent> keys_;
    console::Screen last_;    // the model as last presented, for repaints while waiting
    std::string plainShown_;  // plain output since the screen was released
    RepeatProbe probe_;
    bool probeDeferred_ = false;    // keys were typed ahead when it was to be asked
    bool drawnSinceProbe_ = false;  // the answer's column no longer says where the cursor is
    bool released_ = false;
    bool regained_ = false;  // raw mode came back without a signal to say so
    bool presented_ = false;
    bool hungUp_ = false;
};

// The local time now, to the hundredth of a second.
ClockReading localClock();

}  // namespace platform::posix
