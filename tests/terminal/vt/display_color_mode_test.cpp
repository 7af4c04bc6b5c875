// The colours the terminal gets, chosen from the environment at start, on the
// in-memory terminal; the rule itself is tested in
// tests/terminal/vt/presenter_test.cpp (ColorModeFromEnvironment).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "terminal/cell_grid.h"
#include "tests/support/escaped.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"

namespace {

using test_support::Escaped;
using test_support::MemoryPort;

struct Case {
  std::string name;
  std::map<std::string, std::string> env;
  bool true_colour;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Bright white on blue in the first cell, the first colours of the frame:
// after a reset, as the 16 colours or as the VGA palette in 24-bit form.
constexpr std::string_view kWhiteOnBlue16 = "\x1b[0;97;44m";
constexpr std::string_view kWhiteOnBlue24 = "\x1b[0m\x1b[38;2;255;255;255;48;2;0;0;170m";

class DisplayColorMode : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayColorMode, SendsTheColoursTheEnvironmentAllows) {
  test_support::MemoryTerminal shown([](MemoryPort& port) { port.env = GetParam().env; });
  shown.grid[0] = {'A', 15, 1};
  shown.Start();
  shown.LookIdle();
  const std::string& written = shown.port.written;
  if (GetParam().true_colour) {
    EXPECT_NE(written.find(kWhiteOnBlue24), std::string::npos) << Escaped(written);
  } else {
    EXPECT_NE(written.find(kWhiteOnBlue16), std::string::npos) << Escaped(written);
    EXPECT_EQ(written.find("8;2;"), std::string::npos) << "no 24-bit colour: " << Escaped(written);
  }
}

const std::string kSty = "4711.pts-3.host";
const std::string kTmux = "/tmp/tmux-1000/default,4712,0";

INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayColorMode,
    ::testing::Values(
        Case{"xterm_truecolor", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, true},
        Case{"xterm_without_colorterm", {{"TERM", "xterm-256color"}}, false},
        // GNU screen started from a terminal with 24-bit colours drops them.
        Case{"gnu_screen_truecolor",
             {{"TERM", "screen.xterm-256color"}, {"COLORTERM", "truecolor"}, {"STY", kSty}},
             false},
        Case{
            "gnu_screen_24bit", {{"TERM", "screen"}, {"COLORTERM", "24bit"}, {"STY", kSty}}, false},
        // tmux, also TERM=screen*, keeps them.
        Case{"tmux_truecolor",
             {{"TERM", "screen-256color"}, {"COLORTERM", "truecolor"}, {"TMUX", kTmux}},
             true}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

}  // namespace
