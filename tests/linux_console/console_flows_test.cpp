// The test machine itself, and the program on tty1 where it meets the
// machine: without gpm, and its screens compared cell for cell (read from
// /dev/vcsa1) with the same flow in tmux.
#include <chrono>
#include <iostream>
#include <thread>
#include <tuple>

#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"
#include "tests/linux_console/screen_comparison.h"

namespace linux_console {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kPrompt = "tty1$ ";
constexpr int kTerminatedBySigterm = 128 + 15;

// The console's text as e2e::ScreenText would give it for 25 rows.
std::string ConsoleText(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> lines(e2e::kRows);
  for (const auto& [row, text] : rows) lines[static_cast<std::size_t>(row - 1)] = text;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

bool HasRow(const ConsoleScreen& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.Row(row) == text) return true;
  }
  return false;
}

// The cells whose attribute is not the shell's light grey on black.
std::vector<std::pair<int, int>> MarkedCells(const ConsoleScreen& screen) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      if (screen.At(row, column).attr != 0x07) cells.emplace_back(row, column);
    }
  }
  return cells;
}

// A clean prompt at the top: the screen cleared by the shell.
void ClearShellScreen(ConsoleVm& vm) {
  int status = -1;
  ASSERT_TRUE(vm.WaitForEnd(vm.Run("clear"), status));
}

TEST(Harness, TypedKeysReachTheShell) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  vm->Type("echo typed-keys_$HOME\n");
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return HasRow(screen, "typed-keys_/root"); },
      "the shell's echo of the typed line"));
}

TEST(Harness, MouseMoveToReachesTheExactCellAsGpmDrawsIt) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  for (const auto& [column, row] : {std::pair{30, 10}, {1, 1}, {80, 25}, {41, 13}}) {
    vm->MouseMoveTo(column, row);
    EXPECT_TRUE(vm->WaitForScreen(
        [row, column](const ConsoleScreen& screen) {
          return MarkedCells(screen) == std::vector<std::pair<int, int>>{{row, column}};
        },
        "gpm's pointer at row " + std::to_string(row) + " column " + std::to_string(column)));
  }
}

TEST(Harness, MouseMoveByMovesByWholeCellsFromWhereGpmHasIt) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  vm->MouseMoveTo(41, 13);
  for (const auto& [columns, rows, column, row] :
       {std::tuple{1, 0, 42, 13}, {-12, 6, 30, 19}, {12, -6, 42, 13}}) {
    vm->MouseMoveBy(columns, rows);
    EXPECT_TRUE(vm->WaitForScreen(
        [row, column](const ConsoleScreen& screen) {
          return MarkedCells(screen) == std::vector<std::pair<int, int>>{{row, column}};
        },
        "gpm's pointer at row " + std::to_string(row) + " column " + std::to_string(column)));
  }
}

// Polls `value` every 50 ms until it is `expected`, for at most 5 s.
::testing::AssertionResult WaitForValue(const std::function<int()>& value, int expected,
                                        std::string_view what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int last = value();
  while (last != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(50));
    last = value();
  }
  if (last == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " is " << last << ", not " << expected;
}

TEST(Harness, CtrlAltFunctionKeysSwitchConsoles) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ASSERT_EQ(vm->ActiveConsole(), 1);
  vm->Keys({"ctrl", "alt", "f2"});
  EXPECT_TRUE(WaitForValue([vm] { return vm->ActiveConsole(); }, 2, "the console shown"));
  vm->Keys({"ctrl", "alt", "f1"});
  EXPECT_TRUE(WaitForValue([vm] { return vm->ActiveConsole(); }, 1, "the console shown"));
}

TEST(Harness, ReadsAndSetsTheKeyboardModeAndReadsProcessFigures) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int mode = vm->KeyboardMode();
  EXPECT_TRUE(mode == 1 || mode == 3) << "xlate or unicode at the shell, not " << mode;
  EXPECT_EQ(vm->SetKeyboardMode(2), 2);
  EXPECT_EQ(vm->SetKeyboardMode(mode), mode);

  const int gpm = vm->Pid("gpm");
  ASSERT_NE(gpm, 0);
  const auto figures = vm->Figures(gpm);
  ASSERT_TRUE(figures.has_value());
  EXPECT_GE(figures->voluntary_switches, 1) << "gpm has slept at least once";
  EXPECT_FALSE(vm->Figures(999999).has_value());
  EXPECT_TRUE(vm->WriteCalls(gpm).has_value());
  EXPECT_FALSE(vm->WriteCalls(999999).has_value());
}

