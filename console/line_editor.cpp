/*
 * Edits one typed line in memory, echoes it on the screen model, and later picks the entry out of
 * the finished text. Keys go through feed, which returns an outcome for the caller to act on; a
 * change to the text is repainted from the changed character on before the cursor is placed.
 * Positions are derived from one linear start cell, so a scroll only has to move that number back
 * a row.
 */
#include "console/line_editor.hpp"

namespace console {

namespace {
using platform::KeyEvent;
namespace scan = platform::scan;

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr char kCtrlC = 3;
}  // namespace

// A cursor at row 5, column 81 gives 4 * 80 + 80 = 400, the same number as row 6, column 1; the
// flag tells the two apart.
LineEditor::LineEditor(Screen& screen)
    : screen_(screen),
      start_(static_cast<long>(screen.cursorRow() - 1) * kColumns + (screen.cursorColumn() - 1)),
      startPastEnd_(screen.cursorColumn() > kColumns) {}

LineEditor::Position LineEditor::cellOf(std::size_t index) const {
    long at = start_ + static_cast<long>(index);
    return {static_cast<int>(at / kColumns) + 1, static_cast<int>(at % kColumns) + 1};
}

// Where the cursor stands for an index: on the character there, or just past the
// last one, which after a character in column 80 is column 81 of that row.
LineEditor::Position LineEditor::cursorOf(std::size_t index) const {
    long at = start_ + static_cast<long>(index);
    // With index 0 at row 5, column 1 (cell 320), 80 characters lead to cell 400, shown as row 5,
    // column 81. A line that just fills row 24 therefore does not scroll merely to show its
    // cursor.
    bool pastEnd = index == line_.size() && at % kColumns == 0 && (index > 0 || startPastEnd_);
    if (pastEnd) return {static_cast<int>(at / kColumns), kColumns + 1};
    return cellOf(index);
}

// The echo wraps and scrolls as printed text does: a character bound for the row
// below row 24 first scrolls the viewport up.
void LineEditor::makeRoomFor(std::size_t index) {
    while (cellOf(index).row > kViewportRows) {
        screen_.scrollViewport();
        // The echoed characters moved up with the viewport, so index 0 now lies 80 cells earlier;
        // without this the loop would never end.
        start_ -= kColumns;
    }
}

void LineEditor::redrawFrom(std::size_t index, std::size_t oldSize) {
    for (std::size_t i = index; i < line_.size(); ++i) {
        makeRoomFor(i);
        Position p = cellOf(i);
        screen_.setCell(p.row, p.column, line_[i]);
    }
    for (std::size_t i = line_.size(); i < oldSize; ++i) {
        Position p = cellOf(i);
        if (p.row >= 1 && p.row <= kViewportRows) screen_.setCell(p.row, p.column, ' ');
    }
}

void LineEditor::placeCursor() {
    Position p = cursorOf(index_);
    if (p.row > kViewportRows) {
        makeRoomFor(index_);
        p = cursorOf(index_);
    }
    screen_.placeCursor(p.row, p.column);
}

LineEditor::Outcome LineEditor::typeChar(char ch) {
    std::size_t oldSize = line_.size();
    // At the end of the line there is nothing to overwrite, so typing adds a character in either
    // mode. Only adding can fail, when the line is full, and then nothing has changed.
    if (insert_ || index_ == oldSize) {
        if (!line_.insert(index_, ch)) return Outcome::Bell;
    } else {
        line_[index_] = ch;
    }
    redrawFrom(index_, oldSize);
    ++index_;
    placeCursor();
    return Outcome::Editing;
}

LineEditor::Outcome LineEditor::backspace() {
    if (index_ == 0) return Outcome::Bell;
    --index_;
    return deleteAtCursor();
}

LineEditor::Outcome LineEditor::deleteAtCursor() {
    if (index_ >= line_.size()) return Outcome::Bell;
    std::size_t oldSize = line_.size();
    line_.erase(index_);
    // Deleting index 1 of a five-character line repaints indexes 1 to 3 and blanks the old cell of
    // index 4.
    redrawFrom(index_, oldSize);
    placeCursor();
    return Outcome::Editing;
}

LineEditor::Outcome LineEditor::moveTo(std::size_t index) {
    if (index == index_) return Outcome::Bell;
    index_ = index;
    placeCursor();
    return Outcome::Editing;
}

void LineEditor::eraseLine() {
    std::size_t oldSize = line_.size();
    // Emptied before the repaint, so that redrawFrom finds no text to draw and blanks the old
    // cells instead.
    line_.clear();
    index_ = 0;
    redrawFrom(0, oldSize);
    placeCursor();
}

LineEditor::Outcome LineEditor::feed(KeyEvent key) {
    switch (key.kind) {
        case KeyEvent::Kind::None:
            return Outcome::Editing;
        case KeyEvent::Kind::Break:
            return Outcome::Break;
        case KeyEvent::Kind::Unknown:
            return Outcome::Bell;
        case KeyEvent::Kind::Extended:
            switch (key.code) {
                case scan::Left:
                    return index_ == 0 ? Outcome::Bell : moveTo(index_ - 1);
                case scan::Right:
                    return index_ == line_.size() ? Outcome::Bell : moveTo(index_ + 1);
                case scan::Home:
                    return moveTo(0);
                case scan::End:
                    return moveTo(line_.size());
                case scan::Del:
                    return deleteAtCursor();
                case scan::Ins:
                    insert_ = !insert_;
                    return Outcome::Editing;
                default:
                    return Outcome::Bell;
            }
        case KeyEvent::Kind::Char:
            break;
    }
    char ch = static_cast<char>(key.code);
    switch (ch) {
        case kCtrlC:
            return Outcome::Break;
        case kEnter:
            // The break must start from the row where the text ends; from the middle of a long
            // line, later output would overwrite its tail.
            index_ = line_.size();
            placeCursor();
            screen_.lineBreak();
            return Outcome::Enter;
        case kBackspace:
            return backspace();
        case kEscape:
            eraseLine();
            return Outcome::Editing;
        default:
            break;
    }
    // Tests the code, not ch, which is negative for bytes from 128 up where char is signed.
    if (key.code < 32) return Outcome::Bell;
    return typeChar(ch);
}

TakenEntry takeEntry(std::string_view line) {
    TakenEntry taken;
    std::size_t at = 0;
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (at < line.size() && isBlank(line[at])) ++at;
    std::string_view rest;
    if (at < line.size() && line[at] == '"') {
        std::size_t close = line.find('"', at + 1);
        // Without a closing quote the entry is the rest of the line, trailing spaces included, and
        // no redo is asked for.
        if (close == std::string_view::npos) {
            taken.entry.append(line.substr(at + 1));
            return taken;
        }
        taken.entry.append(line.substr(at + 1, close - at - 1));
        rest = line.substr(close + 1);
    } else {
        std::size_t comma = line.find(',', at);
        std::string_view field =
            line.substr(at, comma == std::string_view::npos ? line.size() - at : comma - at);
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
        taken.entry.append(field);
        // The comma stays in the rest, so a line of yes, no gives the entry yes and sets redo.
        rest = comma == std::string_view::npos ? std::string_view{} : line.substr(comma);
    }
    for (char ch : rest) {
        if (ch != ' ') taken.redo = true;
    }
    return taken;
}

}  // namespace console
