/*
 * Appends cursor moves and counted CSI sequences to a string the caller owns. Step::appendTo
 * chooses the spelling by kind, leaving CUP to appendCup and the kinds its switch does not name to
 * appendCsi, with finalOf supplying the last byte. The bytes written must agree with the sizes
 * reckoned in sequences.hpp, so change both together.
 */
#include "platform/posix/render/sequences.hpp"

namespace platform::posix::render {

namespace {

// The CSI final byte of a step sent as CSI and a count; 0 for the others.
char finalOf(Step::Kind kind) {
    switch (kind) {
        case Step::Kind::CursorUp:
            return 'A';
        case Step::Kind::CursorDown:
            return 'B';
        case Step::Kind::CursorForward:
            return 'C';
        case Step::Kind::CursorBack:
            return 'D';
        case Step::Kind::CursorNextLine:
            return 'E';
        case Step::Kind::CursorPrecedingLine:
            return 'F';
        case Step::Kind::CursorColumn:
            return 'G';
        case Step::Kind::CursorRow:
            return 'd';
        default:
            return 0;
    }
}

}  // namespace

// Takes 0 or more. Digits come lowest first and are written back in reverse; testing at the loop's
// end gives 0 its one digit.
void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

void appendCsi(std::string& out, int count, char final) {
    out += "\033[";
    if (count != 1) appendNumber(out, count);
    out += final;
}

void appendCup(std::string& out, int row, int column) {
    out += "\033[";
    if (row > 0) appendNumber(out, row + 1);
    if (column > 0) {
        // Needed even when the row is left out: row 0, column 4 gives CSI ;5H, five bytes, as
        // cupSize reckons.
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

void Step::appendTo(std::string& out) const {
    auto times = static_cast<std::size_t>(count);
    switch (kind) {
        case Kind::None:
            break;
        case Kind::CarriageReturn:
            out += '\r';
            break;
        case Kind::LineFeeds:
            out.append(times, '\n');
            break;
        case Kind::Backspaces:
            out.append(times, '\b');
            break;
        case Kind::ReverseIndexes:
            for (std::size_t k = 0; k < times; ++k) out += "\033M";
            break;
        case Kind::ReturnAndLineFeeds:
            out += '\r';
            out.append(times, '\n');
            break;
        case Kind::CursorPosition:
            appendCup(out, count, column);
            break;
        default:
            // A kind named neither above nor in finalOf would end in a NUL byte.
            appendCsi(out, count, finalOf(kind));
            break;
    }
}

}  // namespace platform::posix::render
