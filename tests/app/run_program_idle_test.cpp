// The whole program goes idle in every state: once nothing new comes, it
// waits without a time limit (the in-memory terminal ends the run there),
// never spinning and never looking again on a timer.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "console/text_screen.h"
#include "tests/support/program_run.h"

namespace {

using test_support::Button;
using test_support::MemoryPort;
using test_support::ProgramRun;

constexpr terminal::vt::WindowSize kSmall{40, 20};
// A UTF-8 terminal's answer to the encoding question: the a-umlaut took one
// cell.
constexpr const char* kUtf8Answer = "\x1b[1;2R";

void Resize(MemoryPort& port, terminal::vt::WindowSize size) {
  MemoryPort::Step step;
  step.resize = true;
  step.new_size = size;
  port.script.push_back(step);
}

void ClickTestEntry(MemoryPort& port) {
  port.Type(test_support::SgrPress(Button::kLeft, 10, 6));
  port.Type(test_support::SgrRelease(Button::kLeft, 10, 6));
}

struct IdleState {
  const char* name;
  std::function<void(MemoryPort&)> script;
};

void PrintTo(const IdleState& state, std::ostream* out) { *out << state.name; }

// clang-format off
const IdleState kIdleStates[] = {
    {"StartUpWait", [](MemoryPort&) {}},
    {"Menu", [](MemoryPort& port) { test_support::ConfirmMouse(port); }},
    {"NoMouseWaitWithAKeyTypedAhead",
     [](MemoryPort& port) {
       port.env["TERM"] = "dumb";
       port.terminal_unread = std::string("k") + kUtf8Answer;
     }},
    {"SmallWindowAtTheStartUpWait", [](MemoryPort& port) { port.size = kSmall; }},
    {"SmallWindowAtTheMenu",
     [](MemoryPort& port) {
       port.size = kSmall;
       test_support::ConfirmMouse(port);
     }},
    {"TestScreenAfterAShrink",
     [](MemoryPort& port) {
       test_support::ConfirmMouse(port);
       Resize(port, kSmall);
       ClickTestEntry(port);
     }},
};
// clang-format on

class Idle : public ::testing::TestWithParam<IdleState> {};

TEST_P(Idle, WaitsWithoutATimeLimitOnceNothingNewComes) {
  ProgramRun run;
  GetParam().script(run.port);
  run.Run();
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "kSpins: it never went idle";
  EXPECT_EQ(run.port.timed_waits, 0) << "looked again on a timer";
}

INSTANTIATE_TEST_SUITE_P(States, Idle, ::testing::ValuesIn(kIdleStates),
                         [](const ::testing::TestParamInfo<IdleState>& state) {
                           return std::string(state.param.name);
                         });

TEST(SmallWindow, ChangesMadeMeanwhileAreShownOnceTheWindowIsLargeAgain) {
  ProgramRun run;
  run.port.size = kSmall;
  test_support::ConfirmMouse(run.port);  // the menu is drawn behind the notice
  Resize(run.port, {80, 25});
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  const auto grown = run.port.written.rfind("\x1b[2J");
  ASSERT_NE(grown, std::string::npos);
  EXPECT_NE(run.port.written.find("Aufraeumen", grown), std::string::npos) << "the menu shown";
}

// Keys typed while the program starts arrive before the terminal's answer to
// the encoding question, so the wait for that answer reads them and keeps
// them; the wait after "Maus nicht gefunden" then counts none of them,
// sleeps until the next key, and every key reaches the shell in order.
TEST(NoMouseWait, KeysTypedAheadAreKeptAndTheWaitSleepsUntilTheNextKey) {
  ProgramRun run;
  run.port.env["TERM"] = "dumb";
  run.port.terminal_unread = std::string("ab") + kUtf8Answer;
  run.port.Type("c");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.port.handed_back + run.port.terminal_unread, "abc") << "all three, in order";
  EXPECT_EQ(run.port.most_wake_bytes, 1) << "nothing left waiting: woken at the next byte";
  EXPECT_EQ(run.port.timed_waits, 0);
}

// With no answer the question's 200 ms are the only time limit: one timed
// wait, then the wait for a key has none.
// So also when the key comes after the 2 s in which a late answer is looked
// for: their end needs no wake of its own.
TEST(NoMouseWait, WithoutAnAnswerTheQuestionIsTheOnlyTimedWait) {
  for (const std::int64_t key_after_ms : {1000, 3000}) {
    SCOPED_TRACE(key_after_ms);
    ProgramRun run;
    run.port.env["TERM"] = "dumb";
    run.port.terminal_unread = "ab";
    run.port.Type("c", key_after_ms);
    run.Run();
    ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
    EXPECT_EQ(run.port.handed_back + run.port.terminal_unread, "abc") << "all three, in order";
    EXPECT_EQ(run.port.timed_waits, 1);
  }
}

}  // namespace
