// Decoding of terminal input bytes into keys and mouse reports, and the
// bounds on what the decoder holds.
#include "terminal/vt/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/terminal/vt/decoder_events.h"

namespace terminal::vt {
namespace {

using namespace std::string_literals;
using namespace decoder_test;
using test_support::Escaped;

// A complete sequence and the one key it is; raw is always the input.
struct KeyCase {
  // Fed to the decoder whole, split and byte by byte. It also serves as the expected raw bytes, so
  // a row needs no separate field for them.
  std::string input;
  // Either one character's byte, or a zero byte and a code as Ext builds it: Up is 00h, 72. Empty
  // means that the PC has no text for the sequence, yet a key event must still come out carrying
  // the raw bytes.
  std::string text;
};

// Every way of typing the keys the PC knows, and combinations it has no text for.
const std::vector<KeyCase>& KeyCases() {
  // clang-format off
  static const std::vector<KeyCase> cases = {
      // Bytes that are their own key text.
      {"a", "a"}, {"Z", "Z"}, {" ", " "}, {"~", "~"}, {"\t", "\t"}, {"\r", "\r"}, {"\n", "\n"},
      {"\x03", "\x03"}, {"\x1a", "\x1a"}, {"\x1c", "\x1c"}, {"\x1f", "\x1f"},
      {std::string(1, '\0'), Ext(3)},
      // Backspace.
      {"\x7f", "\x08"}, {"\x08", "\x08"},
      // F1-F12.
      {"\x1bOP", Ext(59)}, {"\x1bOQ", Ext(60)}, {"\x1bOR", Ext(61)}, {"\x1bOS", Ext(62)},
      {"\x1b[[A", Ext(59)}, {"\x1b[[B", Ext(60)}, {"\x1b[[C", Ext(61)}, {"\x1b[[D", Ext(62)},
      {"\x1b[[E", Ext(63)},
      {"\x1b[11~", Ext(59)}, {"\x1b[12~", Ext(60)}, {"\x1b[13~", Ext(61)}, {"\x1b[14~", Ext(62)},
      {"\x1b[15~", Ext(63)}, {"\x1b[17~", Ext(64)}, {"\x1b[18~", Ext(65)}, {"\x1b[19~", Ext(66)},
      {"\x1b[20~", Ext(67)}, {"\x1b[21~", Ext(68)}, {"\x1b[23~", Ext(133)}, {"\x1b[24~", Ext(134)},
      // Shift / Ctrl / Alt + F1-F12.
      {"\x1b[1;2P", Ext(84)}, {"\x1b[1;5Q", Ext(95)}, {"\x1b[1;3S", Ext(107)},
      {"\x1b[11;2~", Ext(84)}, {"\x1b[15;2~", Ext(88)}, {"\x1b[21;2~", Ext(93)},
      {"\x1b[12;5~", Ext(95)}, {"\x1b[21;5~", Ext(103)}, {"\x1b[17;3~", Ext(109)},
      {"\x1b[21;3~", Ext(113)},
      {"\x1b[23;2~", Ext(135)}, {"\x1b[24;2~", Ext(136)}, {"\x1b[23;5~", Ext(137)},
      {"\x1b[24;5~", Ext(138)}, {"\x1b[23;3~", Ext(139)}, {"\x1b[24;3~", Ext(140)},
      // Home Up PgUp Left Right End Down PgDn Ins Del.
      {"\x1b[H", Ext(71)}, {"\x1b[A", Ext(72)}, {"\x1b[5~", Ext(73)}, {"\x1b[D", Ext(75)},
      {"\x1b[C", Ext(77)}, {"\x1b[F", Ext(79)}, {"\x1b[B", Ext(80)}, {"\x1b[6~", Ext(81)},
      {"\x1b[2~", Ext(82)}, {"\x1b[3~", Ext(83)},
      {"\x1bOH", Ext(71)}, {"\x1bOA", Ext(72)}, {"\x1bOD", Ext(75)}, {"\x1bOC", Ext(77)},
      {"\x1bOF", Ext(79)}, {"\x1bOB", Ext(80)},
      {"\x1b[1~", Ext(71)}, {"\x1b[7~", Ext(71)}, {"\x1b[4~", Ext(79)}, {"\x1b[8~", Ext(79)},
      // Ctrl + the same.
      {"\x1b[1;5H", Ext(119)}, {"\x1b[1;5A", Ext(141)}, {"\x1b[5;5~", Ext(132)},
      {"\x1b[1;5D", Ext(115)}, {"\x1b[1;5C", Ext(116)}, {"\x1b[1;5F", Ext(117)},
      {"\x1b[1;5B", Ext(145)}, {"\x1b[6;5~", Ext(118)}, {"\x1b[2;5~", Ext(146)},
      {"\x1b[3;5~", Ext(147)},
      // Alt + the same.
      {"\x1b[1;3H", Ext(151)}, {"\x1b[1;3A", Ext(152)}, {"\x1b[5;3~", Ext(153)},
      {"\x1b[1;3D", Ext(155)}, {"\x1b[1;3C", Ext(157)}, {"\x1b[1;3F", Ext(159)},
      {"\x1b[1;3B", Ext(160)}, {"\x1b[6;3~", Ext(161)}, {"\x1b[2;3~", Ext(162)},
      {"\x1b[3;3~", Ext(163)},
      // Shift + a cursor or editing key is the plain key.
      {"\x1b[1;2A", Ext(72)}, {"\x1b[1;2H", Ext(71)}, {"\x1b[3;2~", Ext(83)},
      {"\x1b[1;1A", Ext(72)},
      {"\x1b[Z", Ext(15)},
      // Alt + digits, - and =.
      {"\x1b" "1", Ext(120)}, {"\x1b" "2", Ext(121)}, {"\x1b" "5", Ext(124)},
      {"\x1b" "9", Ext(128)}, {"\x1b" "0", Ext(129)}, {"\x1b-", Ext(130)}, {"\x1b=", Ext(131)},
      // Characters beyond ASCII.
      {"\xc3\xa4", "\x84"}, {"\xc3\xbc", "\x81"}, {"\xc3\x9f", "\xe1"}, {"\xe2\x96\x91", "\xb0"},
      {"\xe2\x82\xac", ""}, {"\xf0\x9f\x98\x80", ""},
      // Invalid UTF-8: overlong, a surrogate, beyond 10FFFFh.
      {"\xe0\x80\x80", ""}, {"\xed\xa0\x80", ""}, {"\xf4\x90\x80\x80", ""},
      // Combinations the PC has no text for.
      {"\x1b[1;4A", ""}, {"\x1b[1;6A", ""}, {"\x1b[5;8~", ""}, {"\x1b[99~", ""}, {"\x1b[E", ""},
      {"\x1b[2;A", ""}, {"\x1b[[F", ""}, {"\x1bOx", ""}, {"\x1b[?1;2c", ""}, {"\x1b!", ""},
      {"\x1b\x7f", ""}, {"\x1b\r", ""}, {"\x1b\xc3\xa4", ""}, {"\x1b[1;5R", Ext(96)},
      {"\x1b[1;4R", ""},
  };
  // clang-format on
  return cases;
}

// Runs the table with a fresh decoder for each row, so no state left by one sequence can hide a
// fault in the next. An empty text still demands one event: ESC [ 99 ~ gives a key with no text,
// not silence.
TEST(InputDecoderKeys, EveryKeySequenceIsOneKeyWithItsBytesAsRaw) {
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    InputDecoder decoder;
    EXPECT_EQ(Decode({c.input}, decoder), (Events{Key(c.text, c.input)}));
    // The right event alone is not enough. Bytes still held would be joined to the next input, and
    // a deadline still set would mean the decoder was waiting on a sequence that had already
    // ended.
    EXPECT_EQ(decoder.Pending(), "");
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
  }
}

// The code depends on the letter's place on the keyboard, not in the alphabet, and both cases must
// give the same one.
TEST(InputDecoderKeys, AltLetterInEitherCaseIsItsScanCode) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // Parallel to the letters above, index by index, in three runs: Q to P are 16 to 25, A to L are
  // 30 to 38, Z to M are 44 to 50. X is at index 20 and so gets 45. A letter added or moved in one
  // list must be added or moved in the other.
  const int codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    // The second value is the lower-case form: 'Q' - 'A' + 'a' is 'q'. Only the upper-case O is
    // passed over below; ESC o is still checked.
    for (const char letter : {letters[i], static_cast<char>(letters[i] - 'A' + 'a')}) {
      const std::string input = std::string("\x1b") + letter;
      // ESC O waits: it may still become an SS3 key.
      if (letter == 'O') continue;
      SCOPED_TRACE("input \"" + Escaped(input) + "\"");
      EXPECT_EQ(Decode(input), (Events{Key(Ext(codes[i]), input)}));
    }
  }
}

