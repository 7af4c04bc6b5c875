// The colours in tmux with COLORTERM=truecolor: tmux (TERM=screen*, TMUX
// set) keeps the 24-bit colours; as GNU screen (STY set, TMUX unset), which
// drops them, the program sends the 16 colours, and the pointer over a
// black cell is reverse video again.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

struct ColorCase {
  std::string name;
  std::string term;
  std::string launcher;  // what the program is started under
  bool reverse_pointer;  // the 16 colours: the pointer in reverse video
};

void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.name; }

class ColorMode : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorMode, TheMenuAndThePointerInTheColoursTheTerminalKeeps) {
  TmuxProgram program(
      {.term = GetParam().term, .env = "COLORTERM=truecolor", .launcher = GetParam().launcher});
  ASSERT_TRUE(WaitForStartScreen(program));
  program.SendKeys({"x"});
  // In 24-bit colours a blank cell is sent with its background alone, so
  // only the pointer's background is sure: light grey.
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() == MenuScreenText() &&
               screen.Background(kCentreRow, kCentreColumn) == 7;
      },
      "the menu with the pointer at the centre cell"));
  const Screen screen = program.Capture();
  EXPECT_EQ(screen.AttrRuns(3, 1, 80), "07x4 1Fx17 07x59") << screen.Dump();
  EXPECT_EQ(screen.At(kCentreRow, kCentreColumn).reverse, GetParam().reverse_pointer)
      << "the pointer in reverse video (only with the 16 colours)";
  GoesOnToTheEnd(program);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColorMode,
                         ::testing::Values(ColorCase{"tmux", "screen-256color", "", false},
                                           ColorCase{"gnu_screen", "screen.xterm-256color",
                                                     "env -u TMUX STY=4711.pts-3.host", true}),
                         [](const ::testing::TestParamInfo<ColorCase>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace e2e
