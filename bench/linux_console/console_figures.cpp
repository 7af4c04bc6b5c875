// The program's figures on tty1 of the test machine, gpm running: the CPU
// ticks and context switches while it waits in each state, and the write
// system calls and context switches of single-cell pointer moves.  run.sh
// boots the machine; the figures are printed as tables and checked against
// nothing (the goals: no wake-up while waiting, one write per move).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/linux_console/console_vm.h"

namespace linux_console {
namespace {

using std::chrono::milliseconds;

// Each idle figure over this many seconds (MAUSMENU_FIGURES_SECONDS, 1 to
// 600, changes it).
int IdleSeconds() {
  constexpr int kDefault = 5;
  const char* text = std::getenv("MAUSMENU_FIGURES_SECONDS");
  if (text == nullptr) return kDefault;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  return (end != text && *end == '\0' && seconds >= 1 && seconds <= 600) ? static_cast<int>(seconds)
                                                                         : kDefault;
}

constexpr int kMoves = 20;
// The time the program has to take one move before the next comes, so that
// no look takes two.
constexpr milliseconds kMoveGap{150};
// What the screen does after the state's last paint is not waiting yet.
constexpr milliseconds kAftermath{1000};

struct Counts {
  long ticks = 0;
  long switches = 0;
  long writes = 0;
};

Counts CountsNow(ConsoleVm& vm, int pid) {
  const auto figures = vm.Figures(pid);
  const auto writes = vm.WriteCalls(pid);
  if (!figures || !writes) {
    ADD_FAILURE() << "process " << pid << " has ended";
    return {};
  }
  return {figures->cpu_ticks, figures->voluntary_switches + figures->involuntary_switches, *writes};
}

Counts Difference(const Counts& before, const Counts& after) {
  return {after.ticks - before.ticks, after.switches - before.switches,
          after.writes - before.writes};
}

void PrintIdleHeader(int seconds) {
  std::printf("\nIdle for %d s: CPU ticks (1/100 s) / context switches\n\n", seconds);
  std::printf("| %-32s | %-12s | %-12s |\n", "State", "mausmenu", "gpm");
  std::printf("|----------------------------------|--------------|--------------|\n");
}

std::string TicksAndSwitches(const Counts& spent) {
  return std::to_string(spent.ticks) + " / " + std::to_string(spent.switches);
}

// One row: the program (none when `program` is 0) and gpm over `seconds`
// of the state shown now.
void PrintIdleRow(ConsoleVm& vm, const char* state, int program, int gpm, int seconds) {
  std::this_thread::sleep_for(kAftermath);
  const Counts program_before = program != 0 ? CountsNow(vm, program) : Counts{};
  const Counts gpm_before = CountsNow(vm, gpm);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::string mine =
      program != 0 ? TicksAndSwitches(Difference(program_before, CountsNow(vm, program))) : "-";
  const std::string its = TicksAndSwitches(Difference(gpm_before, CountsNow(vm, gpm)));
  std::printf("| %-32s | %-12s | %-12s |\n", state, mine.c_str(), its.c_str());
  std::fflush(stdout);
}

bool PointerAt(const ConsoleScreen& screen, int row, int column) {
  if (screen.Rows() < row || screen.Columns() < column) return false;
  const int attr = screen.At(row, column).attr;
  return attr == e2e::kPointerOnBlack || attr == e2e::kPointerOnBlue;
}

// The pointer to (column, row), then kMoves moves of one column, right and
// left in turn (the first one checked on the screen); the program's counts
// over the moves.
Counts MovesFrom(ConsoleVm& vm, int program, int column, int row) {
  vm.MouseMoveTo(column, row);
  std::this_thread::sleep_for(kAftermath);
  const Counts before = CountsNow(vm, program);
  for (int move = 0; move < kMoves; ++move) {
    vm.MouseMoveBy(move % 2 == 0 ? 1 : -1, 0);
    std::this_thread::sleep_for(kMoveGap);
    if (move == 0) {
      EXPECT_TRUE(PointerAt(vm.Screen(), row, column + 1)) << "the first move moved no pointer";
    }
  }
  return Difference(before, CountsNow(vm, program));
}

void PrintMoveRow(const char* where, const Counts& spent) {
  std::printf("| %-32s | %6ld | %15.2f | %17.2f | %9ld |\n", where, spent.writes,
              static_cast<double>(spent.writes) / kMoves,
              static_cast<double>(spent.switches) / kMoves, spent.ticks);
  std::fflush(stdout);
}

void PrintMoveHeader() {
  std::printf("\n%d pointer moves of one cell (one PS/2 packet each, %lld ms apart)\n\n", kMoves,
              static_cast<long long>(kMoveGap.count()));
  std::printf("| %-32s | writes | writes per move | switches per move | CPU ticks |\n", "Where");
  std::printf(
      "|----------------------------------|--------|-----------------|"
      "-------------------|-----------|\n");
}

bool RowIs(const ConsoleScreen& screen, int row, std::string_view text) {
  return screen.Rows() >= row && screen.Row(row) == text;
}

// A click held as a hand holds it: the menu takes the button held over an
// entry.
void Click(ConsoleVm& vm) {
  vm.Button("left", true);
  std::this_thread::sleep_for(milliseconds(300));
  vm.Button("left", false);
}

using ConsoleFigures = ProgramFlow;

// The program through its states, the figures of each printed on the way.
TEST_F(ConsoleFigures, IdleInEachStateAndWritesPerMove) {
  LINUX_CONSOLE_VM_OR_SKIP(vm);
  const int seconds = IdleSeconds();
  const int gpm = vm->Pid("gpm");
  ASSERT_NE(gpm, 0);
  PrintIdleHeader(seconds);
  PrintIdleRow(*vm, "no program (the shell's prompt)", 0, gpm, seconds);
  const int id = vm->Run("mausmenu");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& s) { return RowIs(s, 1, e2e::kMouseFound); }, "the start"));
  const int program = vm->Pid("mausmenu");
  ASSERT_NE(program, 0);
  PrintIdleRow(*vm, "start (waiting for a key)", program, gpm, seconds);
  vm->Key("x");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& s) { return s.AllText() == e2e::MenuScreenText(); }, "the menu"));
  PrintIdleRow(*vm, "menu (waiting for a click)", program, gpm, seconds);
  const Counts menu_moves = MovesFrom(*vm, program, 41, 13);
  // The "]" of "Schlafen", then the black beside it.
  const Counts edge_moves = MovesFrom(*vm, program, 21, 4);
  vm->MouseMoveTo(8, 6);  // "Maus testen"
  Click(*vm);
  ASSERT_TRUE(
      vm->WaitForScreen([](const ConsoleScreen& s) { return RowIs(s, 5, e2e::kTestHeading); },
                        "the mouse test screen"));
  PrintIdleRow(*vm, "test screen (waiting for a key)", program, gpm, seconds);
  const Counts test_moves = MovesFrom(*vm, program, 40, 15);
  vm->Key("a");
  ASSERT_TRUE(vm->WaitForScreen(
      [](const ConsoleScreen& s) { return RowIs(s, 24, e2e::ReturnBarRow()); }, "the return bar"));
  PrintIdleRow(*vm, "return bar (waiting for a key)", program, gpm, seconds);
  PrintMoveHeader();
  PrintMoveRow("menu, black to black", menu_moves);
  PrintMoveRow("menu, blue to black and back", edge_moves);
  PrintMoveRow("test screen, position shown", test_moves);
  vm->Key("esc");
  int status = -1;
  ASSERT_TRUE(vm->WaitForEnd(id, status));
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace linux_console
