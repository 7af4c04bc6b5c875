// Telling UTF-8 terminals from 8-bit ones: the rules, and the probe at start
// on the in-memory terminal (answer in column 2, in column 3, none).
#include "terminal/vt/encoding_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/recording_sink.h"

namespace {

using terminal::Encoding;
using test_support::Escaped;
using test_support::MemoryPort;
using test_support::ScriptExhausted;

// The match is exact: lower case "iso-8859-1" and the neighbouring ISO-8859-2 both give UTF-8, as
// do an empty and a missing codeset.
TEST(EncodingFromCodeset, OnlyTheTwoLatinCodesetsMeanAn8BitTerminal) {
  struct Case {
    std::optional<std::string> codeset;
    Encoding encoding;
  };
  // clang-format off
  const Case CASES[] = {
      {"ISO-8859-1", Encoding::kLatin1},    {"ISO-8859-15", Encoding::kLatin1},
      {"UTF-8", Encoding::kUtf8},           {"ANSI_X3.4-1968", Encoding::kUtf8},  // C, POSIX
      {std::nullopt, Encoding::kUtf8},      {"", Encoding::kUtf8},
      {"KOI8-R", Encoding::kUtf8},          {"ISO-8859-2", Encoding::kUtf8},
      {"iso-8859-1", Encoding::kUtf8},
  };
  // clang-format on
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.codeset.value_or("(none)"));
    EXPECT_EQ(terminal::EncodingFromCodeset(test.codeset), test.encoding);
  }
}

// The probe writes the two bytes of a UTF-8 "ä" from column 1. A UTF-8 terminal shows one
// character and ends in column 2, an 8-bit one shows two and ends in column 3. Any other column
// tried here counts as 8-bit too.
TEST(EncodingFromProbeColumn, OnlyColumnTwoIsUtf8) {
  EXPECT_EQ(terminal::EncodingFromProbeColumn(2), Encoding::kUtf8);
  for (const int column : {1, 3, 4, 80, 99999}) {
    EXPECT_EQ(terminal::EncodingFromProbeColumn(column), Encoding::kLatin1) << column;
  }
}

// Asked from row 2, so that its answer never has the form of a key.
constexpr std::string_view kProbe = "\x1b[2H\xC3\xA4\x1b[6n";
// The hex escape ends before "h", which is no hex digit, so the word needs no splitting into two
// literals.
constexpr std::string_view kGewaehltUtf8 = "gew\xC3\xA4hlt";
constexpr std::string_view kGewaehltLatin1 = "gew\xE4hlt";

// A terminal showing "gewählt" (84h) on row 1, started as the program starts.
class Probe : public ::testing::Test {
 protected:
  void Start() {
    const std::string_view text = "gew\x84hlt";
    for (std::size_t at = 0; at < text.size(); ++at) {
      // The cast brings 84h back to its byte value where char is signed.
      grid[at] = {static_cast<std::uint8_t>(text[at]), 7, 0};
    }
    terminal.ShowScreen(&grid, &version);
    terminal.Start();
  }
  // Looks with nothing new, so that the look waits and the script's input
  // arrives; stops when the script has nothing more.
  void Looks(int count) {
    try {
      for (int look = 0; look < count; ++look) {
        terminal.Look(terminal::Terminal::LookFor::kKey, [] { return true; });
      }
    } catch (const ScriptExhausted&) {
    }
  }
  // What was written from `from` on.
  std::string WrittenFrom(std::size_t from) const { return port.written.substr(from); }
  bool Shows(std::string_view bytes, std::size_t from = 0) const {
    return port.written.find(bytes, from) != std::string::npos;
  }

