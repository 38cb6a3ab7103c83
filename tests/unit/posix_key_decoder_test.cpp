// Terminal bytes to PC keys: every family of sequences, Enter and Backspace
// variants, the Esc wait, swallowed sequences and UTF-8.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/key_decoder.hpp"

namespace {

using platform::KeyEvent;
using platform::posix::InputCodeset;
using platform::posix::KeyDecoder;
using platform::posix::Millis;
namespace scan = platform::scan;
using Status = KeyDecoder::Status;

KeyEvent ext(std::uint8_t code) {
    return KeyEvent::extended(code);
}
KeyEvent ch(std::uint8_t code) {
    return KeyEvent::character(code);
}

std::string describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    for (const KeyEvent& key : keys) {
        if (!out.empty()) out += ' ';
        if (key.kind == KeyEvent::Kind::Unknown) {
            out += "unknown";
            continue;
        }
        out += key.kind == KeyEvent::Kind::Extended ? "0," : "";
        out += std::to_string(key.code);
    }
    return "[" + out + "]";
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        if (byte == 0x1B) {
            out += "ESC ";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x" + std::to_string(byte) + " ";
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// Feeds the bytes together (as one read would bring them), then lets the Esc wait
// run out, and returns every key delivered on the way.
std::vector<KeyEvent> decode(std::string_view bytes, const InputCodeset& codeset = {}) {
    KeyDecoder decoder(codeset);
    std::vector<KeyEvent> keys;
    for (unsigned char byte : bytes) {
        KeyDecoder::Result result = decoder.feed(byte, Millis{0});
        if (result.status != Status::Key) continue;
        keys.push_back(result.key);
        if (result.then.kind != KeyEvent::Kind::None) keys.push_back(result.then);
    }
    if (auto key = decoder.expire(Millis{1000})) keys.push_back(*key);
    EXPECT_FALSE(decoder.pending());
    return keys;
}

struct Case {
    std::string_view bytes;
    std::vector<KeyEvent> keys;
};

void expectAll(const std::vector<Case>& cases, const InputCodeset& codeset = {}) {
    for (const Case& c : cases) {
        std::vector<KeyEvent> got = decode(c.bytes, codeset);
        EXPECT_EQ(got, c.keys) << printable(c.bytes) << " gave " << describe(got) << ", not "
                               << describe(c.keys);
    }
}

TEST(KeyDecoder, EveryRowOfTheTableDecodesToItsKeyAndOnlyTheLastByteAnswers) {
    for (const platform::posix::KeySequence& entry : platform::posix::kKeySequences) {
        KeyDecoder decoder;
        for (std::size_t i = 0; i + 1 < entry.bytes.size(); ++i) {
            EXPECT_EQ(decoder.feed(static_cast<std::uint8_t>(entry.bytes[i]), Millis{0}).status,
                      Status::NeedMore)
                << printable(entry.bytes) << " byte " << i;
        }
        KeyDecoder::Result last =
            decoder.feed(static_cast<std::uint8_t>(entry.bytes.back()), Millis{0});
        EXPECT_EQ(last, (KeyDecoder::Result{Status::Key, entry.key})) << printable(entry.bytes);
    }
}

TEST(KeyDecoder, CursorKeysInEveryFamily) {
    expectAll({
        {"\033[A", {ext(scan::Up)}},    {"\033[B", {ext(scan::Down)}},
        {"\033[C", {ext(scan::Right)}}, {"\033[D", {ext(scan::Left)}},
        {"\033OA", {ext(scan::Up)}},    {"\033OB", {ext(scan::Down)}},
        {"\033OC", {ext(scan::Right)}}, {"\033OD", {ext(scan::Left)}},
        {"\033[a", {ext(scan::Up)}},    {"\033Od", {ext(scan::Left)}},  // rxvt
        {"\033[1~", {ext(scan::Home)}}, {"\033[7~", {ext(scan::Home)}},
        {"\033[H", {ext(scan::Home)}},  {"\033OH", {ext(scan::Home)}},
        {"\033[4~", {ext(scan::End)}},  {"\033[8~", {ext(scan::End)}},
        {"\033[F", {ext(scan::End)}},   {"\033OF", {ext(scan::End)}},
        {"\033[2~", {ext(scan::Ins)}},  {"\033[3~", {ext(scan::Del)}},
        {"\033[5~", {ext(scan::PgUp)}}, {"\033[6~", {ext(scan::PgDn)}},
    });
}

TEST(KeyDecoder, FunctionKeysInEveryFamilyWithThePcScanCodes) {
    expectAll({
        {"\033OP", {ext(59)}},   {"\033OQ", {ext(60)}},    {"\033OR", {ext(61)}},
        {"\033OS", {ext(62)}},   {"\033[11~", {ext(59)}},  {"\033[12~", {ext(60)}},
        {"\033[13~", {ext(61)}}, {"\033[14~", {ext(62)}},  {"\033[[A", {ext(59)}},
        {"\033[[B", {ext(60)}},  {"\033[[C", {ext(61)}},   {"\033[[D", {ext(62)}},
        {"\033[[E", {ext(63)}},  {"\033[15~", {ext(63)}},  {"\033[17~", {ext(64)}},
        {"\033[18~", {ext(65)}}, {"\033[19~", {ext(66)}},  {"\033[20~", {ext(67)}},
        {"\033[21~", {ext(68)}}, {"\033[23~", {ext(133)}}, {"\033[24~", {ext(134)}},
    });
}

TEST(KeyDecoder, ModifiedKeysGiveThePlainKey) {
    expectAll({
        {"\033[1;5A", {ext(scan::Up)}},    // xterm Ctrl-Up
        {"\033[1;2D", {ext(scan::Left)}},  // xterm Shift-Left
        {"\033[1;3H", {ext(scan::Home)}},  // Alt-Home
        {"\033[1;2P", {ext(scan::F1)}},    // Shift-F1, whose plain form is ESC O P
        {"\033[5;5~", {ext(scan::PgUp)}},
        {"\033[3;2~", {ext(scan::Del)}},
        {"\033[15;2~", {ext(scan::F5)}},
        {"\033[24;5~", {ext(scan::F12)}},
        {"\033O5A", {ext(scan::Up)}},  // older xterm
        {"\033O2P", {ext(scan::F1)}},
        {"\033[2^", {ext(scan::Ins)}},  // rxvt Ctrl
        {"\033[3$", {ext(scan::Del)}},  // rxvt Shift
        {"\033[11@", {ext(scan::F1)}},  // rxvt Ctrl-Shift
    });
}

TEST(KeyDecoder, EnterBackspaceTabAndControlKeys) {
    expectAll({
        {"\r", {ch(13)}},
        {"\n", {ch(13)}},
        {"\r\n", {ch(13)}},  // one Enter, however the terminal ends its lines
        {"\r\r", {ch(13), ch(13)}},
        {"\n\n", {ch(13), ch(13)}},
        {"\r\n\r\n", {ch(13), ch(13)}},
        {"\ra\n", {ch(13), ch('a'), ch(13)}},
        {"\x7f", {ch(8)}},
        {"\b", {ch(8)}},
        {"\t", {ch(9)}},
        {"\x03", {ch(3)}},
        {" 1a", {ch(' '), ch('1'), ch('a')}},
        {"\x1a", {ch(26)}},
    });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWholeAndWhatFollowsSurvives) {
    expectAll({
        {"\033[Yx", {ch('x')}},                               // CSI with an unknown final byte
        {"\033[200~x", {ch('x')}},                            // bracketed paste start
        {"\033[?1;2cx", {ch('x')}},                           // a device attributes report
        {"\033[27;5;9~x", {ch('x')}},                         // modifyOtherKeys
        {"\033[1;5Yx", {ch('x')}},                            // modified, but no such plain key
        {"\033[99~x", {ch('x')}},                             // unknown number
        {"\033[[Zx", {ch('x')}},                              // Linux console form, unknown letter
        {"\033OZx", {ch('x')}},                               // SS3 and one byte
        {"\033]11;rgb:0000/0000/0000\007x", {ch('x')}},       // OSC ended by BEL
        {"\033]0;a title\033\\x", {ch('x')}},                 // OSC ended by ST
        {"\033P1$r0m\033\\x", {ch('x')}},                     // DCS
        {"\033_app\033\\x", {ch('x')}},                       // APC
        {"\033[" + std::string(100, '1') + "Ax", {ch('x')}},  // longer than any we keep
    });
}

TEST(KeyDecoder, AByteThatCannotBelongToASequenceEndsItAndCounts) {
    expectAll({
        {"\033[1\r", {ch(13)}},
        {"\033[\033[A", {ext(scan::Up)}},  // a new ESC starts afresh
        {"\033O\033OP", {ext(scan::F1)}},
        {"\033]title\033[B", {ext(scan::Down)}},
        {"\033[\xc3\xa9", {ch(130)}},
    });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
    EXPECT_EQ(decode("\xc3\xa9"), std::vector<KeyEvent>{ch(130)});  // é
    EXPECT_EQ(decode("\xe2\x96\x91\xe2\x96\x88"), (std::vector<KeyEvent>{ch(176), ch(219)}));
    EXPECT_EQ(decode("\xc2\xa3"), std::vector<KeyEvent>{ch(156)});  // £
    EXPECT_EQ(decode("\xce\xb1"), std::vector<KeyEvent>{ch(224)});  // α
    EXPECT_EQ(decode("a\xc3\xbc"
                     "b"),
              (std::vector<KeyEvent>{ch('a'), ch(129), ch('b')}));
}

// The line editor rings for it; a page, where no key but the space bar acts, does not.
TEST(KeyDecoder, ACharacterTheCodePageLacksIsTheUnknownKey) {
    expectAll({
        {"\xe2\x82\xac", {KeyEvent::unknown()}},        // €
        {"\xe6\xbc\xa2", {KeyEvent::unknown()}},        // 漢
        {"\xf0\x9f\x98\x80", {KeyEvent::unknown()}},    // 😀
        {"\xc5\x93x", {KeyEvent::unknown(), ch('x')}},  // œ
    });
}

// ISO-8859-1 as the locale's character set gives it: each byte its own character.
InputCodeset latin1() {
    std::array<char32_t, 128> unicode{};
    for (std::size_t i = 0; i < unicode.size(); ++i) unicode[i] = static_cast<char32_t>(0x80 + i);
    return InputCodeset::singleByte(unicode);
}

TEST(KeyDecoder, ASingleByteCharacterSetReadsEachByteAsItsCharacter) {
    std::array<char32_t, 128> withAHole{};
    withAHole.fill(InputCodeset::kNoCharacter);
    withAHole[0xE9 - 0x80] = 0xE9;
    expectAll(
        {
            {"\xe9\xa9\xa9", {ch(130), KeyEvent::unknown(), KeyEvent::unknown()}},  // é©©
            {"\xa3\xfc\xe0", {ch(156), ch(129), ch(133)}},                          // £üà
            {"\xb0\xa0", {ch(248), ch(255)}},  // degree sign, no-break space
            {"\x85", {KeyEvent::unknown()}},   // a control code, no character
            {"\033\xe9", {ch(27), ch(130)}},
            {"\033[A\xe9", {ext(scan::Up), ch(130)}},
        },
        latin1());
    expectAll({{"\xe9\xff"
                "a",
                {ch(130), ch('a')}}},
              InputCodeset::singleByte(withAHole));
}

// An ESC that begins no sequence is the Esc key, and the byte after it a key of its
// own: tmux and screen send Esc and the key typed after it together.
TEST(KeyDecoder, EscFollowedByEachKindOfByte) {
    const KeyEvent esc = ch(27);
    expectAll({
        {"\033", {esc}},                                   // alone, after the wait
        {"\033\033", {esc, esc}},                          // another Esc, which waits anew
        {"\0332", {esc, ch('2')}},                         // a digit
        {"\033x", {esc, ch('x')}},                         // a letter (also Alt-x)
        {"\033 ", {esc, ch(' ')}},                         // a blank
        {"\033(B", {esc, ch('('), ch('B')}},               // an intermediate byte
        {"\033~", {esc, ch('~')}},                         // punctuation
        {"\033\r\n", {esc, ch(13)}},                       // Enter, as CR LF
        {"\033\n", {esc, ch(13)}},                         // Enter, as LF
        {"\033\t", {esc, ch(9)}},                          // Tab
        {"\033\x7f", {esc, ch(8)}},                        // Backspace
        {"\033\x03", {esc, ch(3)}},                        // Ctrl-C
        {"\033\xc3\xa9", {esc, ch(130)}},                  // a UTF-8 character
        {"\033\xe2\x82\xac", {esc, KeyEvent::unknown()}},  // one code page 437 lacks
        {"\033\xff", {esc}},                               // a byte that is no UTF-8
        {"\033[A", {ext(scan::Up)}},                       // CSI: a key sequence
        {"\033OP", {ext(scan::F1)}},                       // SS3: a key sequence
        {"\033[Z", {ext(scan::ShiftTab)}},                 // Shift-Tab
        {"\033]0;t\007x", {ch('x')}},                      // OSC: a reply, swallowed
        {"\033P1$r0m\033\\x", {ch('x')}},                  // DCS: a reply, swallowed
        {"\033_a\033\\x", {ch('x')}},                      // APC: a reply, swallowed
    });
}

TEST(KeyDecoder, InvalidUtf8IsDropped) {
    expectAll({
        {"\x80x", {ch('x')}},              // a lone continuation byte
        {"\xc0\x80x", {ch('x')}},          // overlong NUL
        {"\xe0\x80\x80x", {ch('x')}},      // overlong three-byte form
        {"\xed\xa0\x80x", {ch('x')}},      // a surrogate
        {"\xf4\x90\x80\x80x", {ch('x')}},  // past U+10FFFF
        {"\xf5\xff\xfex", {ch('x')}},
        {"\xc3x", {ch('x')}},  // cut short: the next byte is read afresh
        {"\xc3\xc3\xa9", {ch(130)}},
        {"\xe2\x96", {}},  // cut short at the end
    });
}

TEST(KeyDecoder, ALoneEscIsEscOnlyAfterFortyMillisecondsOfSilence) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed(0x1B, Millis{100}).status, Status::NeedMore);
    EXPECT_EQ(decoder.expire(Millis{139}), std::nullopt);
    EXPECT_EQ(decoder.deadline(), Millis{140});
    EXPECT_EQ(decoder.expire(Millis{140}), ch(27));
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.expire(Millis{500}), std::nullopt);
    EXPECT_EQ(decoder.feed('a', Millis{500}), (KeyDecoder::Result{Status::Key, ch('a')}));
}

