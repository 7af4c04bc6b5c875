// Colour changes as the presenter sends them: from unknown attributes, from
// known ones, and every change checked on the virtual terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "terminal/presenter.h"
#include "tests/support/escaped.h"
#include "tests/support/virtual_terminal.h"

namespace {

using terminal::Cell;
using terminal::ColorMode;
using test_support::ColorText;
using test_support::Escaped;
using test_support::VirtualTerminal;

struct ColorCase {
  Cell cell;
  std::string_view indexed;
  std::string_view truecolor;
};

// From unknown colour attributes: a reset, then everything; in 24-bit mode
// the reset on its own.
// clang-format off
constexpr ColorCase COLOR_CASES[] = {
    {{'x', 15, 1}, "\x1b[0;97;44m", "\x1b[0m\x1b[38;2;255;255;255;48;2;0;0;170m"},
    {{'x', 7, 0}, "\x1b[0;37;40m", "\x1b[0m\x1b[38;2;170;170;170;48;2;0;0;0m"},
    {{'x', 1, 4}, "\x1b[0;34;41m", "\x1b[0m\x1b[38;2;0;0;170;48;2;170;0;0m"},
    {{'x', 6, 3}, "\x1b[0;33;46m", "\x1b[0m\x1b[38;2;170;85;0;48;2;0;170;170m"},
    {{'x', 2, 5}, "\x1b[0;32;45m", "\x1b[0m\x1b[38;2;0;170;0;48;2;170;0;170m"},
    {{'x', 8, 9}, "\x1b[0;90;104m", "\x1b[0m\x1b[38;2;85;85;85;48;2;85;85;255m"},
    {{'x', 12, 14}, "\x1b[0;91;103m", "\x1b[0m\x1b[38;2;255;85;85;48;2;255;255;85m"},
    {{'x', 11, 13}, "\x1b[0;96;105m", "\x1b[0m\x1b[38;2;85;255;255;48;2;255;85;255m"},
    {{'x', 10, 15}, "\x1b[0;92;107m", "\x1b[0m\x1b[38;2;85;255;85;48;2;255;255;255m"},
    {{'x', 16, 7}, "\x1b[0;5;30;47m", "\x1b[0m\x1b[5;38;2;0;0;0;48;2;170;170;170m"},
    {{'x', 20, 0}, "\x1b[0;5;31;40m", "\x1b[0m\x1b[5;38;2;170;0;0;48;2;0;0;0m"},
    {{'x', 31, 1}, "\x1b[0;5;97;44m", "\x1b[0m\x1b[5;38;2;255;255;255;48;2;0;0;170m"},
    {{'x', 25, 12}, "\x1b[0;5;94;101m", "\x1b[0m\x1b[5;38;2;85;85;255;48;2;255;85;85m"},
};
// clang-format on

std::string ColorChange(std::optional<terminal::SgrState>& sgr, Cell cell, ColorMode mode) {
  std::string out;
  terminal::AppendColorChange(sgr, cell, mode, out);
  return out;
}

TEST(ColorChange, FromUnknownColoursResetsThenSetsForegroundBlinkAndBackground) {
  for (const ColorCase& test : COLOR_CASES) {
    SCOPED_TRACE("fg " + std::to_string(test.cell.fg) + " bg " + std::to_string(test.cell.bg));
    std::optional<terminal::SgrState> sgr;
    EXPECT_EQ(Escaped(ColorChange(sgr, test.cell, ColorMode::kIndexed16)), Escaped(test.indexed));
    sgr.reset();
    EXPECT_EQ(Escaped(ColorChange(sgr, test.cell, ColorMode::kTrueColor)), Escaped(test.truecolor));
  }
}

struct ChangeCase {
  const char* name;
  Cell from;
  Cell to;
  std::string_view indexed;
  std::string_view truecolor;
};

// From the colours of `from` (set from unknown) to those of `to`.
// clang-format off
constexpr ChangeCase CHANGE_CASES[] = {
    {"the same colours", {'a', 15, 1}, {'b', 15, 1}, "", ""},
    {"only the background", {'a', 15, 1}, {'b', 15, 4}, "\x1b[41m", "\x1b[48;2;170;0;0m"},
    {"only the foreground", {'a', 15, 1}, {'b', 14, 1}, "\x1b[93m", "\x1b[38;2;255;255;85m"},
    {"blink on", {'a', 15, 1}, {'b', 31, 1}, "\x1b[5m", "\x1b[5m"},
    {"blink off", {'a', 31, 1}, {'b', 15, 1}, "\x1b[25m", "\x1b[25m"},
    {"both colours", {'a', 15, 1}, {'b', 0, 6}, "\x1b[30;43m", "\x1b[38;2;0;0;0;48;2;170;85;0m"},
    {"the pointer over light grey on black", {'a', 7, 0}, {'b', 0, 7}, "\x1b[7m",
     "\x1b[38;2;0;0;0;48;2;170;170;170m"},
    {"swapped and blinking", {'a', 2, 5}, {'b', 21, 2}, "\x1b[5;7m",
     "\x1b[5;38;2;170;0;170;48;2;0;170;0m"},
    {"the pointer over a blank", {'a', 7, 0}, {' ', 0, 7}, "\x1b[7m", "\x1b[48;2;170;170;170m"},
    {"a blinking blank", {'a', 15, 1}, {0x00, 28, 4}, "\x1b[5;91;41m", "\x1b[48;2;170;0;0m"},
};
// clang-format on

TEST(ColorChange, FromKnownColoursSendsOnlyWhatChanges) {
  for (const ChangeCase& test : CHANGE_CASES) {
    SCOPED_TRACE(test.name);
    for (const ColorMode mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
      std::optional<terminal::SgrState> sgr;
      ColorChange(sgr, test.from, mode);
      EXPECT_EQ(Escaped(ColorChange(sgr, test.to, mode)),
                Escaped(mode == ColorMode::kIndexed16 ? test.indexed : test.truecolor));
    }
  }
}

// Every change the presenter can make, from every colour to every colour
// (and from there, reversed or not, to every colour once more), in every
// mode: the terminal then shows the colours asked for (the Linux console a
// bright background as its dark one), and no sequence holds a reset
// together with a 24-bit colour (the virtual terminal checks).
TEST(ColorChange, EveryChangeShowsTheColoursAndNeverResetsBeside24BitColour) {
  for (const ColorMode mode :
       {ColorMode::kIndexed16, ColorMode::kTrueColor, ColorMode::kLinuxConsole}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const int background_bits = mode == ColorMode::kLinuxConsole ? 7 : 15;
    VirtualTerminal vt(mode);
    for (int from = 0; from < 512 && !::testing::Test::HasFailure(); ++from) {
      const Cell from_cell{'f', static_cast<std::uint8_t>(from % 32),
                           static_cast<std::uint8_t>(from / 32)};
      for (int to = 0; to < 512; ++to) {
        const Cell to_cell{'t', static_cast<std::uint8_t>(to % 32),
                           static_cast<std::uint8_t>(to / 32)};
        const Cell back = {'b', static_cast<std::uint8_t>((to * 7 + from) % 32),
                           static_cast<std::uint8_t>((to + from * 3) % 16)};
        std::optional<terminal::SgrState> sgr;
        std::string bytes = "\x1b[1;1H" + ColorChange(sgr, from_cell, mode) + "f";
        bytes += ColorChange(sgr, to_cell, mode) + "t";
        bytes += ColorChange(sgr, back, mode) + "b";
        vt.Apply(bytes);
        const std::string shown =
            ColorText(vt.At(1).fg, vt.At(1).bg) + ColorText(vt.At(2).fg, vt.At(2).bg);
        const std::string wanted = ColorText(to_cell.fg, to_cell.bg & background_bits) +
                                   ColorText(back.fg, back.bg & background_bits);
        if (shown != wanted) {
          ADD_FAILURE() << "from " << from << " to " << to << ": " << Escaped(bytes);
          break;
        }
      }
    }
  }
}

}  // namespace
