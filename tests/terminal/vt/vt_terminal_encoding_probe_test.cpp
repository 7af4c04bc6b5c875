// The encoding probe at start on the in-memory terminal (answer in column
// 2, in column 3, none); the rules it applies are tested with the probe in
// tests/terminal/vt/encoding_probe_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/vt/encoding_probe.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"

namespace {

using test_support::Escaped;
using test_support::MemoryPort;
using test_support::ScriptExhausted;

// Asked from row 2, so that its answer never has the form of a key.
constexpr std::string_view kProbe = "\x1b[2H\xC3\xA4\x1b[6n";
// The same word in the two encodings the tests tell apart. Neither byte string contains the other,
// so finding one in the output shows which encoding was in use.
constexpr std::string_view kGewaehltUtf8 = "gew\xC3\xA4hlt";
constexpr std::string_view kGewaehltLatin1 = "gew\xE4hlt";

// A terminal showing "gewählt" (84h) on row 1, started as the program starts.
class Probe : public test_support::MemoryTerminalTest {
 protected:
  // Fills the grid before the base class's Start, so that the word is already part of the first
  // screen sent.
  void Start() {
    const std::string_view text = "gew\x84hlt";
    for (std::size_t at = 0; at < text.size(); ++at) {
      // The colours 7 and 0 come out as 37 and 40 in the escape sequence that precedes the cell's
      // text.
      grid[at] = {static_cast<std::uint8_t>(text[at]), 7, 0};
    }
    MemoryTerminal::Start();
  }
  // Looks with nothing new, so that the look waits and the script's input
  // arrives; stops when the script has nothing more.
  void Looks(int count) {
    // The count is an upper bound: a script that runs dry throws, which ends the loop early and is
    // no failure here.
    try {
      for (int look = 0; look < count; ++look) LookIdle();
    } catch (const ScriptExhausted&) {
    }
  }
  // What was written from `from` on.
  std::string WrittenFrom(std::size_t from) const { return port.written.substr(from); }
  bool Shows(std::string_view bytes, std::size_t from = 0) const {
    return port.written.find(bytes, from) != std::string::npos;
  }
};

TEST_F(Probe, FollowsTheEraseAndTheScreenComesInTheLocalesEncoding) {
  port.codeset = "ISO-8859-1";
  Start();
  Looks(1);
  EXPECT_EQ(port.writes, 1u) << "probe and first screen in one write";
  const std::size_t probe_at = port.written.find(kProbe);
  ASSERT_NE(probe_at, std::string::npos);
  EXPECT_LT(port.written.find("\x1b[2J"), probe_at) << "asked on the erased screen";
  // The search can begin at the probe itself, because its opening ESC [ 2 H differs from ESC [ 2 J
  // in the last byte.
  EXPECT_EQ(port.written.find("\x1b[2J", probe_at), std::string::npos) << "erased once";
  EXPECT_EQ(Escaped(port.written.substr(probe_at + kProbe.size(), 4)), Escaped("\x1b[2K"))
      << "its row erased right after it";
  EXPECT_TRUE(Shows(kGewaehltLatin1, probe_at));
}

// The column decides, not the row: the probe prints C3 A4 from column 1, so a terminal that reads
// UTF-8 shows one character and stands in column 2. The answer's row 7 differs from the row asked
// from and does not matter.
TEST_F(Probe, ColumnTwoMeansUtf8EvenUnderALatinLocale) {
  port.codeset = "ISO-8859-1";
  port.Type("\x1b[7;2R", 5);
  Start();
  Looks(1);
  // Marks the end of the first screen, sent in the locale's encoding before the answer took
  // effect. What follows the mark is the screen sent again.
  const std::size_t first_screen = port.written.size();
  Looks(5);
  const std::string after = WrittenFrom(first_screen);
  EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "erased and sent again";
  EXPECT_NE(after.find(kGewaehltUtf8), std::string::npos) << Escaped(after);
  EXPECT_TRUE(input.keys.empty()) << "the answer is no key";
}

// An 8-bit terminal shows C3 and A4 as two characters, which leaves the cursor in column 3.
TEST_F(Probe, ColumnThreeMeansAn8BitTerminalEvenUnderUtf8) {
  port.codeset = "UTF-8";
  port.Type("\x1b[25;3R", 5);
  Start();
  Looks(1);
  EXPECT_TRUE(Shows(kGewaehltUtf8));
  const std::size_t first_screen = port.written.size();
  Looks(5);
  const std::string after = WrittenFrom(first_screen);
  EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(after.find(kGewaehltLatin1), std::string::npos) << Escaped(after);
  // Must look at the part after the mark, since the probe and the first screen both hold C3.
  EXPECT_EQ(after.find("\xC3"), std::string::npos) << "no UTF-8 any more";
  EXPECT_TRUE(input.keys.empty());
}

TEST_F(Probe, WithoutAnAnswerTheLocaleDecides) {
  struct Case {
    std::optional<std::string> codeset;
    std::string_view gewaehlt;
  };
  // ANSI_X3.4-1968 is glibc's name for plain ASCII, the codeset of the C locale. It gives UTF-8
  // here, as does having no codeset.
  const Case CASES[] = {{"ISO-8859-15", kGewaehltLatin1},
                        {"ANSI_X3.4-1968", kGewaehltUtf8},
                        {std::nullopt, kGewaehltUtf8}};
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.codeset.value_or("(none)"));
    test_support::MemoryTerminal quiet([&](MemoryPort& fresh) { fresh.codeset = test.codeset; });
    MemoryPort& fresh = quiet.port;
    quiet.grid[0] = {0x84, 7, 0};
    quiet.Start();
    // The script is empty, so the wait for a key can end only by the exception.
    EXPECT_THROW(quiet.terminal.WaitForKeyDown(), ScriptExhausted);
    EXPECT_GE(fresh.now_ms, terminal::vt::kEncodingProbeMs) << "waited for the answer first";
    const std::string expected = test.gewaehlt == kGewaehltUtf8 ? "\xC3\xA4" : "\xE4";
    EXPECT_NE(fresh.written.find("\x1b[1;1H\x1b[0;37;40m" + expected), std::string::npos)
        << Escaped(fresh.written);
  }
}

