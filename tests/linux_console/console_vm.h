// The test machine as the tests drive it: keys and the mouse through QMP,
// the shell on tty1, the screen and the process figures through the guest
// agent on the virtio console (its protocol: guest/agent.sh).
//
// run.sh boots the machine once and names its sockets in the environment
// (MAUSMENU_VM_QMP, MAUSMENU_VM_AGENT, MAUSMENU_VM_OUTPUT, the directory for
// pictures); the test program's global environment attaches to it before
// the first test and powers it off after the last.  Every test starts at
// tty1's shell prompt and leaves it there.
//
// A flow, as a test writes it:
//   LINUX_CONSOLE_VM_OR_SKIP(vm);
//   const int id = vm->Run("mausmenu");        // typed at the prompt
//   ASSERT_TRUE(vm->WaitForScreen([](const ConsoleScreen& s) { ... }, "the start"));
//   vm->Key("shift");                          // keys through the PS/2 keyboard
//   vm->MouseMoveTo(8, 6);                     // the mouse through gpm
//   vm->Button("left", true);
//   vm->Button("left", false);
//   int status = -1;
//   ASSERT_TRUE(vm->WaitForEnd(id, status));
//   EXPECT_EQ(vm->SettingsAfter(id), vm->SettingsBefore(id));
// Run types only the line ". /run/cmd/ID" into tty1 (TIOCSTI), so call it
// only while the shell waits at its prompt; keys for the program go through
// QMP and reach it as keys pressed on the console's keyboard.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/linux_console/console_screen.h"
#include "tests/linux_console/line_socket.h"
#include "tests/linux_console/qmp_client.h"

namespace linux_console {

inline constexpr std::chrono::seconds kScreenWaitLimit{10};

struct ProcessFigures {
  long cpu_ticks = 0;  // user + system, in clock ticks
  long voluntary_switches = 0;
  long involuntary_switches = 0;
};

class ConsoleVm {
 public:
  // The machine the tests run on, or null when run.sh booted none.
  static ConsoleVm* Get();

  // Connects to QMP and to the agent, waiting up to `boot_limit` for the
  // agent's first answer; false with the reason in `failure`.
  bool Attach(const std::string& qmp_path, const std::string& agent_path,
              std::chrono::milliseconds boot_limit, std::string& failure);
  void PowerOff();
  const std::string& OutputDir() const { return output_dir_; }
  void SetOutputDir(std::string dir) { output_dir_ = std::move(dir); }

  // Keys by QEMU's qcode names ("shift", "ctrl", "alt", "a", "ret", "esc",
  // "f2"): Key presses and releases one; Keys presses all in order, then
  // releases them in reverse; KeyDown and KeyUp each send one half.
  void Key(std::string_view qcode);
  void Keys(const std::vector<std::string>& qcodes);
  void KeyDown(std::string_view qcode);
  void KeyUp(std::string_view qcode);
  // Text typed on the guest's US keyboard, Shift added where the character
  // needs it; a character it cannot type fails the test.
  void Type(std::string_view text);

  // The mouse to the cell (1-based), as gpm counts it with no acceleration
  // (10 units a column, 20 a row): first past the top-left corner, then
  // exactly, in pieces of at most 120 units (a PS/2 packet holds 127).
  // Each phase ends when gpm has read all of it (the kernel would add a
  // motion gpm has not read yet to the next one, the corner's to the way
  // back).
  // With a button held gpm lets the row go to 0 (above the top, for its
  // selection), so the corner lands there and the move one row short: a
  // drag moves with MouseMoveBy.
  void MouseMoveTo(int column, int row);
  // The mouse by whole cells from where gpm has it, in one PS/2 packet
  // (at most 12 columns and 6 rows), ending when gpm has read it.
  void MouseMoveBy(int columns, int rows);
  // button "left", "right" or "middle".
  void Button(std::string_view button, bool down);

