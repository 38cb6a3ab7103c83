#include "tests/e2e/model_screens.hpp"

#include <algorithm>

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

std::string differencesFromModel(const CellAt& cellAt, int rows, int columns,
                                 const console::Screen& model, bool utf8) {
    int shownRows = std::min(rows, console::kRows);
    int top = (rows - shownRows) / 2, left = (columns - console::kColumns) / 2;
    std::string out;
    int count = 0;
    auto report = [&](int row, int column, const std::string& wanted, const Cell& got) {
        if (++count > 5) return;
        out += "cell " + std::to_string(row) + "," + std::to_string(column) + ": wanted " + wanted +
               "; got '" + got.text + "' fg " + std::to_string(pcColour(got.fg)) + " bg " +
               std::to_string(pcColour(got.bg)) + (got.blink ? " blink" : "") +
               (got.bold ? " bold" : "") + "\n";
    };
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            Cell got = cellAt(row, column);
            bool gotBlank = got.text.empty() || got.text == " ";
            int screenRow = row - top, screenColumn = column - left;
            if (screenRow < 1 || screenRow > shownRows || screenColumn < 1 ||
                screenColumn > console::kColumns) {
                int border = model.colours().border & 15;
                if (!gotBlank || pcColour(got.bg) != border) {
                    report(row, column, "the border, bg " + std::to_string(border), got);
                }
                continue;
            }
            const console::Cell& want = model.cellAt(screenRow, screenColumn);
            auto byte = static_cast<unsigned char>(want.ch);
            std::string glyph = utf8 ? std::string(console::utf8Of(want.ch))
                                     : std::string(1, console::kCp437ToAscii[byte]);
            bool blank = glyph == " ";
            bool same =
                pcColour(got.bg) == want.bg &&
                (blank ? gotBlank
                       : (got.text == glyph || isClockCell(screenRow, screenColumn)) &&
                             pcColour(got.fg) == want.fg && got.blink == want.blink && !got.bold);
            if (!same) {
                report(row, column,
                       "'" + glyph + "' fg " + std::to_string(want.fg) + " bg " +
                           std::to_string(want.bg) + (want.blink ? " blink" : ""),
                       got);
            }
        }
    }
    if (count > 5) out += std::to_string(count) + " cells differ in all\n";
    return out;
}

std::string differencesFromModel(const Session& s, const console::Screen& model, bool utf8) {
    return differencesFromModel([&s](int row, int column) { return s.cell(row, column); }, s.rows(),
                                s.columns(), model, utf8);
}

}  // namespace e2e