// A character that breaks off must not swallow the byte that broke it. The bytes before the break
// become one key without text, and decoding starts again at the byte that did not fit.
TEST(InputDecoderKeys, InvalidUtf8LeadIsAKeyAndTheNextByteStartsAnew) {
  EXPECT_EQ(Decode("\xc3"
                   "a"),
            (Events{Key("", "\xc3"), Key("a", "a")}));
  // E2h announces three bytes and 82h is a valid second one, so both are held until ESC arrives.
  // They then come out together as one key, not as two, and the ESC still opens the Up sequence.
  EXPECT_EQ(Decode("\xe2\x82"
                   "\x1b[A"),
            (Events{Key("", "\xe2\x82"), Key(Ext(72), "\x1b[A")}));
  // C0h is never a lead byte; a stray continuation byte is a key of its own.
  EXPECT_EQ(Decode("\xc0\x80"), (Events{Key("", "\xc0"), Key("", "\x80")}));
}

// One piece holds plain bytes, a CSI key, a two-byte character, an Alt key and a mouse report.
// None has a separator after it, so each must end exactly at its own last byte for the next to be
// read correctly.
TEST(InputDecoderKeys, MixedStreamKeepsOrderAndRawBytes) {
  EXPECT_EQ(Decode("ab\x1b[A\xc3\xa4\x1bx\x1b[<0;2;3Mc"),
            (Events{Key("a", "a"), Key("b", "b"), Key(Ext(72), "\x1b[A"), Key("\x84", "\xc3\xa4"),
                    Key(Ext(45), "\x1bx"), Mouse(Kind::kPress, 0, 2, 3), Key("c", "c")}));
}

