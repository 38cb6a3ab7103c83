#include "platform/posix/key_decoder.hpp"

#include <string>

#include "console/cp437.hpp"

namespace platform::posix {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;

constexpr KeyEvent kEscapeKey = KeyEvent::character(27);

std::optional<KeyEvent> exactMatch(std::string_view sequence) {
    for (const KeySequence& entry : kKeySequences) {
        if (entry.bytes == sequence) return entry.key;
    }
    return std::nullopt;
}

// The key a typed character makes: its code page 437 byte, or the unknown key for
// a character the code page lacks, which rings the bell where keys are typed.
KeyEvent keyOfCharacter(char32_t codePoint) {
    int cp437 = console::cp437FromUnicode(codePoint);
    if (cp437 < 0) return KeyEvent::unknown();
    return KeyEvent::character(static_cast<std::uint8_t>(cp437));
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

}  // namespace

std::optional<KeyEvent> lookUpSequence(std::string_view sequence) {
    if (auto key = exactMatch(sequence)) return key;
    if (sequence.size() < 4 || sequence[0] != '\033') return std::nullopt;
    bool csi = sequence[1] == '[';
    bool ss3 = sequence[1] == 'O';
    if (!csi && !ss3) return std::nullopt;

    // Only plain numeric parameters are modifier forms; ESC [ ? ... and the like
    // are reports, not keys.
    std::string_view params = sequence.substr(2, sequence.size() - 3);
    char final = sequence.back();
    for (char ch : params) {
        if (!isDigit(ch) && ch != ';') return std::nullopt;
    }
    std::string_view first = params.substr(0, params.find(';'));
    bool modified = params.find(';') != std::string_view::npos;
    std::string plain = "\033";

    // rxvt ends a modified editing or function key with $ (Shift), ^ (Ctrl) or @
    // (both) in place of ~; xterm puts the modifier second: ESC [ 5 ; 5 ~.
    bool rxvtFinal = final == '$' || final == '^' || final == '@';
    if (csi && (rxvtFinal || (final == '~' && modified)) && !first.empty()) {
        plain.append("[").append(first).append("~");
        return exactMatch(plain);
    }
    // xterm: ESC [ 1 ; 5 A for Ctrl-Up, ESC [ 1 ; 2 P for Shift-F1 (whose plain form
    // is ESC O P, and not st's Del, ESC [ P); older xterms and some others send
    // ESC O 5 A.
    if ((csi && modified && (first.empty() || first == "1")) || ss3) {
        for (const char* introducer : {"O", "["}) {
            std::string candidate = plain;
            candidate.append(introducer).push_back(final);
            if (auto key = exactMatch(candidate)) return key;
        }
    }
    return std::nullopt;
}

InputCodeset InputCodeset::singleByte(const std::array<char32_t, 128>& unicode) {
    InputCodeset codeset;
    codeset.utf8 = false;
    for (std::size_t i = 0; i < unicode.size(); ++i) {
        codeset.high[i] =
            unicode[i] == kNoCharacter ? KeyEvent::none() : keyOfCharacter(unicode[i]);
    }
    return codeset;
}

void KeyDecoder::push(std::uint8_t byte) {
    if (length_ == sequence_.size()) {
        overflow_ = true;
        return;
    }
    sequence_[length_++] = static_cast<char>(byte);
}

KeyDecoder::Result KeyDecoder::startEscape() {
    state_ = State::Escape;
    length_ = 0;
    overflow_ = false;
    push(kEsc);
    return {Status::NeedMore};
}

// An ESC that begins no sequence stood alone: the Esc key, as when Esc and the key
// typed after it arrive together (tmux and screen send them so within their escape
// time). The byte after it is a key of its own, or the start of one.
KeyDecoder::Result KeyDecoder::escapeThen(std::uint8_t byte) {
    Result escape = finish(kEscapeKey);
    Result next = ground(byte, false);
    if (escape.status != Status::Key) return next;
    if (next.status == Status::Key) escape.then = next.key;
    return escape;
}

KeyDecoder::Result KeyDecoder::finish(std::optional<KeyEvent> key) {
    state_ = State::Ground;
    length_ = 0;
    overflow_ = false;
    bool discard = discard_;
    discard_ = false;
    if (!key || discard) return {Status::Drop};
    return {Status::Key, *key};
}

KeyDecoder::Result KeyDecoder::ground(std::uint8_t byte, bool afterCr) {
    state_ = State::Ground;
    discard_ = false;  // a new keystroke begins: nothing typed before a discard is left
    if (byte == kEsc) return startEscape();
    if (byte == '\r') {
        afterCr_ = true;
        return {Status::Key, KeyEvent::character(13)};
    }
    // Enter may come as LF, or as CR LF, which is one Enter.
    if (byte == '\n') {
        if (afterCr) return {Status::Drop};
        return {Status::Key, KeyEvent::character(13)};
    }
    // Backspace is DEL on most terminals and BS on some.
    if (byte == 0x7F || byte == 0x08) return {Status::Key, KeyEvent::character(8)};
    if (byte < 0x80) return {Status::Key, KeyEvent::character(byte)};
    if (!codeset_.utf8) {
        KeyEvent key = codeset_.high[byte - 0x80u];
        if (key.kind == KeyEvent::Kind::None) return {Status::Drop};
        return {Status::Key, key};
    }

    // A UTF-8 lead byte, with the range its first continuation may take so that
    // overlong forms, surrogates and values past U+10FFFF are refused.
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        continuations_ = 1;
        codePoint_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuations_ = 2;
        codePoint_ = byte & 0x0Fu;
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuations_ = 3;
        codePoint_ = byte & 0x07u;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
    } else {
        return {Status::Drop};
    }
    state_ = State::Utf8;
    return {Status::NeedMore};
}

