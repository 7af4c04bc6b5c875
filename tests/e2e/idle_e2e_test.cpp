// Idle in every state: once the program has nothing to do, it does not wake
// up at all.  Counted, not timed: over one idle second its process must be
// switched in no time (context switches) and use no clock tick of CPU time
// (a program that spins on a free core is seldom switched out).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kNoticeStart = "Bitte das Fenster auf mindestens";

// Time for what a step set off (a repaint, a resize) to settle before the
// count begins.
constexpr auto kSettle = 300ms;
constexpr auto kIdleSecond = 1s;

struct IdleState {
  const char* name;
  ProgramOptions options;
  // Brings the program into the state; false when it did not get there.
  std::function<::testing::AssertionResult(TmuxProgram&)> reach;
  // After the count, where the state cannot be seen meanwhile: that it was
  // the state meant.
  std::function<::testing::AssertionResult(TmuxProgram&)> confirm = nullptr;
};

::testing::AssertionResult StartHeldInSmallWindow(TmuxProgram& program) {
  if (auto held = program.WaitUntilHeld(); !held) return held;
  program.Resize(40, 20);
  program.StartProgram();
  return program.WaitForText(1, 1, kNoticeStart);
}

// The press and the release apart, so that a look sees the button down.
::testing::AssertionResult ClickTestEntry(TmuxProgram& program) {
  program.SendBytes(SgrPress(Button::kLeft, 10, 6));
  std::this_thread::sleep_for(100ms);
  program.SendBytes(SgrRelease(Button::kLeft, 10, 6));
  return ::testing::AssertionSuccess();
}

// clang-format off
const IdleState kIdleStates[] = {
    {"StartUpWait", {}, WaitForStartScreen},
    {"Menu", {}, ReachMenu},
    {"TestScreen", {},
     [](TmuxProgram& program) {
       if (auto menu = ReachMenu(program); !menu) return menu;
       ClickTestEntry(program);
       return program.WaitForText(5, 1, kTestHeading);
     }},
    {"ReturnBar", {},
     [](TmuxProgram& program) {
       if (auto menu = ReachMenu(program); !menu) return menu;
       program.SendBytes(SgrPress(Button::kLeft, 5, 3));
       return program.WaitForText(24, 12, kReturnBar);
     }},
    {"NoMouseWait", {.term = "dumb"},
     [](TmuxProgram& program) { return program.WaitForText(1, 1, kNoMouse); }},
    {"NoMouseWaitWithAKeyTypedAhead", {.term = "dumb", .hold_before_start = true},
     [](TmuxProgram& program) {
       if (auto held = program.WaitUntilHeld(); !held) return held;
       program.SendKeys({"k"});
       if (auto echoed = program.WaitForText(1, 1, "k"); !echoed) return echoed;
       program.StartProgram();
       return program.WaitForText(1, 1, kNoMouse);
     }},
    {"SmallWindowAtTheStartUpWait", {.hold_before_start = true}, StartHeldInSmallWindow},
    {"SmallWindowAtTheMenu", {.hold_before_start = true},
     [](TmuxProgram& program) {
       if (auto started = StartHeldInSmallWindow(program); !started) return started;
       program.SendKeys({"x"});
       return ::testing::AssertionSuccess();
     }},
    {"TestScreenAfterAShrink", {},
     [](TmuxProgram& program) {
       if (auto menu = ReachMenu(program); !menu) return menu;
       program.Resize(40, 20);
       if (auto notice = program.WaitForText(1, 1, kNoticeStart); !notice) return notice;
       return ClickTestEntry(program);
     },
     [](TmuxProgram& program) {
       program.Resize(80, 25);
       return program.WaitForText(5, 1, kTestHeading);
     }},
};
// clang-format on

void PrintTo(const IdleState& state, std::ostream* out) { *out << state.name; }

class Idle : public ::testing::TestWithParam<IdleState> {};

TEST_P(Idle, NoWakeUpsOverOneIdleSecond) {
  TmuxProgram program(GetParam().options);
  ASSERT_TRUE(GetParam().reach(program));
  std::this_thread::sleep_for(kSettle);
  ASSERT_TRUE(program.ProgramRunning());
  const long switches_before = program.ProgramContextSwitches();
  const long ticks_before = program.ProgramCpuTicks();
  ASSERT_GE(switches_before, 0) << "no context switch counts in /proc";
  std::this_thread::sleep_for(kIdleSecond);
  EXPECT_EQ(program.ProgramContextSwitches() - switches_before, 0) << "wake-ups in one idle second";
  EXPECT_EQ(program.ProgramCpuTicks() - ticks_before, 0) << "CPU clock ticks in one idle second";
  EXPECT_TRUE(program.ProgramRunning());
  if (GetParam().confirm) {
    EXPECT_TRUE(GetParam().confirm(program));
  }
}

INSTANTIATE_TEST_SUITE_P(States, Idle, ::testing::ValuesIn(kIdleStates),
                         [](const ::testing::TestParamInfo<IdleState>& state) {
                           return std::string(state.param.name);
                         });

}  // namespace
}  // namespace e2e