  // `port` and `input` must stay above `terminal`, which is built from them: members are
  // constructed in this order and destroyed in reverse.
  MemoryPort port;
  test_support::RecordingSink input;
  terminal::Terminal terminal{port, input};
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

TEST_F(Probe, ComesFirstThenTheErasedScreenInTheLocalesEncoding) {
  port.codeset = "ISO-8859-1";
  Start();
  Looks(1);
  EXPECT_EQ(port.writes, 1u) << "probe and first screen in one write";
  EXPECT_EQ(Escaped(port.written.substr(0, kProbe.size())), Escaped(kProbe));
  // A missing erase gives npos, the largest value, and fails here; a missing word would pass,
  // which is why its presence is checked separately below.
  EXPECT_LT(port.written.find("\x1b[2J"), port.written.find(kGewaehltLatin1))
      << "probe cells erased";
  EXPECT_TRUE(Shows(kGewaehltLatin1));
}

TEST_F(Probe, ColumnTwoMeansUtf8EvenUnderALatinLocale) {
  port.codeset = "ISO-8859-1";
  // The answer has the form ESC [ row ; column R, so this is row 7, column 2. It contradicts the
  // locale, so the screen already sent as Latin-1 has to be sent anew.
  port.Type("\x1b[7;2R", 5);
  Start();
  Looks(1);
  const std::size_t first_screen = port.written.size();
  Looks(5);
  const std::string after = WrittenFrom(first_screen);
  EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "erased and sent again";
  EXPECT_NE(after.find(kGewaehltUtf8), std::string::npos) << Escaped(after);
  EXPECT_TRUE(input.keys.empty()) << "the answer is no key";
}

TEST_F(Probe, ColumnThreeMeansAn8BitTerminalEvenUnderUtf8) {
  port.codeset = "UTF-8";
  port.Type("\x1b[25;3R", 5);
  Start();
  Looks(1);
  EXPECT_TRUE(Shows(kGewaehltUtf8));
  // Marks where the first screen ends. Without it the search for C3h below would find the probe's
  // own "ä" and the first, UTF-8 screen.
  const std::size_t first_screen = port.written.size();
  Looks(5);
  const std::string after = WrittenFrom(first_screen);
  EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(after.find(kGewaehltLatin1), std::string::npos) << Escaped(after);
  EXPECT_EQ(after.find("\xC3"), std::string::npos) << "no UTF-8 any more";
  EXPECT_TRUE(input.keys.empty());
}

TEST_F(Probe, WithoutAnAnswerTheLocaleDecides) {
  struct Case {
    std::optional<std::string> codeset;
    std::string_view gewaehlt;
  };
  const Case CASES[] = {{"ISO-8859-15", kGewaehltLatin1},
                        {"ANSI_X3.4-1968", kGewaehltUtf8},
                        {std::nullopt, kGewaehltUtf8}};
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.codeset.value_or("(none)"));
    // Each case needs a port of its own, since the clock and the written bytes are checked from a
    // fresh start.
    MemoryPort fresh;
    fresh.codeset = test.codeset;
    test_support::RecordingSink sink;
    terminal::Terminal quiet(fresh, sink);
    terminal::CellGrid cells{};
    cells[0] = {0x84, 7, 0};
    std::uint64_t cells_version = 0;
    quiet.ShowScreen(&cells, &cells_version);
    quiet.Start();
    // Nothing was typed, so the wait can end only by the script running out; the exception is the
    // expected outcome.
    EXPECT_THROW(quiet.WaitForKeyDown(), ScriptExhausted);
    EXPECT_GE(fresh.now_ms, terminal::kEncodingProbeMs) << "waited for the answer first";
    // The case's word serves only to tell which encoding is due; the screen holds a single "ä".
    const std::string expected = test.gewaehlt == kGewaehltUtf8 ? "\xC3\xA4" : "\xE4";
    // Position and colours are part of the search, so that the probe's own "ä", which follows ESC
    // [ 2 H directly, cannot be taken for the one in the first cell.
    EXPECT_NE(fresh.written.find("\x1b[1;1H\x1b[0;37;40m" + expected), std::string::npos)
        << Escaped(fresh.written);
  }
}

TEST_F(Probe, KeysBeforeTheAnswerAreKeptAndTheAnswerDoesNotEndTheKeyWait) {
  // The key and the answer arrive together. With row 1 the answer even looks like a modified F3 as
  // xterm sends it, yet it must add no key.
  port.Type("x\x1b[1;2R", 20);
  port.Type("y", 1000);
  Start();
  terminal.WaitForKeyDown();
  ASSERT_EQ(input.keys.size(), 1u) << "x was read while the answer was awaited";
  EXPECT_EQ(input.keys[0].text, "x");
  EXPECT_EQ(port.terminal_unread, "y") << "the wait ended on y, not on the answer";
}

TEST_F(Probe, ALateAnswerIsNotTakenForTheProbe) {
  port.codeset = "UTF-8";
  // Column 3 would mean an 8-bit terminal if this answer still counted, so a screen that stays
  // UTF-8 shows that it was ignored.
  port.Type("\x1b[1;3R", 500);
  Start();
  Looks(5);
  EXPECT_TRUE(port.terminal_unread.empty()) << "the late answer was read";
  EXPECT_EQ(port.written.find(kGewaehltLatin1), std::string::npos) << "stays UTF-8";
}

// Without a terminal no answer could come, so the codeset alone decides. The Latin-1 codeset makes
// that visible: "ä" goes out as the single byte E4h, where the UTF-8 default would give C3h A4h.
TEST(ProbeWithoutTerminal, NothingIsAskedOfAStream) {
  MemoryPort port;
  port.has_terminal = false;
  port.codeset = "ISO-8859-1";
  test_support::RecordingSink sink;
  terminal::Terminal terminal(port, sink);
  terminal::CellGrid cells{};
  cells[0] = {0x84, 7, 0};
  std::uint64_t version = 0;
  terminal.ShowScreen(&cells, &version);
  terminal.Start();
  terminal.Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_EQ(port.written.find("\x1b[6n"), std::string::npos);
  EXPECT_NE(port.written.find("\xE4"), std::string::npos) << "the locale's encoding";
}

}  // namespace