  // tty1's screen now; an empty screen (0 rows) when the read failed.
  ConsoleScreen Screen();
  // Reads the screen every 50 ms until `holds`; the failure names `what`
  // and shows the last screen.
  ::testing::AssertionResult WaitForScreen(const std::function<bool(const ConsoleScreen&)>& holds,
                                           std::string_view what,
                                           std::chrono::milliseconds limit = kScreenWaitLimit);

  // Types a command line into tty1's shell (as the shell's own input, so it
  // runs as a job in the foreground); returns its number.
  int Run(std::string_view command_line);
  // The command's exit status once it has finished.
  std::optional<int> Status(int id);
  ::testing::AssertionResult WaitForEnd(int id, int& status,
                                        std::chrono::milliseconds limit = kScreenWaitLimit);
  // tty1's settings (`stty -g`) right before the command and right after it.
  std::string SettingsBefore(int id);
  std::string SettingsAfter(int id);
  std::string SettingsNow();
  // tty1's keyboard mode (KDGKBMODE: 0 raw, 1 xlate, 2 medium-raw, 3 unicode).
  int KeyboardMode();
  // Sets it (KDSKBMODE), as `kbd_mode` does; returns the mode read back.
  int SetKeyboardMode(int mode);
  // The number of the console shown (1 for tty1), or -1.
  int ActiveConsole();
  // The PS/2 mouse's interrupts so far (one per byte it sent), or -1.
  long MouseInterrupts();
  // Makes tty1 `rows` x `columns` (as `stty rows R cols C`); false with a
  // test failure when the size read back differs.
  bool Resize(int rows, int columns);

  // The newest process named `name`, or 0.
  int Pid(std::string_view name);
  // Nothing when the process has ended.
  std::optional<ProcessFigures> Figures(int pid);
  // The write system calls the process has made so far; nothing when it
  // has ended.
  std::optional<long> WriteCalls(int pid);
  bool Signal(int pid, std::string_view signal_name);  // "TERM", "TSTP", "CONT"
  // Ends a program a failed test left running (SIGTERM, SIGCONT for a
  // stopped one; SIGKILL and the keyboard mode set back after 3 s), so that
  // the next test finds tty1's shell at its prompt.  True when there was one.
  bool EndLeftoverProgram(std::string_view name);

  // A picture of the VGA screen as QEMU draws it (PPM) at `path`.
  bool ScreenDump(const std::string& path);

 private:
  // The agent's answer to `request`: the first line that starts with
  // `verb`, lines before it (echoes) skipped; "" when none came.
  std::string Ask(std::string_view request, std::string_view verb);
  std::vector<std::string> Fields(std::string_view request, std::string_view verb);
  // The answer's second field as a number of at most `digits` digits, or -1.
  int NumberAnswer(std::string_view request, std::string_view verb, std::size_t digits);
  void SendOrFail(const std::vector<std::string>& events);
  // Sends the pieces (x, y) one packet each; then waits until gpm has read
  // every packet sent since the mouse's interrupt count was `start`.
  void SendMotion(const std::vector<std::pair<int, int>>& pieces, long start, long& packets);

  QmpClient qmp_;
  LineSocket agent_;
  std::string output_dir_;
  int next_id_ = 1;
};

// The fixture of the program's flows: a program the test left running
// fails it and is ended, so that the next test starts at the prompt.
class ProgramFlow : public ::testing::Test {
 protected:
  void TearDown() override {
    ConsoleVm* vm = ConsoleVm::Get();
    if (vm == nullptr) return;
    // The program and its two test builds in the machine.
    for (const std::string_view name : {"mausmenu", "mausmenu34", "mausmenu_crashable"}) {
      if (vm->EndLeftoverProgram(name)) ADD_FAILURE() << "the test left " << name << " running";
    }
  }
};

// The first test step of every test: skips it when no machine runs.
#define LINUX_CONSOLE_VM_OR_SKIP(vm) \
  ConsoleVm* vm = ConsoleVm::Get();  \
  if (vm == nullptr) GTEST_SKIP() << "no test machine (tests/linux_console/run.sh boots one)"

}  // namespace linux_console
