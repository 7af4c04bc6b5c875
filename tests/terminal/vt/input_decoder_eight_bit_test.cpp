// ESC [ in its 8-bit forms (CSI: the C1 control 9Bh, and C2h 9Bh, its UTF-8
// form), as a terminal set to 8-bit controls sends it: the same sequences as
// after ESC [, the key's raw bytes as they came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/vt/input_decoder.h"
#include "tests/support/escaped.h"
#include "tests/terminal/vt/decoder_events.h"

namespace terminal::vt {
namespace {

using namespace decoder_test;
using test_support::Escaped;

// Each case is followed by "a": nothing of it may be left to spoil the key
// after it.
TEST(InputDecoderEightBitCsi, FramesTheSequencesOfEscBracket) {
  // clang-format off
  const std::vector<MouseCase> cases = {
      {"\x9b" "A", {Key(Ext(72), "\x9b" "A")}},
      {"\xc2\x9b" "A", {Key(Ext(72), "\xc2\x9b" "A")}},
      {"\x9b" "15~", {Key(Ext(63), "\x9b" "15~")}},
      {"\x9b" "1;2R", {Key(Ext(86), "\x9b" "1;2R")}},
      {"\x9b" "<0;10;6M", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\xc2\x9b" "<0;10;6m", {Mouse(Kind::kRelease, 0, 10, 6)}},
      {"\x9b" "M *&", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\xc2\x9b" "M\x01*&", {}},
      {"\x9b" "2;2R", {}},
      {"\xc2\x9b" "24;80R", {}},
      {"\x1b\x9b" "A", {Key("\x1b", "\x1b"), Key(Ext(72), "\x9b" "A")}},
      {"\x1b\xc2\x9b" "A", {Key("\x1b", "\x1b"), Key(Ext(72), "\xc2\x9b" "A")}},
      {"\x1b[1\x9b" "B", {Key("", "\x1b[1"), Key(Ext(80), "\x9b" "B")}},
      {"\x9b" "12\x1b[A", {Key("", "\x9b" "12"), Key(Ext(72), "\x1b[A")}},
      {"\xc2\xa0", {Key("\xff", "\xc2\xa0")}},
  };
  // clang-format on
  for (const MouseCase& c : cases) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    Events expected = c.events;
    expected.push_back(Key("a", "a"));
    EXPECT_EQ(Decode(c.input + "a"), expected);
  }
}

// The answer to ESC [ 6 n from a terminal in 8-bit controls, awaited or
// late, in pieces split at every byte: the answer, and nothing else.
TEST(InputDecoderEightBitCsi, AnswerInAnyPiecesIsTheCursorReport) {
  struct Form {
    std::string answer;
    CursorReport report;
  };
  const std::vector<Form> forms = {
      {"\x9b"
       "2;2R",
       {2, 2}},
      {"\xc2\x9b"
       "2;2R",
       {2, 2}},
      {"\x9b"
       "2;3R",
       {2, 3}},
      {"\xc2\x9b"
       "24;80R",
       {24, 80}},
  };
  for (const bool late : {false, true}) {
    for (const Form& form : forms) {
      for (std::size_t split = 1; split < form.answer.size(); ++split) {
        SCOPED_TRACE((late ? "late \"" : "awaited \"") + Escaped(form.answer.substr(0, split)) +
                     "\", then \"" + Escaped(form.answer.substr(split)) + "\"");
        InputDecoder decoder;
        decoder.ExpectCursorReport(!late);
        decoder.RecogniseLateCursorReport(late);
        const std::vector<std::string> pieces = {form.answer.substr(0, split),
                                                 form.answer.substr(split), "a"};
        EXPECT_EQ(Decode(pieces, decoder), (Events{form.report, Key("a", "a")}));
      }
    }
  }
}

// In the forms a key sends (F3 with a modifier) a late answer is the key,
// as in its 7-bit form; awaited, it is the answer.
TEST(InputDecoderEightBitCsi, KeysFormIsTheAnswerOnlyWhileAwaited) {
  InputDecoder awaiting;
  awaiting.ExpectCursorReport(true);
  EXPECT_EQ(Decode({"\x9b"
                    "1;2R"},
                   awaiting),
            (Events{CursorReport{1, 2}}));
  InputDecoder late;
  late.RecogniseLateCursorReport(true);
  EXPECT_EQ(Decode({"\xc2\x9b"
                    "1;2R"},
                   late),
            (Events{Key(Ext(86),
                        "\xc2\x9b"
                        "1;2R")}));
}

}  // namespace
}  // namespace terminal::vt
