/*
 * Holds the key scripts, plays them against the real menu in one process and compares the displays
 * that result. A scripted machine stands in for both the console device and the process: it hands
 * out one key at each wait, keeps a copy of the display there, and turns the program's end into an
 * exception that its run catches. Running a script twice with different clocks yields the masks of
 * cells that may differ between platforms. The machine installs itself globally, so only one may
 * exist at a time.
 */
#include "tests/scripts/screen_scripts.hpp"

#include <algorithm>
#include <cstdio>

#include "console/console.hpp"
#include "menu/menu.hpp"
#include "platform/process.hpp"

namespace scripts {

namespace {

using platform::KeyEvent;
namespace scan = platform::scan;

constexpr std::uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kCtrlC = 3;

// Builds a key list: text typed as character keys, then other keys.
class Keys {
public:
    // The cast through an unsigned byte keeps characters above 127 as their code page values where
    // char is signed.
    Keys& type(std::string_view text) {
        for (char ch : text) keys_.push_back(KeyEvent::character(static_cast<std::uint8_t>(ch)));
        return *this;
    }
    Keys& repeat(char ch, int times) {
        for (int i = 0; i < times; ++i) type({&ch, 1});
        return *this;
    }
    Keys& key(std::uint8_t code) {
        keys_.push_back(KeyEvent::character(code));
        return *this;
    }
    Keys& ext(std::uint8_t scanCode) {
        keys_.push_back(KeyEvent::extended(scanCode));
        return *this;
    }
    Keys& enter() { return key(kEnter); }
    Keys& ctrlC() { return key(kCtrlC); }
    Keys& ctrlBreak() {
        keys_.push_back(KeyEvent::breakKey());
        return *this;
    }
    // Lets a finished chain be passed straight to `add`, which takes a vector of keys.
    operator std::vector<KeyEvent>() const { return keys_; }

private:
    std::vector<KeyEvent> keys_;
};

std::vector<ScreenScript> buildScripts() {
    std::vector<ScreenScript> all;
    // Scripts that give no section-I setup run with the program missing.
    auto add = [&](std::string_view name, std::vector<KeyEvent> keys,
                   SectionOne sectionOne = SectionOne::Missing, int exitCode = 0) {
        all.push_back({name, std::move(keys), sectionOne, exitCode});
    };
    add("menu-ctrl-c", Keys().ctrlC());
    add("menu-ctrl-break", Keys().type("12").ctrlBreak());
    // The spaces must match the pages to get through: on a page the closing Ctrl-C would be read
    // and ignored, and the run would end out of keys.
    add("chapter-one", Keys().type("1").enter().repeat(' ', 3).ctrlC());
    add("chapter-two", Keys().type("2").enter().repeat(' ', 4).ctrlC());
    add("chapter-three", Keys().type("3").enter().repeat(' ', 3).ctrlC());
    // On a page every key but the space bar is read and ignored, Ctrl-C and
    // Ctrl-Break among them.
    add("page-ignores-other-keys", Keys()
                                       .type("1")
                                       .enter()
                                       .type("x5")
                                       .enter()
                                       .key(kEsc)
                                       .ext(scan::F1)
                                       .ext(scan::Down)
                                       .ctrlC()
                                       .ctrlBreak()
                                       .repeat(' ', 3)
                                       .ctrlC());
    add("wrong-entry-grey-menu",
        Keys().type("9").enter().enter().type("1").enter().repeat(' ', 3).ctrlC());
    // None of the three entries is a bare digit: one has a comma, one has text after a closing
    // quote, and the last has spaces around the 4.
    add("redo-from-start", Keys().type("1,2").enter().type("\"9\"x").enter().type(" 4 ").enter());
    // The 256th character rings the bell and is dropped; the long entry is wrong.
    add("long-line", Keys().repeat('7', 256).enter().ctrlC());
    add("line-editing", Keys()
                            .type("8")
                            .key(kBackspace)
                            .type("7")
                            .ext(scan::Left)
                            .ext(scan::Ins)
                            .type("1")
                            .ext(scan::Right)
                            .ext(scan::Home)
                            .ext(scan::Del)
                            .ext(scan::End)
                            .ext(scan::Up)
                            .key(kEsc)
                            .type("4")
                            .enter());
    add("choice-4", Keys().type("4").enter());
    // With the program missing or a directory in its place, one more key follows the entry; the
    // other two choice-5 scripts end at Enter.
    add("choice-5-missing", Keys().type("5").enter().type("x"));
    add("choice-5-present", Keys().type("5").enter(), SectionOne::Program, 42);
    add("choice-5-directory", Keys().type("5").enter().ext(scan::F1), SectionOne::Directory);
    add("choice-5-not-a-program", Keys().type("5").enter(), SectionOne::NotAProgram);
    return all;
}

// Packs a cell into the PC attribute byte: blinking white (15) on blue (1) is 0x80 | 0x10 | 0x0F =
// 0x9F. The mask on the background keeps a value above 7 from spilling into the blink bit.
std::uint8_t attributeOf(const console::Cell& cell) {
    return static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | (cell.bg & 7) << 4 | (cell.fg & 15));
}

// The program's end, as the scripted process sees it.
struct ScriptEnd {
    // Thrown by `exit` and by a successful `startProgram`, neither of which may return to the
    // menu, and caught in `run`.
    int code;
};
// Thrown at a wait that finds the script used up, as there is no key to return and the menu would
// otherwise wait on.
struct OutOfKeys {};

// Types the script at the program's waits and keeps what the display shows.
class ScriptedMachine final : public platform::ConsoleDevice, public platform::Process {
public:
    // The script is held by reference and must outlive the machine. The display is recorded at
    // once, so a wait that comes before the first `present` still has a screen to keep.
    ScriptedMachine(const ScreenScript& script, platform::ClockReading clock)
        : script_(script), clock_(clock) {
        platform::setConsoleDevice(this);
        platform::setProcess(this);
        console::screen().reset();
        run_.last = Display::fromModel(console::screen());
    }
    // Takes the global pointers back before the object goes, so that they do not dangle.
    ~ScriptedMachine() {
        platform::setConsoleDevice(nullptr);
        platform::setProcess(nullptr);
    }
    // The global pointers hold this object's address, which a copy would not share.
    ScriptedMachine(const ScriptedMachine&) = delete;
    ScriptedMachine& operator=(const ScriptedMachine&) = delete;

