#include "tests/e2e/model_screens.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "menu/menu.hpp"
#include "platform/platform.hpp"

namespace e2e {

namespace {

struct OutOfKeys {};

// Keys come one at a time, each at a wait; polls find nothing waiting.
class ScriptedDevice final : public platform::ConsoleDevice {
public:
    explicit ScriptedDevice(std::string_view keys) : keys_(keys) {}
    void present(const console::Screen& screen) override { last_ = screen; }
    platform::KeyEvent nextKey(bool wait) override {
        if (!wait) return platform::KeyEvent::none();
        screens.push_back(last_);
        if (next_ == keys_.size()) throw OutOfKeys{};
        return platform::KeyEvent::character(static_cast<unsigned char>(keys_[next_++]));
    }
    void discardKeys() override {}
    void bell() override {}
    platform::ClockReading clock() override { return {2026, 7, 4, 10, 15, 42, 50}; }
    void restore() override {}

    std::vector<console::Screen> screens;

private:
    std::string_view keys_;
    std::size_t next_ = 0;
    console::Screen last_;
};

}  // namespace

std::vector<console::Screen> modelScreensAtWaits(std::string_view keys) {
    ScriptedDevice device(keys);
    platform::setConsoleDevice(&device);
    console::screen().reset();
    try {
        menu::runMainMenu();
    } catch (const OutOfKeys&) {
    }
    platform::setConsoleDevice(nullptr);
    return device.screens;
}

bool isClockCell(int row, int column) {
    return row == 22 && ((column >= 14 && column <= 23) || (column >= 63 && column <= 70));
}

std::string differencesFromModel(const Session& s, const console::Screen& model, bool utf8, int top,
                                 int left) {
    std::string out;
    int count = 0;
    for (int row = 1; row <= console::kRows && row + top <= s.rows(); ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const console::Cell& want = model.cellAt(row, column);
            Cell got = s.cell(row + top, column + left);
            auto byte = static_cast<unsigned char>(want.ch);
            std::string glyph = utf8 ? std::string(console::utf8Of(want.ch))
                                     : std::string(1, console::kCp437ToAscii[byte]);
            bool blank = glyph == " ";
            bool gotBlank = got.text.empty() || got.text == " ";
            bool same = s.pcBg(row + top, column + left) == want.bg &&
                        (blank ? gotBlank
                               : (got.text == glyph || isClockCell(row, column)) &&
                                     s.pcFg(row + top, column + left) == want.fg &&
                                     got.blink == want.blink && !got.bold);
            if (!same && ++count <= 5) {
                out += "cell " + std::to_string(row) + "," + std::to_string(column) + ": wanted '" +
                       glyph + "' fg " + std::to_string(want.fg) + " bg " +
                       std::to_string(want.bg) + (want.blink ? " blink" : "") + "; got '" +
                       got.text + "' fg " + std::to_string(s.pcFg(row + top, column + left)) +
                       " bg " + std::to_string(s.pcBg(row + top, column + left)) +
                       (got.blink ? " blink" : "") + (got.bold ? " bold" : "") + "\n";
            }
        }
    }
    if (count > 5) out += std::to_string(count) + " cells differ in all\n";
    return out;
}

}  // namespace e2e
