// The start in real X terminals: the modes an earlier program left in the
// terminal do not move or change the screen, and a window too small for the
// encoding question's answer to tell is not asked.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"
#include "tests/real_terminal/x_terminal.h"

namespace real_terminal {
namespace {

using namespace std::chrono_literals;
using e2e::kPointerOnBlack;
using e2e::kPointerOnBlue;
using test_support::Escaped;

// Long enough for an answer taken as a key to have shown so.
constexpr auto kQuietPeriod = 600ms;

// `kind` started after the shell ran `commands`.
TerminalKind After(const TerminalKind& kind, const std::string& name, const std::string& commands) {
  TerminalKind after = kind;
  after.name += "_after_" + name;
  after.before_program = commands;
  return after;
}

std::string KindName(const ::testing::TestParamInfo<TerminalKind>& param_info) {
  return param_info.param.name;
}

class StartIn : public ::testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    const std::string missing = MissingTool(GetParam());
    if (!missing.empty()) GTEST_SKIP() << missing << " not found: real-terminal tests skipped";
    run_ = std::make_unique<XTerminalRun>(GetParam());
    ASSERT_TRUE(run_->Started());
  }

  // The two lines that confirm the mouse, and still only they once an
  // answer taken for a key would have ended their wait.
  void ExpectStartScreenWaiting() {
    const auto start_screen = [](const Screen& screen) {
      return screen.AllText() == e2e::StartScreenText() && screen.Attr(1, 2) == 0x07;
    };
    ASSERT_TRUE(run_->WaitUntil(start_screen, "the two lines that confirm the mouse"));
    std::this_thread::sleep_for(kQuietPeriod);
    ASSERT_TRUE(run_->WaitUntil(start_screen, "the two lines still, no menu without a key"));
  }

  // A key, the menu with the pointer at the centre, a press on Beenden; the
  // shell then reads exactly the line typed after `typed_before`.
  void MenuThenBeendenThenTheShell(const std::string& typed_before = "") {
    run_->Key("x");
    ASSERT_TRUE(run_->WaitUntil(
        [](const Screen& screen) {
          return screen.AllText() == e2e::MenuScreenText() &&
                 screen.Attr(e2e::kCentreRow, e2e::kCentreColumn) == kPointerOnBlack;
        },
        "the menu in its place, the pointer at the centre cell"));
    run_->MoveTo(7, 12);
    ASSERT_TRUE(
        run_->WaitUntil([](const Screen& screen) { return screen.Attr(7, 12) == kPointerOnBlue; },
                        "the pointer on Beenden"));
    run_->Press(kLeft);
    ASSERT_TRUE(run_->WaitForEnd());
    run_->Release(kLeft);
    ExpectShellLine(typed_before);
  }

  void ExpectShellLine(const std::string& typed_before) {
    EXPECT_EQ(run_->ExitStatus(), 0);
    run_->Type("done");
    run_->Key("Return");
    ASSERT_TRUE(run_->WaitForShellLine());
    EXPECT_EQ(Escaped(run_->ShellLine()), Escaped(typed_before + "done"));
  }

  std::unique_ptr<XTerminalRun> run_;
};

// Insert mode would shift the screen right, origin mode with margins would
// draw it from row 5, a line-drawing G0 set would turn letters into box
// pieces, and 8-bit controls would make the answer 9Bh 2;2R (no key form
// recognised, the menu opened by its final bytes).
class LeftModes : public StartIn {};

TEST_P(LeftModes, TheScreenIsDrawnInItsPlaceAndWaitsForAKey) {
  ASSERT_NO_FATAL_FAILURE(ExpectStartScreenWaiting());
  ASSERT_NO_FATAL_FAILURE(MenuThenBeendenThenTheShell());
  EXPECT_EQ(run_->Input().find('\x9b'), std::string::npos)
      << "a 7-bit answer: " << Escaped(run_->Input());
}

std::vector<TerminalKind> KindsAfterLeftModes() {
  std::vector<TerminalKind> kinds;
  for (const TerminalKind& kind : {Xterm(), Urxvt()}) {
    kinds.push_back(After(kind, "insert_mode", "printf '\\033[4h'"));
    kinds.push_back(After(kind, "origin_mode_and_margins", "printf '\\033[?6h\\033[5;20r'"));
    kinds.push_back(After(kind, "line_drawing_set", "printf '\\033(0'"));
    kinds.push_back(After(kind, "eight_bit_controls", "printf '\\033 G'"));
  }
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(Terminals, LeftModes, ::testing::ValuesIn(KindsAfterLeftModes()),
                         KindName);

// A window of one row (the answer ESC [ 1 ; 2 R has the form of Shift+F3)
// or one column (in UTF-8 the answer says column 1, as an 8-bit terminal's
// would): not asked, so no answer can act as a key or reach the shell, and
// the locale (C.UTF-8) decides.  Enlarged, the program runs on as usual.
class TinyWindow : public StartIn {};

TEST_P(TinyWindow, IsNotAskedAndTheLocaleDecides) {
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(run_->Output().find("\x1b[6n"), std::string::npos) << Escaped(run_->Output());
  EXPECT_EQ(run_->Input().find('R'), std::string::npos) << "no answer";
  run_->Resize(e2e::kColumns, e2e::kRows);
  ASSERT_NO_FATAL_FAILURE(ExpectStartScreenWaiting());
  run_->Key("x");
  run_->MoveTo(4, 12);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() == e2e::MenuScreenText() && screen.Attr(4, 12) == kPointerOnBlue;
      },
      "the menu, the pointer on Schlafen"));
  run_->Press(kLeft);
  ASSERT_TRUE(run_->WaitUntil(
      [](const Screen& screen) { return screen.Row(1) == " Du hast Schlafen gewählt"; },
      "the answer in UTF-8"));
  run_->Release(kLeft);
  run_->Key("Escape");
  ASSERT_TRUE(run_->WaitForEnd());
  ASSERT_NO_FATAL_FAILURE(ExpectShellLine(""));
  EXPECT_EQ(run_->Output().find("gew\xE4hlt"), std::string::npos) << "no Latin-1 sent";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TinyWindow,
                         ::testing::Values(Sized(Xterm(), 80, 1), Sized(Urxvt(), 80, 1),
                                           Sized(Xterm(), 1, 25), Sized(Urxvt(), 1, 25)),
                         KindName);

// Without a mouse in a one-row window: "Maus nicht gefunden" (behind the
// notice) waits for a key, and only the key reaches the shell.
class TinyWindowWithoutMouse : public StartIn {};

TEST_P(TinyWindowWithoutMouse, WaitsForAKeyAndTheShellGetsOnlyIt) {
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(run_->ExitStatus(), -1) << "ended with no key";
  EXPECT_EQ(run_->Output().find("\x1b[6n"), std::string::npos);
  run_->Type("q");
  ASSERT_TRUE(run_->WaitForEnd());
  ASSERT_NO_FATAL_FAILURE(ExpectShellLine("q"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TinyWindowWithoutMouse,
                         ::testing::Values(After(Sized(Xterm(), 80, 1), "dumb", "export TERM=dumb"),
                                           After(Sized(Urxvt(), 80, 1), "dumb",
                                                 "export TERM=dumb")),
                         KindName);

}  // namespace
}  // namespace real_terminal
