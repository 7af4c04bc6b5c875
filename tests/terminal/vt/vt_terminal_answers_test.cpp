// The terminal's answers to the program's own questions (the encoding
// question at the start, the end's drain) never act as keys, however late or
// often they come, and the end's drain follows the round trip the start
// measured.  The in-memory terminal here answers ESC [ 6 n itself, with the
// place its cursor has.
#include <gtest/gtest.h>

#include <string>

#include "console/failure.h"
#include "console/keyboard.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/mouse_reports.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_sink.h"

namespace {

using test_support::Button;
using test_support::Escaped;
using test_support::MemoryTerminal;
using test_support::ProgramRun;

const std::string kMouseFound = " Maus gefunden und initialisiert";
const std::string kNoMouse = "Maus nicht gefunden";

std::string RowText(int row) {
  const std::string text = ProgramRun::Row(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct AnswerCase {
  const char* name;
  std::int64_t delay_ms;
  int copies;
  bool eight_bit;
  // ESC [, or CSI from a terminal in 8-bit controls; split after that many
  // bytes (0: whole), its rest 60 ms later.
  const char* introducer = "\x1b[";
  std::size_t split_at = 0;
};

constexpr std::int64_t kSplitPauseMs = 60;

void SetAnswer(test_support::MemoryPort& port, const AnswerCase& c) {
  port.answer_delay_ms = c.delay_ms;
  port.answer_copies = c.copies;
  port.eight_bit_terminal = c.eight_bit;
  port.answer_introducer = c.introducer;
  port.answer_split_at = c.split_at;
  port.answer_pause_ms = kSplitPauseMs;
}

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Started on row 1 (clear; mausmenu), where an answer in place would read
// ESC [ 1 ; 2 R (Shift+F3) or ESC [ 1 ; 3 R (Alt+F3).
class AnswerAtTheStart : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override { SetAnswer(run.port, GetParam()); }
  ProgramRun run;
};

TEST_P(AnswerAtTheStart, DoesNotEndTheConfirmingWait) {
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits for a key";
  EXPECT_EQ(RowText(1), kMouseFound);
  EXPECT_TRUE(ProgramRun::Blank(3, 25)) << "no menu";
  EXPECT_EQ(console::QueuedKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerAtTheStart,
    ::testing::Values(AnswerCase{"Late", 300, 1, false}, AnswerCase{"Twice", 10, 2, false},
                      AnswerCase{"LateAndTwice", 450, 2, false},
                      AnswerCase{"LateFromAn8BitTerminal", 300, 1, true},
                      AnswerCase{"SplitAfterEsc", 10, 1, false, "\x1b[", 1},
                      AnswerCase{"SplitAfterEscBracket", 10, 1, false, "\x1b[", 2},
                      AnswerCase{"In8BitControls", 10, 1, false, "\x9b"},
                      AnswerCase{"In8BitControlsUtf8", 10, 1, false, "\xc2\x9b"},
                      AnswerCase{"SplitAfter8BitCsi", 10, 1, false, "\xc2\x9b", 2},
                      AnswerCase{"LateIn8BitControls", 300, 1, true, "\x9b"}),
    [](const ::testing::TestParamInfo<AnswerCase>& c) { return std::string(c.param.name); });

// The answer repeated after it was taken is not looked for in WaitKeyPress,
// which reads nothing once the answer has come; only late ones are.
class LateAnswerAtTheStart : public AnswerAtTheStart {};

// Without a mouse the wait for a key is WaitKeyPress: the answer is read
// there and dropped, so it neither ends the wait nor reaches the shell.
TEST_P(LateAnswerAtTheStart, DoesNotEndTheWaitWithoutAMouseNorReachTheShell) {
  run.port.env["TERM"] = "dumb";
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits for a key";
  EXPECT_EQ(RowText(1), kNoMouse);

  ProgramRun again;
  again.port.env["TERM"] = "dumb";
  SetAnswer(again.port, GetParam());
  again.port.Type("q", 1000);
  again.Run();
  ASSERT_EQ(again.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(Escaped(again.port.terminal_unread + again.port.handed_back), "q");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LateAnswerAtTheStart,
    ::testing::Values(AnswerCase{"Late", 300, 1, false},
                      AnswerCase{"LateFromAn8BitTerminal", 300, 1, true},
                      AnswerCase{"LateIn8BitControls", 300, 1, false, "\xc2\x9b"}),
    [](const ::testing::TestParamInfo<AnswerCase>& c) { return std::string(c.param.name); });

// An answer is recognised until 2 s after the question: one at 1.5 s
// still gives the round trip (the end then asks its question), one at
// 2.5 s comes from a terminal that counts as one that never answers (no
// question at the end).  Neither is a key.
TEST(LateAnswer, IsRecognisedUntilTwoSecondsAfterTheQuestion) {
  struct Case {
    std::int64_t answer_ms;
    bool end_asks;
  };
  for (const Case test : {Case{1500, true}, Case{2500, false}}) {
    SCOPED_TRACE(test.answer_ms);
    MemoryTerminal t;
    t.port.answer_delay_ms = test.answer_ms;
    t.Start();
    t.port.Type("", 4000);
    try {
      for (;;) t.LookIdle();
    } catch (const test_support::ScriptExhausted&) {
    }
    EXPECT_TRUE(t.input.keys.empty())
        << Escaped(t.input.keys.empty() ? "" : terminal::HandBackBytes(t.input.keys[0]));
    t.terminal.SetMouseReporting(true);
    const std::size_t before = t.port.written.size();
    t.terminal.StopMouseReporting();
    EXPECT_EQ(t.port.written.find("\x1b[6n", before) != std::string::npos, test.end_asks);
  }
}

// Without a mouse, a paste that ends the wait after "Maus nicht gefunden"
// (the answer still owed, or given and the paste typed ahead of the wait)
// reaches the shell whole, in order, not cut to the keyboard queue's room.
TEST(NoMouseWait, HandsAPasteBackWhole) {
  struct Case {
    std::size_t length;
    std::optional<std::int64_t> answer_ms;
  };
  for (const Case test : {Case{600, std::nullopt}, Case{10000, std::nullopt}, Case{600, 10}}) {
    SCOPED_TRACE(std::to_string(test.length) + (test.answer_ms ? " answered" : " silent"));
    std::string paste;
    for (std::size_t at = 0; at < test.length; ++at) paste += static_cast<char>('a' + at % 26);
    ProgramRun run;
    run.port.env["TERM"] = "dumb";
    run.port.answer_delay_ms = test.answer_ms;
    if (test.answer_ms) {
      run.port.terminal_unread = paste;  // typed ahead: all waiting at the wait
      paste += "q";
      run.port.Type("q", 1000);
    } else {
      run.port.Type(paste, 1000);
    }
    run.Run();
    ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
    const std::string next_reader_gets = run.port.handed_back + run.port.terminal_unread;
    EXPECT_EQ(next_reader_gets.size(), paste.size());
    EXPECT_TRUE(next_reader_gets == paste) << "in order";
  }
}

// A console failure at the start discards the input, but not the question:
// the terminal's answer, split around the discard, does not dismiss the
// report.
TEST(ConsoleFailureAtTheStart, WaitsForARealKeyNotTheTerminalsAnswer) {
  // The answer's head has come before the discard, its tail after it.
  struct Split {
    const char* head;
    const char* tail;
  };
  for (const Split split : {Split{"\x1b[2;", "2R"}, Split{"\x1b[", "2;2R"}}) {
    SCOPED_TRACE(Escaped(split.head));
    ProgramRun run;
    run.Connect();
    run.port.terminal_unread = split.head;
    run.port.Type(split.tail, 10);
    run.Call([] { console::ConsoleFailure("Unzulaessiger Funktionsaufruf in Locate(26, 1)"); });
    ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits for a key";
    EXPECT_EQ(RowText(3), "Weiter mit beliebiger Taste");
  }
}

// The answer's own form while it is awaited: discarding input keeps the
// question open, so ESC [ 1 ; 2 R then is the answer, not Shift+F3.
TEST(DiscardInput, KeepsTheAwaitedAnswer) {
  MemoryTerminal t;
  t.Start();
  t.terminal.DiscardInput();
  t.port.Type("\x1b[1;2R", 10);
  try {
    for (;;) t.LookIdle();
  } catch (const test_support::ScriptExhausted&) {
  }
  EXPECT_TRUE(t.input.keys.empty())
      << Escaped(t.input.keys.empty() ? "" : terminal::HandBackBytes(t.input.keys[0]));
}

// While the answer is still owed, bytes are read as they come; an ESC typed
// before the wait, which becomes a key only once its time is up, is no new
// key either: the wait goes on until the "y" typed a second later.
TEST(KeyDownWaitWhileTheAnswerIsOwed, AKeyTypedBeforeDoesNotEndIt) {
  MemoryTerminal t;
  t.port.terminal_unread = "\x1b";
  t.Start();
  t.port.Type("y", 1000);
  t.terminal.WaitForKeyDown();
  EXPECT_GE(t.port.now_ms, 1000) << "ended before the new key came";
}

// A terminal on its own, its encoding question answered `round_trip_ms`
// after it was asked (none: never), then mouse reporting on.
struct DrainRun : MemoryTerminal {
  // Each answer (the start's and the drain's) split after `split_at` bytes
  // (0: whole), its rest 60 ms later.
  explicit DrainRun(std::optional<std::int64_t> round_trip_ms, std::size_t split_at = 0) {
    port.answer_delay_ms = round_trip_ms;
    port.answer_split_at = split_at;
    port.answer_pause_ms = kSplitPauseMs;
    Start();
    // A key once the answer has come (or the window is long over).
    port.Type("x", round_trip_ms.value_or(300) + (split_at > 0 ? 200 : 10));
    // Split: the program looks meanwhile, as the start screen does, until
    // the rest has come.
    if (split_at > 0) {
      while (port.now_ms < *round_trip_ms + kSplitPauseMs) LookIdle();
    }
    terminal.WaitForKeyDown();
    terminal.SetMouseReporting(true);
    terminal.Look(terminal::Terminal::LookFor::kMouse, [] { return true; });
  }
  // The drain, and how long it took.
  std::int64_t DrainMs() {
    const std::int64_t began = port.now_ms;
    terminal.StopMouseReporting();
    return port.now_ms - began;
  }
};

// Three round trips, at least 200 ms, at most 2 s, when the drain's answer
// never comes.
TEST(Drain, GivesUpAfterThreeRoundTripsOfTheStartQuestion) {
  struct Case {
    std::int64_t round_trip_ms;
    std::int64_t bound_ms;
  };
  for (const Case test : {Case{10, 200}, Case{100, 300}, Case{400, 1200}, Case{1000, 2000}}) {
    SCOPED_TRACE("round trip " + std::to_string(test.round_trip_ms));
    DrainRun run(test.round_trip_ms);
    run.port.answer_delay_ms.reset();  // the drain's answer is lost
    run.port.Type("", 10000);
    EXPECT_EQ(run.DrainMs(), test.bound_ms);
  }
}

// Over a slow link the reports on their way and the drain's answer come
// after 200 ms: all are read, none is left for the shell.
TEST(Drain, WaitsForTheAnswerOverASlowLink) {
  DrainRun run(300);
  run.port.Type(test_support::SgrMotion(Button::kNone, 5, 5), 250);
  run.DrainMs();
  EXPECT_TRUE(run.input.reports.empty());
  EXPECT_EQ(Escaped(run.port.terminal_unread), "");
  EXPECT_TRUE(run.port.script.empty()) << "the answer was awaited";
}

// Answers split after their ESC or ESC [, the rest 60 ms later: the start's
// is recognised, so the end asks its question, and the drain's answer is
// awaited whole; neither gives a key.
TEST(Drain, AsksAndWaitsWhenTheAnswersComeInPieces) {
  for (const std::size_t split_at : {1u, 2u}) {
    SCOPED_TRACE("split after " + std::to_string(split_at) + " bytes");
    DrainRun run(10, split_at);
    const std::size_t before = run.port.written.size();
    run.DrainMs();
    EXPECT_NE(run.port.written.find("\x1b[6n", before), std::string::npos) << "no drain question";
    ASSERT_EQ(run.input.keys.size(), 1u) << Escaped(terminal::HandBackBytes(run.input.keys[0]));
    EXPECT_EQ(terminal::HandBackBytes(run.input.keys[0]), "x");
    EXPECT_EQ(Escaped(run.port.terminal_unread), "");
  }
}

// A terminal that did not answer at the start is not asked at the end.
TEST(Drain, DoesNotAskATerminalThatDidNotAnswerAtTheStart) {
  DrainRun run(std::nullopt);
  const std::size_t before = run.port.written.size();
  run.DrainMs();
  const std::string drain = run.port.written.substr(before);
  EXPECT_NE(drain.find(terminal::vt::kMouseReportingOff), std::string::npos);
  EXPECT_EQ(drain.find("\x1b[6n"), std::string::npos) << Escaped(drain);
}

}  // namespace