// Builds the old-style report, in which each value is one byte holding the value plus 32. Button 0
// at column 12, row 5 gives the bytes 32, 44 and 37. The largest value that fits is 223, since 223
// + 32 is 255; a larger one would wrap round in the cast.
std::string OldMouse(int b, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(b + 32) + static_cast<char>(column + 32) +
         static_cast<char>(row + 32);
}

// An empty event list means that the report is consumed without a trace, not that it turns into
// keys. In the button value the low two bits are the button, 4, 8 and 16 are modifiers that are
// ignored, and 32 marks motion: 20 is 16 + 4 and so button 0, 10 is 8 + 2 and so button 2. Values
// from 64 up give no event. Positions beyond the screen are pulled in to column 80 and row 25,
// while column or row 0 drops the report.
const std::vector<MouseCase>& MouseCases() {
  // clang-format off
  static const std::vector<MouseCase> cases = {
      // SGR: M press or motion, m release.
      {"\x1b[<0;12;5M", {Mouse(Kind::kPress, 0, 12, 5)}},
      {"\x1b[<2;1;1M", {Mouse(Kind::kPress, 2, 1, 1)}},
      {"\x1b[<1;80;25m", {Mouse(Kind::kRelease, 1, 80, 25)}},
      {"\x1b[<32;3;4M", {Mouse(Kind::kMotion, 0, 3, 4)}},
      {"\x1b[<35;3;4M", {Mouse(Kind::kMotion, 3, 3, 4)}},
      {"\x1b[<64;3;4M", {}},
      {"\x1b[<65;3;4M", {}},
      {"\x1b[<96;3;4M", {}},
      {"\x1b[<128;3;4M", {}},
      {"\x1b[<20;3;4M", {Mouse(Kind::kPress, 0, 3, 4)}},
      {"\x1b[<10;3;4m", {Mouse(Kind::kRelease, 2, 3, 4)}},
      {"\x1b[<0;81;26M", {Mouse(Kind::kPress, 0, 80, 25)}},
      {"\x1b[<0;99999;99999M", {Mouse(Kind::kPress, 0, 80, 25)}},
      {"\x1b[<00000;00012;00005M", {Mouse(Kind::kPress, 0, 12, 5)}},
      // SGR, malformed: missing field, non-numeric, six digits, column or row 0.
      {"\x1b[<0;12M", {}},
      {"\x1b[<;12;5M", {}},
      {"\x1b[<0;;5M", {}},
      {"\x1b[<0;12;5;1M", {}},
      {"\x1b[<0;1:;5M", {}},
      {"\x1b[<0;?;5M", {}},
      {"\x1b[<0;100000;5M", {}},
      {"\x1b[<0;000001;5M", {}},
      {"\x1b[<0;0;5M", {}},
      {"\x1b[<0;5;0M", {}},
      {"\x1b[<0;5;5x", {}},
      // Old style: each value + 32.
      {OldMouse(0, 12, 5), {Mouse(Kind::kPress, 0, 12, 5)}},
      {OldMouse(2, 1, 1), {Mouse(Kind::kPress, 2, 1, 1)}},
      {OldMouse(3, 12, 5), {Mouse(Kind::kRelease, 3, 12, 5, false)}},
      {OldMouse(32, 7, 8), {Mouse(Kind::kMotion, 0, 7, 8)}},
      {OldMouse(34, 7, 8), {Mouse(Kind::kMotion, 2, 7, 8)}},
      {OldMouse(35, 7, 8), {Mouse(Kind::kMotion, 3, 7, 8)}},
      {OldMouse(64, 7, 8), {}},
      {OldMouse(65, 7, 8), {}},
      {OldMouse(1 + 4 + 8 + 16, 7, 8), {Mouse(Kind::kPress, 1, 7, 8)}},
      {OldMouse(0, 223, 223), {Mouse(Kind::kPress, 0, 80, 25)}},
      {OldMouse(0, 81, 26), {Mouse(Kind::kPress, 0, 80, 25)}},
      {OldMouse(0, 0, 5), {}},
      {OldMouse(0, 5, 0), {}},
      // A byte below 20h makes it malformed; it is dropped with all three.
      {"\x1b[M \x01!", {}},
      {"\x1b[M  \x0d", {}},
      {"\x1b[M\x00!!"s, {}},
  };
  // clang-format on
  return cases;
}