KeyDecoder::Result KeyDecoder::feed(std::uint8_t byte, Millis now) {
    last_ = now;
    bool afterCr = afterCr_;
    afterCr_ = false;

    switch (state_) {
        case State::Ground:
            return ground(byte, afterCr);

        case State::Escape:
            if (byte == kEsc) {
                // Esc pressed twice: the first is a key, the second waits anew.
                Result first = finish(kEscapeKey);
                startEscape();
                return first;
            }
            if (byte == '[') {
                push(byte);
                state_ = State::Csi;
                return {Status::NeedMore};
            }
            if (byte == 'O') {
                push(byte);
                state_ = State::Ss3;
                return {Status::NeedMore};
            }
            // OSC, DCS, SOS, PM and APC: the terminal's own replies, never keys.
            if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                state_ = State::String;
                return {Status::NeedMore};
            }
            return escapeThen(byte);

        case State::Csi:
        case State::Ss3:
        case State::LinuxFunction: {
            if (byte == kEsc) {
                finish(std::nullopt);
                return startEscape();
            }
            // A control or non-ASCII byte cannot be part of the sequence: the
            // sequence is given up and the byte read for itself.
            if (byte < 0x20 || byte >= 0x7F) {
                finish(std::nullopt);
                return ground(byte, false);
            }
            push(byte);
            bool complete = false;
            if (state_ == State::Csi) {
                // The Linux console's F1-F5 are ESC [ [ and a letter.
                if (length_ == 3 && byte == '[') {
                    state_ = State::LinuxFunction;
                    return {Status::NeedMore};
                }
                // Mouse reports with their coordinates as raw bytes, which may be
                // anything: X10 and the tracking modes' ESC [ M and three, the
                // highlight tracking's ESC [ t and two or ESC [ T and six.
                if (length_ == 3 && (byte == 'M' || byte == 't' || byte == 'T')) {
                    state_ = State::MouseReport;
                    mouseBytes_ = byte == 'M' ? 3 : byte == 't' ? 2 : 6;
                    mouseWide_ = false;
                    return {Status::NeedMore};
                }
                bool rxvtDollar = byte == '$' && length_ >= 4 && isDigit(sequence_[length_ - 2]);
                complete = (byte >= 0x40 && byte <= 0x7E) || rxvtDollar;
                if (complete && !overflow_) return completeCsi();
            } else if (state_ == State::Ss3) {
                complete = !(byte >= 0x30 && byte <= 0x3F);
            } else {
                complete = true;  // the Linux console's letter
            }
            if (!complete) return {Status::NeedMore};
            if (overflow_) return finish(std::nullopt);
            return finish(lookUpSequence(std::string_view(sequence_.data(), length_)));
        }

        case State::MouseReport:
            // Under the UTF-8 encoding a coordinate past 95 takes two bytes, a lead
            // byte and its continuation; under the raw one that lead byte is a
            // coordinate by itself, and the byte after it is the next one's.
            if (mouseWide_) {
                mouseWide_ = false;
                if (byte >= 0x80 && byte <= 0xBF) {
                    return --mouseBytes_ > 0 ? Result{Status::NeedMore} : finish(std::nullopt);
                }
                if (--mouseBytes_ == 0) {
                    finish(std::nullopt);
                    return ground(byte, false);
                }
            }
            if (byte >= 0xC2 && byte <= 0xDF) {
                mouseWide_ = true;
                return {Status::NeedMore};
            }
            return --mouseBytes_ > 0 ? Result{Status::NeedMore} : finish(std::nullopt);

        case State::String:
            if (byte == kBel || byte == kCan || byte == kSub) return finish(std::nullopt);
            if (byte == kEsc) state_ = State::StringEscape;
            return {Status::NeedMore};

        case State::StringEscape:
            if (byte == '\\') return finish(std::nullopt);
            // ESC and anything else ends the string and begins a new sequence.
            finish(std::nullopt);
            startEscape();
            return feed(byte, now);

        case State::Utf8: {
            if (byte < low_ || byte > high_) {
                // Not valid UTF-8: what came so far is dropped, the byte read afresh.
                state_ = State::Ground;
                return ground(byte, false);
            }
            codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
            low_ = 0x80;
            high_ = 0xBF;
            if (--continuations_ > 0) return {Status::NeedMore};
            state_ = State::Ground;
            if (discard_) return finish(std::nullopt);
            return {Status::Key, keyOfCharacter(codePoint_)};
        }
    }
    return {Status::Drop};
}

