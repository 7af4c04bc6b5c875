// Cell-for-cell comparison of console screens with tmux's and with each
// other.
#include "tests/linux_console/screen_comparison.h"

#include <cstdio>

#include "terminal/glyphs.h"

namespace linux_console {
namespace {

// Background in the high four bits, foreground in the low: white (15) on blue (1) gives 0x1F, and
// the two defaults give 0x07.
int TmuxAttr(const e2e::Cell& cell) {
  const int fg = cell.fg == e2e::kDefaultColour ? 7 : cell.fg;
  const int bg = cell.bg == e2e::kDefaultColour ? 0 : cell.bg;
  // Tested after the defaults are replaced, so only other negative colours, which have no PC
  // attribute, end as -1.
  if (fg < 0 || bg < 0) return -1;
  return bg * 16 + fg;
}

std::string Difference(int row, int column, std::string_view first_name, std::string_view first,
                       int first_attr, std::string_view second_name, std::string_view second,
                       int second_attr) {
  char line[160];
  // string_view data need not end in NUL, so each text goes in with its length. The buffer holds
  // 159 characters; the short names and single glyphs passed here stay well below that.
  std::snprintf(line, sizeof(line), "row %d column %d: %.*s '%.*s' %02X, %.*s '%.*s' %02X\n", row,
                column, static_cast<int>(first_name.size()), first_name.data(),
                static_cast<int>(first.size()), first.data(), first_attr,
                static_cast<int>(second_name.size()), second_name.data(),
                static_cast<int>(second.size()), second.data(), second_attr);
  return line;
}

// A blank shows only its background, so the mask drops the foreground: blanks of 07 and 0F are the
// same, blanks of 07 and 17 are not. For other glyphs the whole attribute counts.
bool SameCell(std::string_view glyph, int attr, std::string_view other_glyph, int other_attr) {
  if (glyph != other_glyph) return false;
  const int mask = glyph == " " ? 0xF0 : 0xFF;
  return (attr & mask) == (other_attr & mask);
}

}  // namespace

std::string ScreenDifferences(const ConsoleScreen& console, const e2e::Screen& tmux) {
  // The loops below run over the fixed size on both screens, so a console of another size is
  // reported in one line instead of cell by cell.
  if (console.Rows() != e2e::kRows || console.Columns() != e2e::kColumns) {
    return "the console is " + std::to_string(console.Columns()) + "x" +
           std::to_string(console.Rows()) + ", not 80x25\n";
  }
  std::string differences;
  for (int row = 1; row <= e2e::kRows; ++row) {
    for (int column = 1; column <= e2e::kColumns; ++column) {
      const ConsoleCell& cell = console.At(row, column);
      // Turned into UTF-8 text, the form in which tmux's cell holds its glyph.
      const std::string_view glyph = terminal::GlyphUtf8(cell.glyph);
      const e2e::Cell& other = tmux.At(row, column);
      if (!SameCell(glyph, cell.attr, other.glyph, TmuxAttr(other))) {
        differences += Difference(row, column, "console", glyph, cell.attr, "tmux", other.glyph,
                                  TmuxAttr(other));
      }
    }
  }
  return differences;
}

// Runs over the size of `before`, so `after` must be at least as large. Cells compare with ==,
// without the exception that SameCell makes for a blank's foreground.
std::string ScreenDifferences(const ConsoleScreen& before, const ConsoleScreen& after) {
  std::string differences;
  for (int row = 1; row <= before.Rows(); ++row) {
    for (int column = 1; column <= before.Columns(); ++column) {
      const ConsoleCell& first = before.At(row, column);
      const ConsoleCell& second = after.At(row, column);
      if (first == second) continue;
      differences += Difference(row, column, "before", terminal::GlyphUtf8(first.glyph), first.attr,
                                "after", terminal::GlyphUtf8(second.glyph), second.attr);
    }
  }
  return differences;
}

void ExpectSameAsTmux(ConsoleVm& vm, e2e::TmuxProgram& tmux,
                      const std::function<bool(const std::string&)>& holds, std::string_view what) {
  // Wraps the one text test in a test for each screen type and passes on to the overload below.
  // Capturing by reference is enough, as the lambdas are used only during this call.
  ExpectSameAsTmux(
      vm, tmux, [&](const ConsoleScreen& screen) { return holds(screen.AllText()); },
      [&](const e2e::Screen& screen) { return holds(screen.AllText()); }, what);
}

void ExpectSameAsTmux(ConsoleVm& vm, e2e::TmuxProgram& tmux,
                      const std::function<bool(const ConsoleScreen&)>& console_holds,
                      const std::function<bool(const e2e::Screen&)>& tmux_holds,
                      std::string_view what) {
  // Both waits must succeed before anything is compared; a failed one returns from here, so a
  // screen still being drawn is not reported as a list of differing cells.
  ASSERT_TRUE(tmux.WaitUntil(tmux_holds, what));
  ASSERT_TRUE(vm.WaitForScreen(console_holds, what));
  // Kept in a local, so the comparison and the dump in the message show the same console state.
  const ConsoleScreen console = vm.Screen();
  // Comparing with "" makes a failure print the differing cells themselves; the dumps are streamed
  // only when it fails.
  EXPECT_EQ(ScreenDifferences(console, tmux.Capture()), "") << what << ": the console's screen:\n"
                                                            << console.Dump() << "tmux's:\n"
                                                            << tmux.Capture().Dump();
}

}  // namespace linux_console
