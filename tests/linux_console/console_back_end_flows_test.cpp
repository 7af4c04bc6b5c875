// The program on tty1 of the test machine with the Linux console back end:
// the mouse through gpm, the keyboard in medium-raw mode, the console
// restored.
#include <chrono>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"
#include "tests/linux_console/end_flow_steps.h"

namespace linux_console {
namespace {

using ConsoleBackEnd = ProgramFlow;

// Start, a key at the start message (which takes keys with a text, so
// Shift alone does not end it), a click on "Maus testen", the
// test screen with the pointer's place, a key that ends it, the
// return bar and a key at it, a click on "Beenden": the keyboard mode and
// the tty settings as they were.
TEST_F(ConsoleBackEnd, StartTestScreenAndEndWithTheMouseThroughGpm) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int mode_before = vm->KeyboardMode();
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return RowIs(screen, 1, e2e::kMouseFound); },
      "the mouse found"));
  EXPECT_EQ(vm->KeyboardMode(), kMediumRaw);
  vm->Key("x");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.AllText() == e2e::MenuScreenText(); },
      "the menu after a key"));
  Click(*vm, 8, 6);  // "Maus testen"
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return RowIs(screen, 5, e2e::kTestHeading); },
      "the mouse test screen"));
  vm->Key("a");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return RowIs(screen, 24, e2e::ReturnBarRow()); },
      "the return bar after the test screen"));
  vm->Key("b");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.AllText() == e2e::MenuScreenText(); },
      "the menu again"));
  Click(*vm, 8, 7);  // "Beenden"
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vm->KeyboardMode(), mode_before);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
}

// SIGTERM in the menu: the keyboard mode comes back, the menu stays as the
// last picture with no inverted pointer cell, and the shell writes below it.
TEST_F(ConsoleBackEnd, SigtermRestoresTheKeyboardModeAndLeavesThePictureClean) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  int status = -1;
  const int mode_before = vm->KeyboardMode();
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  const int pid = vm->Pid("mausmenu");
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(vm->Signal(pid, "TERM"));
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 128 + 15);
  EXPECT_EQ(vm->KeyboardMode(), mode_before);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
  ASSERT_TRUE(
      vm->WaitForScreen([](const ConsoleScreen& screen) { return RowIs(screen, 25, "tty1$"); },
                        "the prompt on the bottom row"));
  // The shell's "Terminated" has scrolled the picture up a row.
  const ConsoleScreen after = vm->Screen();
  EXPECT_EQ(after.Row(2), "    [ Aufraeumen    ]") << after.Dump();
  for (int row = 1; row <= after.Rows(); ++row) {
    for (int column = 1; column <= after.Columns(); ++column) {
      EXPECT_NE(after.At(row, column).attr, e2e::kPointerOnBlack)
          << "an inverted cell at row " << row << " column " << column << "\n"
          << after.Dump();
    }
  }
}

// Keys typed while the program starts, before its keyboard mode changes
// (which would empty them out of the tty), reach the shell after the end,
// as typed: here while the shell runs "sleep" in front of the program.
TEST_F(ConsoleBackEnd, KeysTypedWhileItStartsReachTheShellAfterTheEnd) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  int status = -1;
  const int id = vm->Run("sleep 1; mausmenu");
  vm->Type("ls");
  ASSERT_TRUE(ReachMenu(*vm));
  Click(*vm, 8, 7);  // "Beenden"
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        for (int row = 1; row <= screen.Rows(); ++row) {
          if (screen.Row(row) == "tty1$ ls") return true;
        }
        return false;
      },
      "the prompt with the keys typed while the program started"));
  vm->Keys({"backspace"});
  vm->Keys({"backspace"});
}

// The left button pressed on a blank row and held while the pointer moves
// onto an entry chooses it, as on a PC: gpm's drag events carry the held
// button.
TEST_F(ConsoleBackEnd, AButtonHeldWhileMovingOntoAnEntryChoosesIt) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  vm->MouseMoveTo(8, 10);  // below the entries
  vm->Button("left", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(vm->Screen().AllText(), e2e::MenuScreenText()) << "nothing chosen on a blank row";
  vm->MouseMoveBy(0, -6);  // "Schlafen", row 4
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return RowIs(screen, 1, " Du hast Schlafen gew\xC3\xA4hlt") &&
               RowIs(screen, 24, e2e::ReturnBarRow());
      },
      "the answer to \"Schlafen\" and the bar"));
  vm->Button("left", false);
  vm->Key("esc");
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
}

// A crash (the program built to raise SIGSEGV at a right click) ends it as
// a signal does: the keyboard mode, the settings and a clean picture back.
TEST_F(ConsoleBackEnd, ACrashRestoresTheConsole) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  ClearShellScreen(*vm);
  const int mode_before = vm->KeyboardMode();
  const int id = vm->Run("MAUSMENU_TEST_CRASH=segv mausmenu_crashable");
  ASSERT_TRUE(ReachMenu(*vm));
  // Held, so that a look of the program finds it down.
  vm->Button("right", true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  vm->Button("right", false);
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 128 + 11);
  EXPECT_EQ(vm->KeyboardMode(), mode_before);
  EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
  const ConsoleScreen after = vm->Screen();
  for (int row = 1; row <= after.Rows(); ++row) {
    for (int column = 1; column <= after.Columns(); ++column) {
      EXPECT_FALSE(PointerColours(after.At(row, column).attr))
          << "an inverted cell at row " << row << " column " << column << "\n"
          << after.Dump();
    }
  }
}

}  // namespace
}  // namespace linux_console
