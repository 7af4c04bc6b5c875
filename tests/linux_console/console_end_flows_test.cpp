// The program's ends, stops and odd builds on tty1 of the test machine:
// the build whose call routine raises CD,34 (no driver answers it), the
// ending signals in every state, a stop and fg, a resize and a console
// switch while it runs.  After each the console is the shell's again.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "terminal/small_window.h"
#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"

namespace linux_console {
namespace {

constexpr int kMediumRaw = 2;
constexpr int kUnicode = 3;
constexpr std::string_view kPrompt = "tty1$ ";
constexpr std::string_view kInt34Program = "mausmenu34";

// Also ends the CD,34 build when a test left it running.
class ConsoleEnds : public ProgramFlow {
 protected:
  void TearDown() override {
    ConsoleVm* vm = ConsoleVm::Get();
    if (vm != nullptr && vm->EndLeftoverProgram(kInt34Program)) {
      ADD_FAILURE() << "the test left " << kInt34Program << " running";
    }
    ProgramFlow::TearDown();
  }
};

bool RowIs(const ConsoleScreen& screen, int row, std::string_view text) {
  return screen.Rows() >= row && screen.Row(row) == text;
}

// The menu on the console's first rows (24 of them at least, the 25th is
// blank), every row further on blank.
bool MenuShown(const ConsoleScreen& screen) {
  if (screen.Rows() < e2e::kRows - 1) return false;
  std::istringstream menu(e2e::MenuScreenText());
  int row = 0;
  for (std::string line; std::getline(menu, line) && row < screen.Rows();) {
    if (!RowIs(screen, ++row, line)) return false;
  }
  for (++row; row <= screen.Rows(); ++row) {
    if (!screen.Row(row).empty()) return false;
  }
  return true;
}

// The shell's prompt right before the cursor, in grey on black.
bool PromptAtCursor(const ConsoleScreen& screen) {
  const int first = screen.CursorColumn() - static_cast<int>(kPrompt.size());
  if (screen.Rows() == 0 || first < 1) return false;
  for (std::size_t at = 0; at < kPrompt.size(); ++at) {
    const ConsoleCell& cell = screen.At(screen.CursorRow(), first + static_cast<int>(at));
    if (cell.glyph != kPrompt[at] || cell.attr != e2e::kGreyOnBlack) return false;
  }
  return true;
}

// Every cell's glyph and attribute the same (the cursor, hidden, aside).
bool SameCells(const ConsoleScreen& left, const ConsoleScreen& right) {
  if (left.Rows() != right.Rows() || left.Columns() != right.Columns()) return false;
  for (int row = 1; row <= left.Rows(); ++row) {
    for (int column = 1; column <= left.Columns(); ++column) {
      if (!(left.At(row, column) == right.At(row, column))) return false;
    }
  }
  return true;
}

// The cell's pixels in QEMU's picture of the VGA screen (PPM "P6", 8 bits
// a colour), `rows` x `columns` cells on it; none when it cannot be read.
std::vector<char> CellPixels(const std::string& picture_path, int rows, int columns, int row,
                             int column) {
  std::ifstream picture(picture_path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  picture >> magic >> width >> height >> depth;
  picture.get();  // the one blank before the pixels
  if (magic != "P6" || depth != 255 || width < columns || height < rows || width > 4096 ||
      height > 4096) {
    return {};
  }
  std::vector<char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  if (!picture.read(pixels.data(), static_cast<std::streamsize>(pixels.size()))) return {};
  const int cell_width = width / columns, cell_height = height / rows;
  std::vector<char> cell;
  for (int y = (row - 1) * cell_height; y < row * cell_height; ++y) {
    const auto line = pixels.begin() + (y * width + (column - 1) * cell_width) * 3;
    cell.insert(cell.end(), line, line + cell_width * 3);
  }
  return cell;
}

// The cursor shown at the prompt: the VGA cursor blinks, so of a few
// pictures over half a second some show its cell otherwise than others
// (a hidden cursor leaves the cell the same in all).
bool CursorShownAtPrompt(ConsoleVm& vm) {
  const ConsoleScreen screen = vm.Screen();
  if (!PromptAtCursor(screen)) return false;
  const std::string path = vm.OutputDir() + "/cursor.ppm";
  std::vector<std::vector<char>> cells;
  for (int picture = 0; picture < 8; ++picture) {
    if (!vm.ScreenDump(path)) return false;
    cells.push_back(CellPixels(path, screen.Rows(), screen.Columns(), screen.CursorRow(),
                               screen.CursorColumn()));
    if (cells.back().empty()) return false;
    if (cells.back() != cells.front()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  return false;
}

// A click held as a hand holds it: the menu takes the button held over
// an entry, then let go.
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
  vm.Key("x");
  return vm.WaitForScreen(MenuShown, "the menu");
}

// A clean prompt at the top: the screen cleared by the shell.
void ClearShellScreen(ConsoleVm& vm) {
  int status = -1;
  ASSERT_TRUE(vm.WaitForEnd(vm.Run("clear"), status));
}

// The program ends on a click on "Beenden": status 0, the console the
// shell's again.
void EndWithClick(ConsoleVm& vm, int id) {
  Click(vm, 8, 7);
  int status = -1;
  ASSERT_TRUE(vm.WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm.KeyboardMode(), kUnicode);
  EXPECT_EQ(vm.SettingsAfter(id), vm.SettingsBefore(id));
}

// The CD,34 build finds no mouse; its key wait ends on a modifier alone.
TEST_F(ConsoleEnds, NoDriverAtCd34AndTheWaitEndsOnAModifierAlone) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  for (const char* modifier : {"shift", "ctrl", "alt"}) {
    SCOPED_TRACE(modifier);
    ClearShellScreen(*vm);  // no message left from the run before
    const int id = vm->Run(kInt34Program);
    ASSERT_TRUE(vm->WaitForScreen(
        [](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kNoMouse); },
        "no mouse found"));
    EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
    vm->Key(modifier);
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(id, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vm->KeyboardMode(), kUnicode);
    EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
  }
}

// Shift held down before the wait began and let go: the wait goes on; the
// next key ends it.
TEST_F(ConsoleEnds, AKeyHeldBeforeTheWaitDoesNotEndIt) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  vm->KeyDown("shift");
  const int id = vm->Run(kInt34Program);
  ASSERT_TRUE(
      vm->WaitForScreen([](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kNoMouse); },
                        "no mouse found"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_FALSE(vm->Status(id).has_value()) << "ended while Shift was held";
  vm->KeyUp("shift");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(vm->Status(id).has_value()) << "ended when Shift was let go";
  vm->Key("ctrl");
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm->KeyboardMode(), kUnicode);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
}

// Stopped in its key wait and brought back by "fg" typed on the keyboard:
// the message shown again, the Enter key's release (in medium-raw mode
// again) no key going down, the wait going on until Shift.
TEST_F(ConsoleEnds, TheCd34WaitGoesOnAfterAStopAndATypedFg) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  const int id = vm->Run(kInt34Program);
  ASSERT_TRUE(
      vm->WaitForScreen([](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kNoMouse); },
                        "no mouse found"));
  ASSERT_TRUE(vm->Signal(vm->Pid(kInt34Program), "TSTP"));
  int stop_status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, stop_status));
  ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt while stopped"));
  vm->Type("fg\n");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return RowIs(screen, 1, e2e::kNoMouse) && screen.AllText().find('$') == std::string::npos;
      },
      "the message alone again"));
  EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(vm->Pid(kInt34Program), 0) << "the wait ended on the typed line";
  vm->Key("shift");
  ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt after the end"));
  EXPECT_EQ(vm->Pid(kInt34Program), 0);
  EXPECT_EQ(vm->KeyboardMode(), kUnicode);
  // At its prompt the shell edits the line in a mode of its own: the
  // settings as a command after it finds them.
  const int next = vm->Run("true");
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(next, status));
  EXPECT_EQ(vm->SettingsBefore(next), vm->SettingsBefore(id));
}

