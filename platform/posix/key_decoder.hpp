// Terminal input bytes to PC keystrokes: one table of the sequences terminals
// send for the cursor and function keys, and a decoder fed one byte at a time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.hpp"

namespace platform::posix {

using Millis = std::chrono::milliseconds;

// A lone ESC is the Esc key once this much silence follows it; an unfinished
// sequence is given up after the same silence.
inline constexpr Millis kEscapeWait{40};

struct KeySequence {
    std::string_view bytes;
    KeyEvent key;
};

namespace detail {
constexpr KeyEvent ext(std::uint8_t scanCode) {
    return KeyEvent::extended(scanCode);
}
}  // namespace detail

// Every sequence we know, by terminal family. Modified forms (ESC [ 1 ; 5 A, and
// rxvt's ESC [ 2 ^) are brought back to these before the look-up. A new
// terminal's key is one more row.
inline constexpr auto kKeySequences = [] {
    using detail::ext;
    namespace s = platform::scan;
    return std::array<KeySequence, 70>{{
        // ANSI cursor keys: xterm, VT100/VT220, Linux console, rxvt, screen, tmux.
        {"\033[A", ext(s::Up)},
        {"\033[B", ext(s::Down)},
        {"\033[C", ext(s::Right)},
        {"\033[D", ext(s::Left)},
        // The same in application cursor mode, which a previous program may have
        // left on.
        {"\033OA", ext(s::Up)},
        {"\033OB", ext(s::Down)},
        {"\033OC", ext(s::Right)},
        {"\033OD", ext(s::Left)},
        // rxvt sends Shift-arrows as ESC [ a and Ctrl-arrows as ESC O a.
        {"\033[a", ext(s::Up)},
        {"\033[b", ext(s::Down)},
        {"\033[c", ext(s::Right)},
        {"\033[d", ext(s::Left)},
        {"\033Oa", ext(s::Up)},
        {"\033Ob", ext(s::Down)},
        {"\033Oc", ext(s::Right)},
        {"\033Od", ext(s::Left)},
        // Home and End: xterm (ESC [ H, ESC O H), VT220, Linux, tmux and screen
        // (ESC [ 1 ~, ESC [ 4 ~), rxvt (ESC [ 7 ~, ESC [ 8 ~).
        {"\033[H", ext(s::Home)},
        {"\033OH", ext(s::Home)},
        {"\033[1~", ext(s::Home)},
        {"\033[7~", ext(s::Home)},
        {"\033[F", ext(s::End)},
        {"\033OF", ext(s::End)},
        {"\033[4~", ext(s::End)},
        {"\033[8~", ext(s::End)},
        // The VT220 editing keypad, as every family sends it.
        {"\033[2~", ext(s::Ins)},
        {"\033[3~", ext(s::Del)},
        // st's Ins and Del while its keypad is not in transmit mode (where no
        // terminfo entry of st's tells us how to put it there).
        {"\033[4h", ext(s::Ins)},
        {"\033[P", ext(s::Del)},
        {"\033[5~", ext(s::PgUp)},
        {"\033[6~", ext(s::PgDn)},
        // F1-F4: xterm, screen and tmux (SS3), rxvt and the VT220 style (CSI n ~).
        {"\033OP", ext(s::F1)},
        {"\033OQ", ext(s::F2)},
        {"\033OR", ext(s::F3)},
        {"\033OS", ext(s::F4)},
        {"\033[11~", ext(s::F1)},
        {"\033[12~", ext(s::F2)},
        {"\033[13~", ext(s::F3)},
        {"\033[14~", ext(s::F4)},
        // The Linux console's F1-F5.
        {"\033[[A", ext(s::F1)},
        {"\033[[B", ext(s::F2)},
        {"\033[[C", ext(s::F3)},
        {"\033[[D", ext(s::F4)},
        {"\033[[E", ext(s::F5)},
        // F5-F12, the same in every family.
        {"\033[15~", ext(s::F5)},
        {"\033[17~", ext(s::F6)},
        {"\033[18~", ext(s::F7)},
        {"\033[19~", ext(s::F8)},
        {"\033[20~", ext(s::F9)},
        {"\033[21~", ext(s::F10)},
        {"\033[23~", ext(s::F11)},
        {"\033[24~", ext(s::F12)},
        // The numeric keypad in application keypad mode (keypad-transmit, which is
        // sent at start where the terminal has it), with Num Lock off: its digits,
        // operators and Enter.
        {"\033OM", KeyEvent::character(13)},
        {"\033Op", KeyEvent::character('0')},
        {"\033Oq", KeyEvent::character('1')},
        {"\033Or", KeyEvent::character('2')},
        {"\033Os", KeyEvent::character('3')},
        {"\033Ot", KeyEvent::character('4')},
        {"\033Ou", KeyEvent::character('5')},
        {"\033Ov", KeyEvent::character('6')},
        {"\033Ow", KeyEvent::character('7')},
        {"\033Ox", KeyEvent::character('8')},
        {"\033Oy", KeyEvent::character('9')},
        {"\033Oj", KeyEvent::character('*')},
        {"\033Ok", KeyEvent::character('+')},
        {"\033Om", KeyEvent::character('-')},
        {"\033On", KeyEvent::character('.')},
        {"\033Oo", KeyEvent::character('/')},
        {"\033Ol", KeyEvent::character(',')},
        {"\033OX", KeyEvent::character('=')},
        // Shift-Tab (back tab), as every family sends it.
        {"\033[Z", ext(s::ShiftTab)},
    }};
}();

// The key a complete escape sequence stands for, after bringing modified forms
// back to the plain one; nullopt for a sequence the table lacks.
std::optional<KeyEvent> lookUpSequence(std::string_view sequence);

// How the terminal's bytes above 127 are read: as UTF-8, or each as one character
// of the locale's single-byte character set (ISO-8859-1, say).
struct InputCodeset {
    bool utf8 = true;
    // For a single-byte set, the key of each byte 128 to 255: its code page 437
    // character, KeyEvent::unknown() for a character the code page lacks, or
    // KeyEvent::none() for a byte that is no character of the set.
    std::array<KeyEvent, 128> high{};