TEST(Harness, TheShellStopsAJobAndBringsItBackWithFg) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  constexpr int kStopped = 128 + 20;  // SIGTSTP
  const int id = vm->Run("sleep 60");
  int pid = 0;
  ASSERT_TRUE(WaitForValue([&] { return (pid = vm->Pid("sleep")) != 0; }, 1, "sleep runs"));
  ASSERT_TRUE(vm->Signal(pid, "TSTP"));
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status)) << "a stopped job gives the prompt back";
  EXPECT_EQ(status, kStopped);

  const int resumed = vm->Run("fg");
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(vm->Status(resumed).has_value()) << "fg waits for the job again";
  ASSERT_TRUE(vm->Signal(pid, "TERM"));
  ASSERT_TRUE(vm->WaitForEnd(resumed, status));
  EXPECT_EQ(status, kTerminatedBySigterm);
}

// gpm stopped for the test and started again after it, as init starts it.
class WithoutGpm : public ProgramFlow {
 protected:
  void SetUp() override {
    ConsoleVm* vm = ConsoleVm::Get();
    if (vm == nullptr) return;
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(
        vm->Run("kill $(pidof gpm); while pidof gpm; do usleep 50000; done; rm -f /dev/gpmctl"),
        status));
  }
  void TearDown() override {
    ProgramFlow::TearDown();
    ConsoleVm* vm = ConsoleVm::Get();
    if (vm == nullptr) return;
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(vm->Run("gpm -m /dev/input/mice -t imps2 -a 1; "
                                       "while [ ! -S /dev/gpmctl ]; do usleep 50000; done"),
                               status));
    EXPECT_EQ(status, 0) << "gpm started again";
  }
};

// gpm not running: no mouse, as on a terminal without reports; the key that
// ends the wait is left for the shell as the console would have sent it.
TEST_F(WithoutGpm, SaysNoMouseAKeyEndsItAndTheShellGetsTheKey) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  const int mode_before = vm->KeyboardMode();
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(
      vm->WaitForScreen([](const ConsoleScreen& screen) { return screen.Row(1) == e2e::kNoMouse; },
                        "\"Maus nicht gefunden\" on row 1"));
  const ConsoleScreen first = vm->Screen();
  EXPECT_EQ(first.AllText(), ConsoleText({{1, e2e::kNoMouse}})) << first.Dump();
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(vm->Status(id).has_value()) << "the program waits for a key";

  vm->Key("q");
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
  EXPECT_EQ(vm->KeyboardMode(), mode_before);
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.Row(2) == std::string(kPrompt) + "q"; },
      "the prompt on row 2 with the key the program left for the shell"));
  vm->Key("backspace");
}

using SameAsTmux = ProgramFlow;

// The start screen and the menu, glyph and attribute, as the terminal back
// end draws them in tmux; the pointer where the program draws it, and no
// pointer of gpm's.
TEST_F(SameAsTmux, TheStartScreenAndTheMenu) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  e2e::TmuxProgram tmux({.term = "xterm"});
  const int id = vm->Run("mausmenu");
  const auto start_screen = [](const std::string& text) { return text == e2e::StartScreenText(); };
  ExpectSameAsTmux(*vm, tmux, start_screen, "the start screen");

  vm->Key("x");
  tmux.SendKeys({"x"});
  const auto menu = [](const std::string& text) { return text == e2e::MenuScreenText(); };
  ExpectSameAsTmux(*vm, tmux, menu, "the menu with the pointer at the centre");
  vm->ScreenDump(vm->OutputDir() + "/menu-console.ppm");

  const int pid = vm->Pid("mausmenu");
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(vm->Signal(pid, "TERM"));
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, kTerminatedBySigterm);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
}

}  // namespace
}  // namespace linux_console