enum class State { kStart, kMenu, kTestScreen, kReturnBar };
constexpr const char* kStateNames[] = {"the start", "the menu", "the test screen",
                                       "the return bar"};

struct EndCase {
  State state;
  const char* signal_name;
  int number;
};

// Runs the program and brings it into `state`.
::testing::AssertionResult Reach(ConsoleVm& vm, State state) {
  if (state == State::kStart) {
    return vm.WaitForScreen(
        [](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kMouseFound); },
        "the mouse found");
  }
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

// SIGTERM in every state, SIGHUP and SIGINT in some: the status tells the
// signal, the keyboard and the tty are the shell's, and the shell's prompt
// comes in its grey on black (the colours reset).
TEST_F(ConsoleEnds, EndingSignalsRestoreTheConsoleInEveryState) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const EndCase cases[] = {
      {State::kStart, "TERM", 15},      {State::kMenu, "TERM", 15},
      {State::kTestScreen, "TERM", 15}, {State::kReturnBar, "TERM", 15},
      {State::kMenu, "HUP", 1},         {State::kReturnBar, "HUP", 1},
      {State::kStart, "INT", 2},        {State::kTestScreen, "INT", 2},
  };
  for (const EndCase& end : cases) {
    SCOPED_TRACE(std::string("SIG") + end.signal_name + " in " +
                 kStateNames[static_cast<int>(end.state)]);
    const int id = vm->Run("mausmenu");
    ASSERT_TRUE(Reach(*vm, end.state));
    const int pid = vm->Pid("mausmenu");
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(vm->Signal(pid, end.signal_name));
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(id, status));
    EXPECT_EQ(status, 128 + end.number);
    EXPECT_EQ(vm->KeyboardMode(), kUnicode);
    EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
    EXPECT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt in grey on black"));
    EXPECT_TRUE(CursorShownAtPrompt(*vm)) << "the cursor hidden at the prompt";
  }
}