// Dropped reports are checked as strictly as good ones: the event list must match exactly and
// nothing may stay pending, so a malformed report cannot leave its tail to be read as typing.
TEST(InputDecoderMouse, ReportsDecodeOrAreDroppedWhole) {
  for (const MouseCase& c : MouseCases()) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    InputDecoder decoder;
    EXPECT_EQ(Decode({c.input}, decoder), c.events);
    EXPECT_EQ(decoder.Pending(), "");
  }
}

// The three bytes after ESC [ M are the report's, whatever they are: none of
// them becomes a key or starts a sequence.
TEST(InputDecoderMouse, OldStyleReportWithAControlByteIsDroppedWithAllThree) {
  // The s suffix keeps the length of each literal, so a zero byte inside does not cut it short.
  // ESC [ M followed by ESC [ A is the sharpest case: its last three bytes would be the Up key if
  // they were read on their own.
  for (const std::string& report : {"\x1b[M\x01!!"s, "\x1b[M!\x00!"s, "\x1b[M!!\x1f"s,
                                    "\x1b[M\x1b[A"s, "\x1b[M \r!"s, "\x1b[M!\x1b!"s}) {
    SCOPED_TRACE("input \"" + Escaped(report) + "\"");
    // The plain "a" shows where the report ended. One byte too few taken would give an extra key
    // before it, one too many would lose it.
    EXPECT_EQ(Decode(report + "a"), (Events{Key("a", "a")}));
  }
}

// Each prefix leaves the decoder in a different state: waiting after ESC, inside parameters,
// inside a character, or skipping an overlong sequence. The ESC that opens the report must end any
// of them.
TEST(InputDecoderMouse, WellFormedReportAfterGarbageStillDecodes) {
  const std::string report = "\x1b[<0;12;5M";
  // clang-format off
  const std::vector<std::string> garbage = {
      "\x1b", "\x1bO", "\x1b[", "\x1b[<", "\x1b[<0;1", "\x1b[<0;0;0M", "\x1b[M\x01!!",
      "\x1b[M!\x1b!", "\x1b[M!!\x00"s, "\x1b[1;", "\x1b[[", "\xc3", "\xf0\x9f\x98", "\x1b\xc3",
      "\x1b[" + std::string(100, '1'), "\x1b[<" + std::string(100, ';'),
  };
  // clang-format on
  for (const std::string& prefix : garbage) {
    SCOPED_TRACE("garbage \"" + Escaped(prefix) + "\"");
    InputDecoder decoder;
    const Events events = Decode({prefix + report}, decoder);
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Mouse(Kind::kPress, 0, 12, 5));
    // Garbage may come out as keys but never as a second mouse report. The bound is written as i +
    // 1 < size() so that nothing is subtracted from an unsigned size.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      EXPECT_TRUE(std::holds_alternative<KeyEvent>(events[i]));
    }
    EXPECT_EQ(decoder.Pending(), "");
  }
}