// A complete CSI sequence: a position report, or a key.
KeyDecoder::Result KeyDecoder::completeCsi() {
    std::string_view sequence(sequence_.data(), length_);
    if (sequence.back() == 'R') {
        std::string_view params = sequence.substr(2, sequence.size() - 3);
        std::size_t semicolon = params.find(';');
        std::string_view row = params.substr(0, semicolon);
        std::string_view column =
            semicolon == std::string_view::npos ? "" : params.substr(semicolon + 1);
        auto number = [](std::string_view digits) {
            int value = 0;
            for (char ch : digits) {
                if (!isDigit(ch)) return -1;
                value = value * 10 + (ch - '0');
            }
            return digits.empty() || digits.size() > 4 ? -1 : value;
        };
        int r = number(row), c = number(column);
        if (r > 1 && c > 0) {
            finish(std::nullopt);
            Result report{Status::PositionReport};
            report.row = r;
            report.column = c;
            return report;
        }
    }
    return finish(lookUpSequence(sequence));
}

// ESC, ESC [, or ESC [ with digits and at most one semicolon: the start of a
// position report, as far as it goes.
bool KeyDecoder::mayBePositionReport() const {
    if (state_ == State::Escape) return true;
    if (state_ != State::Csi || overflow_) return false;
    int semicolons = 0;
    for (std::size_t i = 2; i < length_; ++i) {
        if (sequence_[i] == ';') {
            if (++semicolons > 1 || i == 2) return false;
        } else if (!isDigit(sequence_[i])) {
            return false;
        }
    }
    return true;
}

Millis KeyDecoder::deadline() const {
    Millis silence = last_ + kEscapeWait;
    if (reportDue_ > silence && mayBePositionReport()) return reportDue_;
    return silence;
}

std::optional<KeyEvent> KeyDecoder::expire(Millis now) {
    if (state_ == State::Ground || now < deadline()) return std::nullopt;
    bool loneEscape = state_ == State::Escape;
    Result result = finish(loneEscape ? std::optional<KeyEvent>(kEscapeKey) : std::nullopt);
    if (result.status == Status::Key) return result.key;
    return std::nullopt;
}

}  // namespace platform::posix