// SIGTSTP stops it with the console the shell's; fg brings it back whole.
TEST_F(ConsoleEnds, StopAndFgRepaintTheMenuWithTheMouseWorking) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  const ConsoleScreen menu = vm->Screen();
  const int pid = vm->Pid("mausmenu");
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(vm->Signal(pid, "TSTP"));
  int stop_status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, stop_status));  // the shell's wait ends on the stop
  EXPECT_EQ(stop_status, 128 + 20);
  ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt while stopped"));
  EXPECT_TRUE(CursorShownAtPrompt(*vm)) << "the cursor hidden at the prompt while stopped";
  EXPECT_EQ(vm->KeyboardMode(), kUnicode);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
  const int fg = vm->Run("fg");
  ASSERT_TRUE(
      vm->WaitForScreen([&menu](const ConsoleScreen& screen) { return SameCells(screen, menu); },
                        "the menu repainted as before the stop"));
  EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
  Click(*vm, 8, 7);
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(fg, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm->KeyboardMode(), kUnicode);
  EXPECT_EQ(vm->SettingsAfter(fg), vm->SettingsBefore(id));
}

// Stopped and continued in the other states: the screen as it was.
TEST_F(ConsoleEnds, StopAndFgRepaintEveryStateAsItWas) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  for (const State state : {State::kStart, State::kTestScreen, State::kReturnBar}) {
    SCOPED_TRACE(kStateNames[static_cast<int>(state)]);
    const int id = vm->Run("mausmenu");
    ASSERT_TRUE(Reach(*vm, state));
    const ConsoleScreen before = vm->Screen();
    const int pid = vm->Pid("mausmenu");
    ASSERT_TRUE(vm->Signal(pid, "TSTP"));
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(id, status));
    ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt while stopped"));
    const int fg = vm->Run("fg");
    EXPECT_TRUE(vm->WaitForScreen(
        [&before](const ConsoleScreen& screen) { return SameCells(screen, before); },
        "the screen as before the stop"));
    EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
    ASSERT_TRUE(vm->Signal(pid, "TERM"));
    ASSERT_TRUE(vm->WaitForEnd(fg, status));
    EXPECT_EQ(status, 128 + 15);
    EXPECT_EQ(vm->KeyboardMode(), kUnicode);
    EXPECT_EQ(vm->SettingsAfter(fg), vm->SettingsBefore(id));
  }
}

