// Every way the program ends, in tmux: the terminal is left as it was found
// (mouse reporting off, cursor shown, the same settings).
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

struct EndCase {
  std::string name;
  std::string term;
  std::function<::testing::AssertionResult(TmuxProgram&)> drive;  // up to the end
  int status;                                                     // as the shell sees it
  std::string screen;                                             // the text left on the screen
  std::optional<int> cursor_y;  // 0-based; only for ends the program chose
  std::optional<std::string> leftover;
};

void PrintTo(const EndCase& end, std::ostream* out) {
  *out << end.name << " (TERM=" << end.term << ")";
}

::testing::AssertionResult KeyWithoutMouse(TmuxProgram& program) {
  if (auto shown = program.WaitForText(1, 1, kNoMouse); !shown) return shown;
  program.SendKeys({"q"});
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ChooseEndEntry(TmuxProgram& program) {
  if (auto menu = ReachMenu(program); !menu) return menu;
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  return ::testing::AssertionSuccess();
}

// Reports arriving at the return bar are not keys: only Esc ends it.
::testing::AssertionResult EscAtTheReturnBar(TmuxProgram& program) {
  if (auto menu = ReachMenu(program); !menu) return menu;
  program.SendBytes(SgrPress(Button::kLeft, 5, 3));
  if (auto bar = program.WaitForText(24, 12, kReturnBar); !bar) return bar;
  program.SendBytes(SgrRelease(Button::kLeft, 5, 3) + SgrMotion(Button::kNone, 40, 12) +
                    SgrMotion(Button::kNone, 41, 12));
  program.SendKeys({"Escape"});
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TermAtTheConfirmingWait(TmuxProgram& program) {
  if (auto shown = WaitForStartScreen(program); !shown) return shown;
  return program.Signal(SIGTERM);
}

::testing::AssertionResult TermInTheMenu(TmuxProgram& program) {
  if (auto menu = ReachMenu(program); !menu) return menu;
  return program.Signal(SIGTERM);
}

::testing::AssertionResult TermWithoutMouse(TmuxProgram& program) {
  if (auto shown = program.WaitForText(1, 1, kNoMouse); !shown) return shown;
  return program.Signal(SIGTERM);
}

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, RestoresTheTerminal) {
  const EndCase& end = GetParam();
  TmuxProgram program({.term = end.term});
  ASSERT_TRUE(end.drive(program));
  ASSERT_TRUE(program.WaitForEnd());

  EXPECT_EQ(program.ExitStatus(), end.status);
  EXPECT_EQ(MouseModes(program), kReportingOff) << "standard, button, any motion, SGR";
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 1) << "cursor shown";
  EXPECT_FALSE(program.SettingsBefore().empty());
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "stty -g after vs. before";
  EXPECT_EQ(program.Capture().AllText(), end.screen);
  if (end.cursor_y) {
    EXPECT_EQ(program.QueryNumber("#{cursor_y}"), *end.cursor_y);
    EXPECT_EQ(program.QueryNumber("#{cursor_x}"), 0);
  }
  if (end.leftover) {
    EXPECT_EQ(Escaped(program.Leftover()), Escaped(*end.leftover));
  }
}

constexpr int kByTerm = 128 + SIGTERM;

INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramEnd,
    ::testing::Values(
        EndCase{"KeyWithoutMouse", "dumb", KeyWithoutMouse, 0, ScreenText({{1, kNoMouse}}), 1, "q"},
        EndCase{"EndEntry", "xterm-256color", ChooseEndEntry, 0, ScreenText({}), 0, ""},
        EndCase{"EscAtTheReturnBar", "xterm-256color", EscAtTheReturnBar, 0, ScreenText({}), 0, ""},
        EndCase{"TermAtTheConfirmingWait", "xterm-256color", TermAtTheConfirmingWait, kByTerm,
                StartScreenText(), std::nullopt, std::nullopt},
        EndCase{"TermInTheMenu", "xterm-256color", TermInTheMenu, kByTerm, MenuScreenText(),
                std::nullopt, std::nullopt},
        EndCase{"TermWithoutMouse", "dumb", TermWithoutMouse, kByTerm, ScreenText({{1, kNoMouse}}),
                std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<EndCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace e2e