// The answer has the form of Shift+F3, yet counts as the answer because it comes while one is
// awaited.
TEST_F(Probe, KeysBeforeTheAnswerAreKeptAndTheAnswerDoesNotEndTheKeyWait) {
  port.Type("x\x1b[1;2R", 20);
  port.Type("y", 1000);
  Start();
  terminal.WaitForKeyDown();
  EXPECT_EQ(port.terminal_unread, "y") << "the wait ended on y, not on the answer";
  LookIdle();  // takes what the wait kept back first, then what came after it
  ASSERT_EQ(input.keys.size(), 2u) << "x was read while the answer was awaited, and kept";
  EXPECT_EQ(input.keys[0].text, "x");
  EXPECT_EQ(input.keys[1].text, "y");
}

// Column 3 would switch the output to Latin-1 if the answer still counted after 500 ms, so the
// missing E4 form shows that it was ignored.
TEST_F(Probe, ALateAnswerIsNotTakenForTheProbe) {
  port.codeset = "UTF-8";
  port.Type("\x1b[1;3R", 500);
  Start();
  Looks(5);
  EXPECT_TRUE(port.terminal_unread.empty()) << "the late answer was read";
  EXPECT_EQ(port.written.find(kGewaehltLatin1), std::string::npos) << "stays UTF-8";
}

TEST(ProbeWithoutTerminal, NothingIsAskedOfAStream) {
  test_support::MemoryTerminal stream([](MemoryPort& port) {
    port.has_terminal = false;
    port.codeset = "ISO-8859-1";
  });
  MemoryPort& port = stream.port;
  stream.grid[0] = {0x84, 7, 0};
  stream.Start();
  stream.terminal.Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  EXPECT_EQ(port.written.find("\x1b[6n"), std::string::npos);
  // E4 can come only from the grid's one filled cell, 84h.
  EXPECT_NE(port.written.find("\xE4"), std::string::npos) << "the locale's encoding";
}

}  // namespace