// The mouse clicked at the shell while the program is stopped: the click
// is not the program's when fg brings it back.
TEST_F(ConsoleEnds, AClickWhileStoppedIsNotTakenAfterFg) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  ASSERT_TRUE(vm->Signal(vm->Pid("mausmenu"), "TSTP"));
  int stop_status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, stop_status));
  ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt while stopped"));
  Click(*vm, 8, 7);  // where "Beenden" was
  const int fg = vm->Run("fg");
  ASSERT_TRUE(vm->WaitForScreen(MenuShown, "the menu after fg"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(vm->Status(fg).has_value()) << "the click at the shell ended the program";
  EndWithClick(*vm, fg);
}

// In medium-raw mode Ctrl+Z is a key like any other: it stops nothing, the
// menu stays and takes clicks.
TEST_F(ConsoleEnds, CtrlZTypedDoesNotStopIt) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  const ConsoleScreen menu = vm->Screen();
  vm->Keys({"ctrl", "z"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(vm->Status(id).has_value()) << "the shell's wait ended";
  EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
  EXPECT_TRUE(SameCells(vm->Screen(), menu)) << vm->Screen().Dump();
  EndWithClick(*vm, id);
}

// A resize repaints whole: one row fewer (the console scrolls its text up
// a row), the notice when smaller than 80x24, the menu at 80x25 again.  The
// VGA text console takes no size larger than the one it booted with.
TEST_F(ConsoleEnds, AResizeRepaintsTheMenuOrTheNotice) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  // 80x25 again however the test ends.
  struct SizeRestored {
    ConsoleVm& vm;
    ~SizeRestored() { vm.Resize(e2e::kRows, e2e::kColumns); }
  } size_restored{*vm};
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  ASSERT_TRUE(vm->Resize(e2e::kRows - 1, e2e::kColumns));
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return screen.Rows() == e2e::kRows - 1 && MenuShown(screen);
      },
      "the menu whole at 80x24"));
  ASSERT_TRUE(vm->Resize(20, 60));
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return screen.Columns() == 60 &&
               RowIs(screen, 1, std::string(terminal::kSmallWindowNotice.substr(0, 60))) &&
               screen.AllText().find_first_not_of(" \n", 60) == std::string::npos;
      },
      "the small-window notice at 60x20"));
  ASSERT_TRUE(vm->Resize(e2e::kRows, e2e::kColumns));
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.Rows() == e2e::kRows && MenuShown(screen); },
      "the menu whole at 80x25 again"));
  EndWithClick(*vm, id);
}

// Ctrl+Alt+F2 shows tty2, Ctrl+Alt+F1 tty1 again with the menu whole.
TEST_F(ConsoleEnds, ConsoleSwitchAndBackKeepsTheMenuAndTheMouse) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  const ConsoleScreen menu = vm->Screen();
  vm->Keys({"ctrl", "alt", "f2"});
  const auto shown = [vm](int console) {
    for (int tries = 0; tries < 100 && vm->ActiveConsole() != console; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return vm->ActiveConsole() == console;
  };
  EXPECT_TRUE(shown(2));
  vm->Keys({"ctrl", "alt", "f1"});
  EXPECT_TRUE(shown(1));
  EXPECT_TRUE(
      vm->WaitForScreen([&menu](const ConsoleScreen& screen) { return SameCells(screen, menu); },
                        "the menu whole on tty1 again"));
  EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
  EndWithClick(*vm, id);
}

}  // namespace
}  // namespace linux_console
