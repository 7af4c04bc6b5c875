// The start's bytes on the in-memory terminal, in their order: the erase,
// the reset of the modes an earlier program left, the encoding question
// with its row erased again, and which windows are too small to be asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/vt/vt_terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"

namespace {

using test_support::Escaped;
using test_support::MemoryPort;
using test_support::MemoryTerminal;
using test_support::ScriptExhausted;

constexpr std::string_view kErase = "\x1b[0m\x1b[H\x1b[2J";
// Insert mode off, origin mode off, the scrolling region the whole screen,
// G0 and G1 ASCII, SI (G0 in use), 7-bit replies.
constexpr std::string_view kReset = "\x1b[4l\x1b[?6l\x1b[r\x1b(B\x1b)B\x0f\x1b F";
// Row 2, ä in UTF-8, where is the cursor; then that row erased.
constexpr std::string_view kQuestion = "\x1b[2H\xC3\xA4\x1b[6n";
constexpr std::string_view kRowErased = "\x1b[2K";
constexpr std::string_view kCursorHidden = "\x1b[?25l";
constexpr std::string_view kNotice =
    "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A started terminal whose first look has presented, in a window of `size`.
struct Started : MemoryTerminal {
  explicit Started(terminal::vt::WindowSize size, std::optional<std::string> codeset = "UTF-8")
      : MemoryTerminal([&](MemoryPort& fresh) {
          fresh.size = size;
          fresh.codeset = codeset;
        }) {
    grid[0] = {0x84, 7, 0};  // ä
    Start();
    LookIdle();
  }
};

TEST(Start, ErasesResetsTheModesThenAsksAndErasesTheQuestionsRow) {
  Started started({80, 25});
  const std::string& written = started.port.written;
  EXPECT_EQ(started.port.writes, 1u);
  const std::string expected = std::string(kErase) + std::string(kReset) + std::string(kQuestion) +
                               std::string(kRowErased) + std::string(kCursorHidden);
  EXPECT_EQ(Escaped(written.substr(0, expected.size())), Escaped(expected));
  EXPECT_EQ(Count(written, "\x1b[2J"), 1u) << "no second full erase: " << Escaped(written);
  EXPECT_NE(written.find("\x1b[1;1H\x1b[0;37;40m\xC3\xA4", expected.size()), std::string::npos)
      << "then the screen: " << Escaped(written);
}

TEST(Start, TheNoticeFollowsTheResetAndTheQuestionFromRowOne) {
  Started started({40, 20});
  const std::string& written = started.port.written;
  const std::string expected = std::string(kErase) + std::string(kReset) + std::string(kQuestion) +
                               std::string(kRowErased) + "\x1b[H" +
                               std::string(kNotice.substr(0, 40));
  EXPECT_EQ(Escaped(written.substr(0, expected.size())), Escaped(expected));
  EXPECT_EQ(Count(written, "\x1b[2J"), 1u) << Escaped(written);
}

// The answer from a window under 2 rows or 3 columns cannot tell UTF-8 from
// 8 bits (and from one row it has the form of Shift+F3): such a window is
// not asked, the locale decides, and no answer is owed, so the end asks no
// drain question either.  An unknown size (0x0) counts as 80x25.
TEST(Start, AsksOnlyAWindowWhoseAnswerCanTell) {
  struct Case {
    terminal::vt::WindowSize size;
    bool asked;
  };
  const Case CASES[] = {{{80, 1}, false}, {{1, 24}, false}, {{1, 1}, false}, {{2, 80}, false},
                        {{3, 1}, false},  {{3, 2}, true},   {{0, 0}, true},  {{80, 2}, true},
                        {{40, 20}, true}, {{80, 25}, true}};
  for (const Case& test : CASES) {
    SCOPED_TRACE(std::to_string(test.size.columns) + "x" + std::to_string(test.size.rows));
    Started started(test.size, "ISO-8859-1");
    const std::string& written = started.port.written;
    EXPECT_EQ(written.find("\x1b[6n") != std::string::npos, test.asked) << Escaped(written);
    EXPECT_EQ(written.find("\xC3\xA4") != std::string::npos, test.asked) << "the question's ä";
    EXPECT_NE(written.find(kReset), std::string::npos) << "the reset in every window";
    if (test.asked) continue;
    EXPECT_THROW(started.terminal.WaitForKeyDown(), ScriptExhausted);
    EXPECT_EQ(started.port.now_ms, 0) << "no answer awaited";
    started.terminal.SetMouseReporting(true);
    const std::size_t before_end = written.size();
    started.terminal.StopMouseReporting();
    EXPECT_EQ(written.find("\x1b[6n", before_end), std::string::npos) << "no drain question";
  }
}

TEST(Start, AWindowNotAskedShowsTheLocalesEncoding) {
  for (const auto& [codeset, glyph] : {std::pair{"ISO-8859-1", "\xE4"}, {"UTF-8", "\xC3\xA4"}}) {
    SCOPED_TRACE(codeset);
    MemoryTerminal tiny([&](MemoryPort& port) {
      port.size = {1, 80};
      port.codeset = codeset;
      port.Type("\x1b[2;1R", 5);  // what a 1-column UTF-8 window would answer
    });
    tiny.grid[0] = {0x84, 7, 0};
    tiny.Start();
    MemoryPort::Step grow;
    grow.resize = true;
    grow.new_size = {80, 25};
    tiny.port.script.push_back(grow);
    EXPECT_THROW(for (int look = 0; look < 10; ++look) tiny.LookIdle(), ScriptExhausted);
    const std::string& written = tiny.port.written;
    EXPECT_NE(written.find(std::string("\x1b[1;1H\x1b[0;37;40m") + glyph), std::string::npos)
        << Escaped(written);
  }
}

// A stream (no terminal) is asked nothing, but the modes are reset for
// whatever shows it.
TEST(Start, AStreamGetsTheEraseAndTheResetButNoQuestion) {
  MemoryTerminal stream([](MemoryPort& port) { port.has_terminal = false; });
  stream.Start();
  stream.terminal.Look(terminal::Terminal::LookFor::kKey, [] { return false; });
  const std::string expected =
      std::string(kErase) + std::string(kReset) + std::string(kCursorHidden);
  EXPECT_EQ(Escaped(stream.port.written.substr(0, expected.size())), Escaped(expected));
}

}  // namespace