    // `unicode` gives the character of each byte 128 to 255, or kNoCharacter.
    static InputCodeset singleByte(const std::array<char32_t, 128>& unicode);
    static constexpr char32_t kNoCharacter = 0xFFFFFFFF;
};

class KeyDecoder {
public:
    enum class Status : std::uint8_t {
        Key,       // `key` is the next keystroke, and `then` the one after it if any
        NeedMore,  // part of a sequence: feed the next byte (or wait and expire())
        Drop,      // nothing to deliver (a swallowed sequence, an invalid byte)
        // The terminal's answer to a cursor position request, ESC [ row ; column R,
        // on a row other than the first (there it would read as a modified F3):
        // `row` and `column`, 1-based. Never a keystroke, whatever was discarded.
        PositionReport,
    };
    struct Result {
        Status status = Status::Drop;
        KeyEvent key{};
        // Kind::None, or a second keystroke the same byte ended: an ESC that began
        // no sequence is the Esc key, and the byte after it a key of its own.
        KeyEvent then{};
        int row = 0, column = 0;  // of a position report
        constexpr bool operator==(const Result&) const = default;
    };

    explicit KeyDecoder(const InputCodeset& codeset = {}) : codeset_(codeset) {}
    void setCodeset(const InputCodeset& codeset) { codeset_ = codeset; }

    // One byte that arrived at `now` (any steady clock, in milliseconds). Call
    // expire() first when time has passed since the last byte.
    Result feed(std::uint8_t byte, Millis now);

    // After silence: a lone ESC that has waited kEscapeWait becomes the Esc key; an
    // unfinished sequence is given up (nothing of it is delivered). Not while a
    // position report is awaited and what came so far may be its start.
    std::optional<KeyEvent> expire(Millis now);

    // A position report is owed until `until`: however long the link takes between
    // its pieces, what may be its start waits for the rest until then (a lone ESC
    // too, which becomes the Esc key at once if another byte comes first). Millis{0}
    // when none is owed any more.
    void awaitPositionReport(Millis until) { reportDue_ = until; }

    // True while part of a sequence waits for more bytes.
    bool pending() const { return state_ != State::Ground; }
    // When expire() will act, if pending().
    Millis deadline() const;

    // The sequence now in progress was typed before a discard: whatever it
    // completes to is thrown away.
    void discardPending() { discard_ = pending(); }

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,         // ESC seen
        Csi,            // ESC [ and parameters
        LinuxFunction,  // ESC [ [ : one more byte
        Ss3,            // ESC O and parameters
        String,         // OSC, DCS, SOS, PM, APC: up to BEL or ST
        StringEscape,   // ESC inside a string: ST if a backslash follows
        Utf8,           // continuation bytes to come
        MouseReport,    // ESC [ M (or t, T) and its coordinates, raw bytes
    };

    Result ground(std::uint8_t byte, bool afterCr);
    Result completeCsi();
    bool mayBePositionReport() const;
    Result startEscape();
    Result escapeThen(std::uint8_t byte);
    Result finish(std::optional<KeyEvent> key);
    void push(std::uint8_t byte);

    InputCodeset codeset_;
    State state_ = State::Ground;
    std::array<char, 32> sequence_{};
    std::size_t length_ = 0;
    bool overflow_ = false;  // the sequence outgrew the buffer: it is swallowed
    bool afterCr_ = false;
    bool discard_ = false;
    Millis last_{0};
    Millis reportDue_{0};
    char32_t codePoint_ = 0;
    int continuations_ = 0;
    int mouseBytes_ = 0;                     // coordinates still to come of a mouse report
    bool mouseWide_ = false;                 // the second byte of a UTF-8 coordinate comes next
    std::uint8_t low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
};

}  // namespace platform::posix
