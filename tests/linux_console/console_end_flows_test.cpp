// The program's ends, stops and odd builds on tty1 of the test machine:
// the build whose call routine raises CD,34 (no driver answers it), the
// ending signals in every state, a stop and fg, a resize and a console
// switch while it runs.  After each the console is the shell's again.
#include <chrono>
#include <thread>

#include "terminal/small_window.h"
#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"
#include "tests/linux_console/end_flow_steps.h"

namespace linux_console {
namespace {

// The CD,34 build finds no mouse; its key wait ends on a modifier alone,
// which leaves the shell nothing.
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
    // The modifier leaves nothing for the shell: no byte after its prompt.
    ASSERT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(PromptAtCursor(vm->Screen())) << vm->Screen().Dump();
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

struct EndCase {
  State state;
  const char* signal_name;
  int number;
};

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
    // The pointer: at the centre in the menu, where the click on "Maus
    // testen" left it after.
    const auto [row, column] = end.state == State::kMenu ? std::pair{13, 41} : std::pair{6, 8};
    if (end.state != State::kStart) {
      ASSERT_TRUE(PointerColours(vm->Screen().At(row, column).attr));
    }
    const int pid = vm->Pid("mausmenu");
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(vm->Signal(pid, end.signal_name));
    int status = -1;
    ASSERT_TRUE(vm->WaitForEnd(id, status));
    EXPECT_EQ(status, 128 + end.number);
    EXPECT_FALSE(PointerColours(vm->Screen().At(row, column).attr))
        << "the pointer's cell left inverted";
    EXPECT_EQ(vm->KeyboardMode(), kUnicode);
    EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
    EXPECT_TRUE(vm->WaitForScreen(PromptAtCursor, "the prompt in grey on black"));
    EXPECT_TRUE(CursorShownAtPrompt(*vm)) << "the cursor hidden at the prompt";
  }
}

// An ending signal while the small-window notice stands erases it: the
// shell writes from the start of the first row.
TEST_F(ConsoleEnds, AnEndingSignalErasesTheNotice) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  struct SizeRestored {
    ConsoleVm& vm;
    ~SizeRestored() { vm.Resize(e2e::kRows, e2e::kColumns); }
  } size_restored{*vm};
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(ReachMenu(*vm));
  ASSERT_TRUE(vm->Resize(20, 60));
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) { return screen.Row(1).starts_with("Bitte"); },
      "the notice"));
  ASSERT_TRUE(vm->Signal(vm->Pid("mausmenu"), "TERM"));
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 128 + 15);
  // The shell's report of the end ("Terminated") from the first row's start.
  EXPECT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& screen) {
        return PromptAtCursor(screen) && RowIs(screen, 1, "Terminated") &&
               screen.AllText().find("Bitte") == std::string::npos;
      },
      "the notice erased, the shell from the first row on"));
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
  EXPECT_FALSE(PointerColours(vm->Screen().At(13, 41).attr)) << "the pointer's cell left inverted";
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