TEST(KeyDecoder, ASequenceSpreadOverTimeStillCountsWhileNoGapReachesTheWait) {
    KeyDecoder decoder;
    decoder.feed(0x1B, Millis{0});
    EXPECT_EQ(decoder.expire(Millis{39}), std::nullopt);
    EXPECT_EQ(decoder.feed('[', Millis{39}).status, Status::NeedMore);
    EXPECT_EQ(decoder.expire(Millis{78}), std::nullopt);
    EXPECT_EQ(decoder.feed('A', Millis{78}), (KeyDecoder::Result{Status::Key, ext(scan::Up)}));
}

TEST(KeyDecoder, AnUnfinishedSequenceIsGivenUpAfterTheWaitAndLeaksNothing) {
    KeyDecoder decoder;
    decoder.feed(0x1B, Millis{0});
    decoder.feed('[', Millis{1});
    decoder.feed('1', Millis{2});
    EXPECT_EQ(decoder.expire(Millis{42}), std::nullopt);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.feed('~', Millis{50}), (KeyDecoder::Result{Status::Key, ch('~')}));
}

TEST(KeyDecoder, EscTwiceIsEscThenAnotherWait) {
    KeyDecoder decoder;
    decoder.feed(0x1B, Millis{0});
    EXPECT_EQ(decoder.feed(0x1B, Millis{10}), (KeyDecoder::Result{Status::Key, ch(27)}));
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.expire(Millis{49}), std::nullopt);
    EXPECT_EQ(decoder.expire(Millis{50}), ch(27));
}

