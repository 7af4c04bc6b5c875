// Colour changes on the Linux console: bright foregrounds by SGR 90-97,
// backgrounds 0-7 only, blink by SGR 5, SGR 22 where a dark foreground
// follows a bright one.  Every change checked on the virtual terminal's
// model of the console: presenter_color_change_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/presenter.h"
#include "tests/support/escaped.h"

namespace {

using terminal::Cell;
using terminal::ColorMode;
using test_support::Escaped;

std::string ColorChange(std::optional<terminal::SgrState>& sgr, Cell cell) {
  std::string out;
  terminal::AppendColorChange(sgr, cell, ColorMode::kLinuxConsole, out);
  return out;
}

struct ChangeCase {
  const char* name;
  std::optional<Cell> from;  // none: from unknown colours
  Cell to;
  std::string_view bytes;
};

// clang-format off
const ChangeCase CHANGE_CASES[] = {
    {"bright white on blue from unknown", std::nullopt, {'x', 15, 1}, "\x1b[0;97;44m"},
    {"a bright background shows dark", std::nullopt, {'x', 15, 9}, "\x1b[0;97;44m"},
    {"blinking from unknown", std::nullopt, {'x', 31, 1}, "\x1b[0;5;97;44m"},
    {"a dark foreground after a bright one", {{'a', 15, 1}}, {'b', 0, 6}, "\x1b[22;30;43m"},
    {"a bright foreground after a dark one", {{'a', 0, 6}}, {'b', 14, 6}, "\x1b[93m"},
    {"the pointer over light grey on black", {{'a', 7, 0}}, {'b', 0, 7}, "\x1b[30;47m"},
    {"only the background, bright asked", {{'a', 15, 1}}, {'b', 15, 12}, "\x1b[41m"},
    {"a bright background where its dark one shows", {{'a', 15, 4}}, {'b', 15, 12}, ""},
    {"blink off", {{'a', 31, 1}}, {'b', 15, 1}, "\x1b[25m"},
};
// clang-format on

TEST(ConsoleColorChange, SendsTheConsolesOwnSgr) {
  for (const ChangeCase& test : CHANGE_CASES) {
    SCOPED_TRACE(test.name);
    std::optional<terminal::SgrState> sgr;
    if (test.from) ColorChange(sgr, *test.from);
    EXPECT_EQ(Escaped(ColorChange(sgr, test.to)), Escaped(test.bytes));
  }
}

}  // namespace
