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
  // The cell (row, column) the pointer stood on at the end: it must show the
  // attribute of the cell left of it, its own, not the pointer's.
  std::optional<std::pair<int, int>> pointer = std::nullopt;
};

void PrintTo(const EndCase& end, std::ostream* out) {
  *out << end.name << " (TERM=" << end.term << ")";
}

::testing::AssertionResult KeyWithoutMouse(TmuxProgram& program) {
  if (auto shown = program.WaitForText(1, 1, kNoMouse); !shown) return shown;
  // Asleep in the wait: the answer to the encoding question, read just after
  // the text was shown, is behind it, so the key is a new one.
  if (auto asleep = program.WaitForProgramState('S'); !asleep) return asleep;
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

// The window shrinks below 80x24 at the menu: the notice stands.
::testing::AssertionResult ShrinkAtTheMenu(TmuxProgram& program) {
  if (auto menu = ReachMenu(program); !menu) return menu;
  program.Resize(60, 20);
  return program.WaitForText(1, 1, "Bitte das Fenster auf mindestens 80 x 24");
}

::testing::AssertionResult EndEntryInASmallWindow(TmuxProgram& program) {
  if (auto shrunk = ShrinkAtTheMenu(program); !shrunk) return shrunk;
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TermInASmallWindow(TmuxProgram& program) {
  if (auto shrunk = ShrinkAtTheMenu(program); !shrunk) return shrunk;
  return program.Signal(SIGTERM);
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
  EXPECT_FALSE(program.FlagsBefore().empty());
  EXPECT_EQ(program.FlagsAfter(), program.FlagsBefore()) << "the shell's file flags";
  const Screen screen = program.Capture();
  EXPECT_EQ(screen.AllText(), end.screen);
  if (end.pointer) {
    const auto [row, column] = *end.pointer;
    EXPECT_EQ(screen.Attr(row, column), screen.Attr(row, column - 1)) << screen.Dump();
  }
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
        EndCase{"EndEntry", "xterm-256color", ChooseEndEntry, 0, ScreenText({}), 0, "",
                std::pair{7, 21}},
        EndCase{"EscAtTheReturnBar", "xterm-256color", EscAtTheReturnBar, 0, ScreenText({}), 0, "",
                std::pair{12, 41}},
        EndCase{"TermAtTheConfirmingWait", "xterm-256color", TermAtTheConfirmingWait, kByTerm,
                StartScreenText(), std::nullopt, std::nullopt},
        EndCase{"TermInTheMenu", "xterm-256color", TermInTheMenu, kByTerm, MenuScreenText(),
                std::nullopt, std::nullopt, std::pair{kCentreRow, kCentreColumn}},
        // Below 80x24 the notice is erased and the cursor left at the start of its row.
        EndCase{"EndEntryInASmallWindow", "xterm-256color", EndEntryInASmallWindow, 0,
                ScreenText({}), 0, ""},
        EndCase{"TermInASmallWindow", "xterm-256color", TermInASmallWindow, kByTerm, ScreenText({}),
                0, std::nullopt},
        EndCase{"TermWithoutMouse", "dumb", TermWithoutMouse, kByTerm, ScreenText({{1, kNoMouse}}),
                std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<EndCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace e2e