TEST(KeyDecoder, ASequenceCutAcrossADiscardGivesNothing) {
    KeyDecoder decoder;
    decoder.feed(0x1B, Millis{0});
    decoder.feed('[', Millis{0});
    decoder.discardPending();
    EXPECT_EQ(decoder.feed('A', Millis{1}).status, Status::Drop);
    EXPECT_EQ(decoder.feed('b', Millis{2}), (KeyDecoder::Result{Status::Key, ch('b')}));

    decoder.feed(0xC3, Millis{3});
    decoder.discardPending();
    EXPECT_EQ(decoder.feed(0xA9, Millis{4}).status, Status::Drop);

    decoder.feed(0x1B, Millis{5});
    decoder.discardPending();
    EXPECT_EQ(decoder.expire(Millis{100}), std::nullopt);

    // An Esc typed before the discard goes; the key after it, typed after, stays.
    decoder.feed(0x1B, Millis{101});
    decoder.discardPending();
    EXPECT_EQ(decoder.feed('d', Millis{102}), (KeyDecoder::Result{Status::Key, ch('d')}));

    // With nothing in progress a discard leaves the next key alone.
    decoder.discardPending();
    EXPECT_EQ(decoder.feed('c', Millis{200}), (KeyDecoder::Result{Status::Key, ch('c')}));
}

