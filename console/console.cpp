#include "console/console.hpp"

#include "console/line_editor.hpp"
#include "platform/process.hpp"

namespace console {

namespace {
Screen gScreen;

platform::ConsoleDevice& device() {
    return platform::consoleDevice();
}

// Ctrl-C or Ctrl-Break while an entry is read: the program ends where it stands.
[[noreturn]] void breakOut() {
    device().discardKeys();
    gScreen.setCursorShown(false);
    for (char ch : std::string_view{"*Break*"}) gScreen.putChar(ch);
    present();
    device().restore();
    platform::process().exit(0);
    __builtin_unreachable();  // exit() does not return, though a virtual call hides it
}

KeyText keyText(platform::KeyEvent key) {
    KeyText text;
    switch (key.kind) {
        case platform::KeyEvent::Kind::Char:
            text.push(static_cast<char>(key.code));
            break;
        case platform::KeyEvent::Kind::Extended:
            text.push('\0');
            text.push(static_cast<char>(key.code));
            break;
        case platform::KeyEvent::Kind::None:
        case platform::KeyEvent::Kind::Break:  // Ctrl-Break reads as nothing here
        case platform::KeyEvent::Kind::Unknown:
            break;
    }
    return text;
}

void appendTwoDigits(auto& text, int value) {
    text.push(static_cast<char>('0' + value / 10 % 10));
    text.push(static_cast<char>('0' + value % 10));
}
}  // namespace

Screen& screen() {
    return gScreen;
}

void present() {
    device().present(gScreen);
}

void setScreenWidth(int columns) {
    gScreen.setScreenWidth(columns);
}
void setColour(int foreground) {
    gScreen.setColour(foreground);
}
void setColour(int foreground, int background) {
    gScreen.setColour(foreground, background);
}
void setColour(int foreground, int background, int border) {
    gScreen.setColour(foreground, background, border);
}
void hideKeyLine() {
    gScreen.hideKeyLine();
}
void clearScreen() {
    gScreen.clearScreen();
}
void moveCursor(int row, int column) {
    gScreen.moveCursor(row, column);
}
void printText(std::string_view text) {
    gScreen.printText(text);
}
void printLine(std::string_view text) {
    gScreen.printLine(text);
}

void beep() {
    present();
    device().bell();
}

Entry readEntry() {
    // Keys read together (a paste, or keys typed while the program was busy) ring
    // the bell once however many of them have no task: a flood of bells would keep
    // the terminal, and a Ctrl-C typed after them, waiting.
    bool rangForThisBatch = false;
    for (;;) {
        for (char ch : std::string_view{"? "}) gScreen.putChar(ch);
        LineEditor editor(gScreen);
        for (;;) {
            platform::KeyEvent key = device().nextKey(false);
            if (key.kind == platform::KeyEvent::Kind::None) {
                // Only while a key is awaited does the cursor show.
                gScreen.setCursorShown(
                    true, editor.insertMode() ? CursorShape::Block : CursorShape::Underline);
                present();
                key = device().nextKey(true);
                gScreen.setCursorShown(false);
                rangForThisBatch = false;
            }
            LineEditor::Outcome outcome = editor.feed(key);
            if (outcome == LineEditor::Outcome::Break) breakOut();
            if (outcome == LineEditor::Outcome::Bell && !rangForThisBatch) {
                beep();
                rangForThisBatch = true;
            }
            if (outcome == LineEditor::Outcome::Enter) break;
        }
        TakenEntry taken = takeEntry(editor.line().view());
        if (!taken.redo) return Entry{taken.entry.view()};
        gScreen.lineBreak();
        gScreen.printText("Redo from start");
        gScreen.lineBreak();
    }
}

KeyText pollKey() {
    return keyText(device().nextKey(false));
}

KeyText waitKey() {
    for (;;) {
        platform::KeyEvent key = device().nextKey(false);
        if (key.kind == platform::KeyEvent::Kind::None) {
            present();
            key = device().nextKey(true);
        }
        if (key.kind == platform::KeyEvent::Kind::Char ||
            key.kind == platform::KeyEvent::Kind::Extended) {
            return keyText(key);
        }
    }
}

DateText formatDate(const platform::ClockReading& now) {
    DateText text;
    appendTwoDigits(text, now.month);
    text.push('-');
    appendTwoDigits(text, now.day);
    text.push('-');
    appendTwoDigits(text, now.year / 100);
    appendTwoDigits(text, now.year % 100);
    return text;
}

// Rounded to the nearest second; the carry runs into the minutes and the hours,
// which are not brought back to 0 (the last half second of a day reads 24:00:00).
TimeText formatTime(const platform::ClockReading& now) {
    int seconds = now.second + (now.hundredths >= 50 ? 1 : 0);
    int minutes = now.minute + seconds / 60;
    int hours = now.hour + minutes / 60;
    TimeText text;
    appendTwoDigits(text, hours);
    text.push(':');
    appendTwoDigits(text, minutes % 60);
    text.push(':');
    appendTwoDigits(text, seconds % 60);
    return text;
}

DateText dateText() {
    return formatDate(device().clock());
}
TimeText timeText() {
    return formatTime(device().clock());
}

}  // namespace console