    // If the menu returns without either exception, the exit code stays -1 and `outOfKeys` stays
    // false, which a caller can tell from a proper end.
    ModelRun run() {
        try {
            menu::runMainMenu();
        } catch (const ScriptEnd& end) {
            run_.exitCode = end.code;
        } catch (const OutOfKeys&) {
            run_.outOfKeys = true;
        }
        return run_;
    }

    // --- the console device ---
    void present(const console::Screen& screen) override {
        // Once the screen is released the display belongs to plain output, and a later present
        // must not draw over it.
        if (!released_) run_.last = Display::fromModel(screen);
    }
    KeyEvent nextKey(bool wait) override {
        if (!wait) return KeyEvent::none();  // nothing is typed ahead
        // Recorded before the check for keys, so a script of two keys that runs out leaves three
        // waits, the last showing where the program was stuck.
        run_.waits.push_back(run_.last);
        if (next_ == script_.keys.size()) throw OutOfKeys{};
        return script_.keys[next_++];
    }
    // The keys left in the script have not been typed yet, so there is nothing to throw away.
    void discardKeys() override {}
    void bell() override { ++run_.bells; }
    // The time stands still during a run, so its screens do not depend on how fast the host is.
    platform::ClockReading clock() override { return clock_; }
    void releaseScreen() override { released_ = true; }
    void restore() override { released_ = true; }

    // --- the process services ---
    [[noreturn]] void exit(int code) override { throw ScriptEnd{code}; }
    char currentDrive() override { return 'C'; }
    // A fixed path, with the fixed drive above, keeps the host's own directory out of the screens.
    platform::DirectoryStatus currentDirectory(char, platform::DirectoryText& path) override {
        path.clear();
        path.append("\\TUTOR");
        return platform::DirectoryStatus::Ok;
    }
    // A directory is reported as not found, just like a missing file. A file that will not run
    // passes this probe and fails only in `startProgram`.
    platform::FileError probeProgramFile(const platform::ProgramFile&) override {
        switch (script_.sectionOne) {
            case SectionOne::Missing:
            case SectionOne::Directory:
                return platform::FileError::NotFound;
            case SectionOne::Program:
            case SectionOne::NotAProgram:
                break;
        }
        return platform::FileError::None;
    }
    // Returns only on failure. A program that starts takes the place of this one, so its exit code
    // becomes the run's.
    platform::StartFailure startProgram(const platform::ProgramFile&) override {
        if (script_.sectionOne == SectionOne::Program) throw ScriptEnd{script_.programExitCode};
        return platform::StartFailure::BadFormat;
    }
    // All text is kept in `output`, but it reaches the display only after the release.
    void writeOutput(std::string_view text) override {
        run_.output += text;
        if (released_) writePlain(run_.last, text);
    }
    platform::Redirection redirection() override { return {}; }
    void closeAllFiles() override {}

private:
    const ScreenScript& script_;
    platform::ClockReading clock_;
    std::size_t next_ = 0;
    bool released_ = false;
    ModelRun run_;
};

// The three codes that show as an empty cell in code page 437.
bool isBlank(std::uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 255;
}

}  // namespace