// The numeric keypad once keypad-transmit is on (Num Lock off), and st's editing
// keys while it is not.
TEST(KeyDecoder, TheKeypadInTransmitModeAndStsPlainInsAndDel) {
    expectAll({
        {"\033Op\033Oq\033Or\033Os\033Ot", {ch('0'), ch('1'), ch('2'), ch('3'), ch('4')}},
        {"\033Ou\033Ov\033Ow\033Ox\033Oy", {ch('5'), ch('6'), ch('7'), ch('8'), ch('9')}},
        {"\033Oj\033Ok\033Om\033On\033Oo", {ch('*'), ch('+'), ch('-'), ch('.'), ch('/')}},
        {"\033Ol\033OX\033OM", {ch(','), ch('='), ch(13)}},
        {"\033[4h\033[P", {ext(scan::Ins), ext(scan::Del)}},
        // A modified F1 is still F1, though st's Del ends in the same letter.
        {"\033[1;2P\033[1;5S", {ext(scan::F1), ext(scan::F4)}},
    });
}

// A program before us may have left mouse reporting on: a click must neither type
// its coordinates nor act, in whatever encoding it comes.
TEST(KeyDecoder, MouseReportsOfEveryEncodingAreSwallowedWhole) {
    expectAll({
        {"\033[M !!x", {ch('x')}},         // X10 and normal tracking: a press at 1,1
        {"\033[M#!!x", {ch('x')}},         // its release
        {"\033[M \xc2\x80!x", {ch('x')}},  // UTF-8 coordinates: column 96
        {"\033[M \xc2!x", {ch('x')}},      // raw coordinates past 127: column 130
        {"\033[M !\xdf", {}},              // the same on the last coordinate
        {"\033[<0;10;5Mx\033[<0;10;5mx", {ch('x'), ch('x')}},  // SGR, press and release
        {"\033[<0;800;600Mx", {ch('x')}},                      // SGR pixels
        {"\033[32;10;5Mx", {ch('x')}},                         // urxvt
        {"\033[t!!x\033[T!!!!!!x", {ch('x'), ch('x')}},        // highlight tracking
    });
}