// A terminal's bytes can arrive in pieces of any length, so a cut must not change the result. Both
// tables are reused, so a row added to either is tested here as well; Decode never calls Expire,
// so no wait is ended by time.
TEST(InputDecoderSplit, EverySequenceSplitAtEveryPositionIsStillOneEvent) {
  std::vector<std::pair<std::string, Events>> sequences;
  for (const KeyCase& c : KeyCases()) sequences.push_back({c.input, {Key(c.text, c.input)}});
  for (const MouseCase& c : MouseCases()) sequences.push_back({c.input, c.events});
  for (const auto& [input, expected] : sequences) {
    // A one-byte input has no inner position and skips this loop; it is still covered by the
    // byte-by-byte pass below.
    for (std::size_t split = 1; split < input.size(); ++split) {
      SCOPED_TRACE("input \"" + Escaped(input) + "\" split at " + std::to_string(split));
      InputDecoder decoder;
      EXPECT_EQ(Decode({input.substr(0, split), input.substr(split)}, decoder), expected);
    }
    SCOPED_TRACE("input \"" + Escaped(input) + "\" byte by byte");
    std::vector<std::string> bytes;
    // Makes a string of exactly one character, which also holds for a zero byte.
    for (const char ch : input) bytes.emplace_back(1, ch);
    InputDecoder decoder;
    EXPECT_EQ(Decode(bytes, decoder), expected);
  }
}

// The digits come one at a time, so the limit is crossed between two calls and the decoder has to
// remember that it is skipping. The bound is checked after each byte, not just at the end.
TEST(InputDecoderBounds, OverLongSequenceIsDroppedWholeWithBoundedMemory) {
  InputDecoder decoder;
  Events events;
  decoder.Feed("\x1b[", 0, events);
  for (int i = 0; i < 10000; ++i) {
    decoder.Feed("1", 0, events);
    ASSERT_LE(decoder.Pending().size(), InputDecoder::kMaxPendingBytes);
  }
  // The "~" is the final byte of the sequence being skipped and goes with it; "a" is the first
  // byte that counts again.
  decoder.Feed("~a", 0, events);
  EXPECT_EQ(events, (Events{Key("a", "a")}));
}

TEST(InputDecoderBounds, LongestSequenceIsKeptOneLongerIsSkipped) {
  // ESC [, 29 parameter bytes and the final byte: the most that is kept.
  const std::string longest = "\x1b[" + std::string(29, ';') + "~";
  // 2 + 29 + 1 is 32 bytes. This ties the literal to the constant: if the bound changes, the test
  // stops here instead of checking the wrong length.
  ASSERT_EQ(longest.size(), InputDecoder::kMaxPendingBytes);
  EXPECT_EQ(Decode(longest + "b"), (Events{Key("", longest), Key("b", "b")}));
  // One parameter more makes 33 bytes, and the sequence then gives no event at all, not even a key
  // without text.
  EXPECT_EQ(Decode("\x1b[" + std::string(30, ';') + "~b"), (Events{Key("b", "b")}));
}

// While skipping, the decoder holds no bytes and sets no deadline, so neither elapsed time nor a
// new piece of input may end the skip. If either did, ";1" would come out as two typed keys.
TEST(InputDecoderBounds, SkippingEndsOnlyAtTheFinalByte) {
  InputDecoder decoder;
  Events events;
  decoder.Feed("\x1b[<" + std::string(100, '1'), 0, events);
  EXPECT_EQ(decoder.Pending(), "");
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  decoder.Expire(1000, events);
  decoder.Feed(";1", 1030, events);
  EXPECT_EQ(events, Events{});
  // M ends the skipped sequence and is dropped with it, so no mouse report is made from what was
  // cut; b is then an ordinary key.
  decoder.Feed("Mb", 1031, events);
  EXPECT_EQ(events, (Events{Key("b", "b")}));
}

}  // namespace
}  // namespace terminal::vt