// Built on the first call and kept until the process ends, so references and pointers to its
// scripts stay valid.
const std::vector<ScreenScript>& screenScripts() {
    static const std::vector<ScreenScript> all = buildScripts();
    return all;
}

void PrintTo(const ScreenScript& script, std::ostream* out) {
    *out << script.name;
}

// Matches the whole name and returns null when no script has it.
const ScreenScript* findScript(std::string_view name) {
    for (const ScreenScript& script : screenScripts()) {
        if (script.name == name) return &script;
    }
    return nullptr;
}

// One byte per column, blanks included, so index i in the text is column i + 1.
std::string Display::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= console::kColumns; ++column) {
        text += static_cast<char>(at(row, column).ch);
    }
    return text;
}

// Character and attribute alternate, row after row: row 2 column 1 is cell 80, at bytes 160 and
// 161.
std::array<std::uint8_t, 4000> Display::videoMemory() const {
    std::array<std::uint8_t, 4000> bytes{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        bytes[2 * i] = cells[i].ch;
        bytes[2 * i + 1] = cells[i].attr;
    }
    return bytes;
}

// Reads 4000 bytes from `bytes`. Cursor and border are not part of that memory and keep their
// defaults, so the caller must set them if they matter.
Display Display::fromVideoMemory(const std::uint8_t* bytes) {
    Display display;
    for (std::size_t i = 0; i < display.cells.size(); ++i) {
        display.cells[i] = {bytes[2 * i], bytes[2 * i + 1]};
    }
    return display;
}

// Copies everything, so a display kept at a wait does not change when the program draws on.
Display Display::fromModel(const console::Screen& screen) {
    Display display;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const console::Cell& cell = screen.cellAt(row, column);
            display.at(row, column) = {static_cast<std::uint8_t>(cell.ch), attributeOf(cell)};
        }
    }
    display.cursorRow = screen.cursorRow();
    display.cursorColumn = screen.cursorColumn();
    display.cursorShown = screen.cursorVisible();
    display.cursorShape = screen.cursorShape();
    display.border = screen.colours().border;
    return display;
}

void writePlain(Display& display, std::string_view text) {
    constexpr std::uint8_t kPlain = 0x07;
    // Moves down without touching the column, since a line feed alone does not return the cursor.
    // On the last row the cursor stays and the rows scroll instead.
    auto newLine = [&] {
        if (display.cursorRow < console::kRows) {
            ++display.cursorRow;
            return;
        }
        // Goes from the top down, so each row is copied up before it is overwritten itself.
        for (int row = 1; row < console::kRows; ++row) {
            for (int column = 1; column <= console::kColumns; ++column) {
                display.at(row, column) = display.at(row + 1, column);
            }
        }
        for (int column = 1; column <= console::kColumns; ++column) {
            display.at(console::kRows, column) = {' ', kPlain};
        }
    };
    for (char ch : text) {
        if (ch == '\r') {
            display.cursorColumn = 1;
        } else if (ch == '\n') {
            newLine();
        } else {
            // The wrap waits for the next character: after the 80th the column stands at 81. A CR
            // LF that follows a full row therefore leaves no empty row.
            if (display.cursorColumn > console::kColumns) {
                display.cursorColumn = 1;
                newLine();
            }
            display.at(display.cursorRow, display.cursorColumn) = {static_cast<std::uint8_t>(ch),
                                                                   kPlain};
            ++display.cursorColumn;
        }
    }
}