std::vector<KeyDecoder::Result> resultsOf(KeyDecoder& decoder, std::string_view bytes, Millis at) {
    std::vector<KeyDecoder::Result> results;
    for (unsigned char byte : bytes) {
        KeyDecoder::Result result = decoder.feed(byte, at);
        if (result.status != Status::NeedMore) results.push_back(result);
    }
    return results;
}

KeyDecoder::Result report(int row, int column) {
    KeyDecoder::Result result{Status::PositionReport};
    result.row = row;
    result.column = column;
    return result;
}

TEST(KeyDecoder, APositionReportBelowTheFirstRowIsNoKey) {
    KeyDecoder decoder;
    EXPECT_EQ(resultsOf(decoder, "\033[2;5R", Millis{0}),
              std::vector<KeyDecoder::Result>{report(2, 5)});
    EXPECT_EQ(resultsOf(decoder, "\033[24;132R", Millis{0}),
              std::vector<KeyDecoder::Result>{report(24, 132)});
    // On row 1 it is a modified F3, as xterm sends it; malformed ones are swallowed.
    EXPECT_EQ(decode("\033[1;5R\033[2;5;1Rx\033[2;R"),
              (std::vector<KeyEvent>{ext(scan::F3), ch('x')}));
    // What was typed before a discard goes; the terminal's answer is no keystroke.
    decoder.feed(0x1B, Millis{1});
    decoder.discardPending();
    EXPECT_EQ(resultsOf(decoder, "[2;9R", Millis{2}),
              std::vector<KeyDecoder::Result>{report(2, 9)});
}

