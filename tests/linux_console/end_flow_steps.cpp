/*
 * Tells what the console shows by predicates over a ConsoleScreen, and drives the program on it by
 * keys and clicks. ReachMenu and Reach hand such predicates to WaitForScreen, so a key or click
 * goes in only once the screen it is meant for stands. Reach builds on ReachMenu and Click and
 * passes through the states in one fixed order, so it has to begin at the program's start. Rows
 * and columns count from 1 throughout.
 */
#include "tests/linux_console/end_flow_steps.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/program_steps.h"

namespace linux_console {

// The row count is tested first, so Row is not asked for a row the screen lacks.
bool RowIs(const ConsoleScreen& screen, int row, std::string_view text) {
  return screen.Rows() >= row && screen.Row(row) == text;
}

bool MenuShown(const ConsoleScreen& screen) {
  if (screen.Rows() < e2e::kRows - 1) return false;
  std::istringstream menu(e2e::MenuScreenText());
  int row = 0;
  // Stops at the screen's last row: on 24 rows a 25th line of the menu text is not compared.
  for (std::string line; std::getline(menu, line) && row < screen.Rows();) {
    if (!RowIs(screen, ++row, line)) return false;
  }
  // `row` is the last row compared, so this begins right below it: after 25 menu lines on 30 rows,
  // rows 26 to 30 must be empty.
  for (++row; row <= screen.Rows(); ++row) {
    if (!screen.Row(row).empty()) return false;
  }
  return true;
}

bool PromptAtCursor(const ConsoleScreen& screen) {
  // The column where the prompt would begin. It is 6 characters long, so a cursor in column 7
  // gives 1, while column 6 gives 0 and is turned down below.
  const int first = screen.CursorColumn() - static_cast<int>(kPrompt.size());
  if (screen.Rows() == 0 || first < 1) return false;
  for (std::size_t at = 0; at < kPrompt.size(); ++at) {
    const ConsoleCell& cell = screen.At(screen.CursorRow(), first + static_cast<int>(at));
    if (cell.glyph != kPrompt[at] || cell.attr != e2e::kGreyOnBlack) return false;
  }
  return true;
}

bool PointerColours(int attr) {
  return attr == e2e::kPointerOnBlack || attr == e2e::kPointerOnBlue;
}

bool SameCells(const ConsoleScreen& left, const ConsoleScreen& right) {
  // The loops index both screens by the left one's size, so the sizes must agree first.
  if (left.Rows() != right.Rows() || left.Columns() != right.Columns()) return false;
  for (int row = 1; row <= left.Rows(); ++row) {
    for (int column = 1; column <= left.Columns(); ++column) {
      if (!(left.At(row, column) == right.At(row, column))) return false;
    }
  }
  return true;
}

std::vector<char> CellPixels(const std::string& picture_path, int rows, int columns, int row,
                             int column) {
  std::ifstream picture(picture_path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  picture >> magic >> width >> height >> depth;
  // Skip one byte and no more: a first pixel byte of 0x20 or 0x0A would pass for white space too.
  picture.get();  // the one blank before the pixels
  // At least one pixel per cell keeps the cell size below from being 0, and the upper bound keeps
  // the buffer to 4096 * 4096 * 3 bytes. A header that does not parse leaves a 0 and ends here
  // too.
  if (magic != "P6" || depth != 255 || width < columns || height < rows || width > 4096 ||
      height > 4096) {
    return {};
  }
  std::vector<char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  if (!picture.read(pixels.data(), static_cast<std::streamsize>(pixels.size()))) return {};
  // Whole pixels per cell: 720x400 with 80x25 cells gives 9x16. Pixels left over at the right and
  // bottom belong to no cell.
  const int cell_width = width / columns, cell_height = height / rows;
  std::vector<char> cell;
  for (int y = (row - 1) * cell_height; y < row * cell_height; ++y) {
    // Three bytes a pixel: for row 2, column 3 of that 720x400 picture the first line is y = 16
    // and starts at byte (16 * 720 + 2 * 9) * 3 = 34614.
    const auto line = pixels.begin() + (y * width + (column - 1) * cell_width) * 3;
    cell.insert(cell.end(), line, line + cell_width * 3);
  }
  return cell;
}

bool CursorShownAtPrompt(ConsoleVm& vm) {
  const ConsoleScreen screen = vm.Screen();
  if (!PromptAtCursor(screen)) return false;
  const std::string path = vm.OutputDir() + "/cursor.ppm";
  std::vector<std::vector<char>> cells;
  // The first and the eighth picture lie at least 7 * 70 = 490 ms apart; the first cell that
  // differs ends the loop early.
  for (int picture = 0; picture < 8; ++picture) {
    if (!vm.ScreenDump(path)) return false;
    cells.push_back(CellPixels(path, screen.Rows(), screen.Columns(), screen.CursorRow(),
                               screen.CursorColumn()));
    // Must come before the comparison: the empty result of an unreadable picture would differ from
    // a readable first cell and pass for a blink.
    if (cells.back().empty()) return false;
    if (cells.back() != cells.front()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  return false;
}

void Click(ConsoleVm& vm, int column, int row) {
  vm.MouseMoveTo(column, row);
  vm.Button("left", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  vm.Button("left", false);
}

::testing::AssertionResult ReachMenu(ConsoleVm& vm) {
  if (auto start = vm.WaitForScreen(
          [](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kMouseFound); },
          "the mouse found");
      !start) {
    return start;
  }
  // Sent only after the wait above, whose own failure is returned so that the message names the
  // screen that did not come.
  vm.Key("x");
  return vm.WaitForScreen(MenuShown, "the menu");
}

void ClearShellScreen(ConsoleVm& vm) {
  int status = -1;
  ASSERT_TRUE(vm.WaitForEnd(vm.Run("clear"), status));
}

// The menu must be on the screen, since the click is only a position. A failed ASSERT_TRUE returns
// from this function alone, so the caller runs on unless it checks for the failure.
void EndWithClick(ConsoleVm& vm, int id) {
  Click(vm, 8, 7);
  int status = -1;
  ASSERT_TRUE(vm.WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm.KeyboardMode(), kUnicode);
  EXPECT_EQ(vm.SettingsAfter(id), vm.SettingsBefore(id));
}

::testing::AssertionResult Reach(ConsoleVm& vm, State state) {
  if (state == State::kStart) {
    return vm.WaitForScreen(
        [](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kMouseFound); },
        "the mouse found");
  }
  // One return serves both cases: a failed result says why the menu did not come, a good one that
  // the wanted state is reached.
  if (auto menu = ReachMenu(vm); !menu || state == State::kMenu) return menu;
  Click(vm, 8, 6);  // "Maus testen"
  if (auto test = vm.WaitForScreen(
          [](const ConsoleScreen& screen) { return RowIs(screen, 5, e2e::kTestHeading); },
          "the mouse test screen");
      !test || state == State::kTestScreen) {
    return test;
  }
  vm.Key("a");
  return vm.WaitForScreen(
      [](const ConsoleScreen& screen) { return RowIs(screen, 24, e2e::ReturnBarRow()); },
      "the return bar");
}

}  // namespace linux_console