namespace {

// Every digit of both texts differs from the model clock's: "12-31-1999", "23:59:59".
constexpr platform::ClockReading kOtherClock{1999, 12, 31, 23, 59, 58, 50};

// Marks cells whose characters differ between two runs, then the nine cells after each " at
// address ". The address needs its own search because both runs may show the same one.
CellMask varyingCells(const Display& one, const Display& other) {
    CellMask mask{};
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = one.cells[i].ch != other.cells[i].ch;
    constexpr std::string_view kAddress = " at address ";
    constexpr int kAddressLength = 9;  // "XXXX:XXXX"
    for (int row = 1; row <= console::kRows; ++row) {
        std::string text = one.rowText(row);
        for (std::size_t found = text.find(kAddress); found != std::string::npos;
             found = text.find(kAddress, found + 1)) {
            // Index of the first address cell: a match at 10 in row 3 gives 160 + 10 + 12 = 182,
            // which is column 23.
            std::size_t first = (row - 1) * console::kColumns + found + kAddress.size();
            // Stops at the end of the row: a match at 65 in row 3 starts at 237 and marks three
            // cells, not nine.
            std::size_t end = std::min<std::size_t>(
                first + kAddressLength, static_cast<std::size_t>(row) * console::kColumns);
            for (std::size_t i = first; i < end; ++i) mask[i] = true;
        }
    }
    return mask;
}

}  // namespace

ModelRun runOnModel(const ScreenScript& script) {
    // Each machine is a temporary that is gone at the end of its statement, so the second installs
    // itself only after the first has let go.
    ModelRun run = ScriptedMachine(script, kModelClock).run();
    ModelRun other = ScriptedMachine(script, kOtherClock).run();
    for (std::size_t i = 0; i < run.waits.size(); ++i) {
        // If the second run had fewer waits, the display is compared with itself, and only address
        // cells are marked.
        run.waitVaries.push_back(
            varyingCells(run.waits[i], i < other.waits.size() ? other.waits[i] : run.waits[i]));
    }
    run.lastVaries = varyingCells(run.last, other.last);
    return run;
}

// The dashes of a date are the same under both clocks, so "07-04-2026" gives three runs, of
// lengths 2, 2 and 4.
std::vector<CellRun> runsOf(const CellMask& mask) {
    std::vector<CellRun> runs;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            if (!mask[(row - 1) * console::kColumns + column - 1]) continue;
            // The row is checked too, so column 80 and column 1 of the next row stay separate
            // runs.
            if (!runs.empty() && runs.back().row == row &&
                runs.back().column + runs.back().length == column) {
                ++runs.back().length;
            } else {
                runs.push_back({row, column, 1});
            }
        }
    }
    return runs;
}

std::vector<std::string> differences(const Display& expected, const CellMask& varies,
                                     const Display& actual) {
    std::vector<std::string> out;
    for (int row = 1; row <= console::kRows; ++row) {
        for (int column = 1; column <= console::kColumns; ++column) {
            const DisplayCell& want = expected.at(row, column);
            const DisplayCell& got = actual.at(row, column);
            bool same;
            // Applies only when both sides are blank. Foreground and blink do not show there, so a
            // space with 07 equals a zero with 0F, while 07 against 17 still differs by its
            // background.
            if (isBlank(want.ch) && isBlank(got.ch)) {
                same = (want.attr & 0x70) == (got.attr & 0x70);
            } else {
                // A varying cell is excused its character but not its attribute.
                bool varying = varies[(row - 1) * console::kColumns + column - 1];
                same = want.attr == got.attr && (varying || want.ch == got.ch);
            }
            if (same) continue;
            char line[96];
            std::snprintf(line, sizeof line,
                          "row %d column %d: expected char %u attr %02X, got char %u attr %02X",
                          row, column, want.ch, want.attr, got.ch, got.attr);
            out.emplace_back(line);
        }
    }
    return out;
}

// Codes are written in decimal, so Enter is "char 13"; a break has no code to write.
std::string keyLine(platform::KeyEvent key) {
    switch (key.kind) {
        case KeyEvent::Kind::Char:
            return "char " + std::to_string(key.code);
        case KeyEvent::Kind::Extended:
            return "ext " + std::to_string(key.code);
        case KeyEvent::Kind::Break:
            return "break";
        case KeyEvent::Kind::Unknown:
            return "unknown";
        case KeyEvent::Kind::None:
            break;
    }
    return "none";
}

}  // namespace scripts