// An answer that comes in pieces over a slow link: its start waits for the rest
// while the answer is owed, and is given up as ever once it is not.
TEST(KeyDecoder, TheStartOfAnOwedReportWaitsUntilItIsDue) {
    KeyDecoder decoder;
    decoder.awaitPositionReport(Millis{1000});
    decoder.feed(0x1B, Millis{0});
    decoder.feed('[', Millis{0});
    decoder.feed('2', Millis{0});
    EXPECT_EQ(decoder.deadline(), Millis{1000});
    EXPECT_EQ(decoder.expire(Millis{120}), std::nullopt);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(resultsOf(decoder, ";5R", Millis{120}),
              std::vector<KeyDecoder::Result>{report(2, 5)});

    // A key's sequence that cannot be a report waits the ordinary 40 ms.
    decoder.feed(0x1B, Millis{200});
    decoder.feed('[', Millis{200});
    decoder.feed('?', Millis{200});
    EXPECT_EQ(decoder.deadline(), Millis{240});

    // A lone Esc waits too, and is the Esc key as soon as a byte follows it...
    decoder.expire(Millis{240});
    decoder.feed(0x1B, Millis{300});
    EXPECT_EQ(decoder.expire(Millis{400}), std::nullopt);
    EXPECT_EQ(decoder.feed('a', Millis{400}), (KeyDecoder::Result{Status::Key, ch(27), ch('a')}));
    // ...or once the answer is due.
    decoder.feed(0x1B, Millis{500});
    EXPECT_EQ(decoder.expire(Millis{1000}), ch(27));

    // Due: the pieces are given up after the ordinary silence.
    decoder.feed(0x1B, Millis{1100});
    decoder.feed('[', Millis{1100});
    EXPECT_EQ(decoder.expire(Millis{1140}), std::nullopt);
    EXPECT_FALSE(decoder.pending());
}

}  // namespace
