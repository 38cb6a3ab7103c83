// The line editor behind readEntry: echoes an edited line on the screen model.
#pragma once

#include <cstddef>

#include "console/screen.hpp"
#include "console/text.hpp"
#include "platform/platform.hpp"

namespace console {

inline constexpr std::size_t kMaxLine = 255;
using Line = FixedText<kMaxLine>;

class LineEditor {
public:
    enum class Outcome { Editing, Bell, Enter, Break };

    // The line starts empty at the screen's cursor (which may stand at column 81).
    explicit LineEditor(Screen& screen);

    // Applies one key and says what the caller must do next.
    Outcome feed(platform::KeyEvent key);

    const Line& line() const { return line_; }
    std::size_t cursorIndex() const { return index_; }
    bool insertMode() const { return insert_; }

private:
    struct Position {
        int row;
        int column;
    };
    Position cellOf(std::size_t index) const;
    Position cursorOf(std::size_t index) const;
    void makeRoomFor(std::size_t index);
    void redrawFrom(std::size_t index, std::size_t oldSize);
    void placeCursor();
    Outcome typeChar(char ch);
    Outcome backspace();
    Outcome deleteAtCursor();
    Outcome moveTo(std::size_t index);
    void eraseLine();

    Screen& screen_;
    Line line_{};
    long start_;         // linear cell number (row * 80 + column, 0-based) of index 0
    bool startPastEnd_;  // the prompt left the cursor at column 81
    std::size_t index_ = 0;
    bool insert_ = false;
};

// What step 4 of readEntry takes from a typed line, and whether the line must be
// typed again (anything but blanks after the entry).
struct TakenEntry {
    Line entry;
    bool redo = false;
};
TakenEntry takeEntry(std::string_view line);

}  // namespace console
