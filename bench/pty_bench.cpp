// The whole program measured through a pseudo-terminal of 80x25: response
// latency against an echo round trip, bytes per update against a full
// repaint, CPU while idle against a spinning wait, a flood of motion
// reports, start time against /bin/true, peak memory.
//
// Usage: pty_bench [path/to/mausmenu [path/to/spin_wait]]
// Prints one line per figure: name, measured, reference, ratio, goal, verdict.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pty_child.h"
#include "bench/pty_figures.h"
#include "bench/pty_screen.h"
#include "bench/pty_states.h"
#include "tests/support/mouse_reports.h"

namespace {

using namespace bench;
using test_support::Button;
using test_support::SgrMotion;

std::string program_path = MAUSMENU_BINARY;
std::string spin_path = SPIN_BINARY;

constexpr int kMoves = 2000;  // latency samples, program and echo each
constexpr int kFloodReports = 100000;
constexpr int kSpinMs = 1000;  // the spinning reference runs 1 s, scaled to kIdleMs
constexpr int kStarts = 20;
constexpr int kPointerRow = 15;  // blank on the test screen

// --- the program's screens ---------------------------------------------------

// Starts the program and waits for its first complete screen.
PtyChild StartProgram(const char* colorterm) {
  PtyChild child = Spawn({program_path}, colorterm);
  Expect(child, 2, 1, " ... weiter mit beliebiger Taste", "the start-up screen");
  return child;
}

void PassStartUp(PtyChild& child) {
  Send(child, "k");
  Expect(child, 3, 5, "[ Aufraeumen    ]", "the menu");
}

// Clicks "[ Maus testen   ]" and waits for the test screen.
void OpenTestScreen(PtyChild& child) {
  Send(child, "\x1b[<0;10;6M");
  Expect(child, 5, 1, "Maus-Test", "the test screen");
  Send(child, "\x1b[<0;10;6m");
  Expect(child, 7, 1, "  Linke Maustaste:  0 ", "the release on the test screen");
}

// Moves the pointer to (column, kPointerRow) and waits until X shows it.
void MoveAndWait(PtyChild& child, int column) {
  Send(child, SgrMotion(Button::kNone, column, kPointerRow));
  const std::string x_text = NumberText(8 * (column - 1));
  if (!PumpUntil(child, [&] { return child.screen.Shows(8, 15, x_text); })) {
    Fail("timed out waiting for X " + x_text);
  }
}

// The columns of a sweep one cell at a time, 2 to 79 and back.
int SweepColumn(int step) {
  const int phase = step % 154;
  return phase < 78 ? 2 + phase : 79 - (phase - 77);
}

// --- figures -----------------------------------------------------------------

double Percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[index];
}

// The echo reference: a child that puts its terminal in raw mode and writes
// back every byte it reads.  Says "R" once it is ready.  It sleeps between
// reports as the program does, in poll, and then reads and writes.
PtyChild StartEcho() {
  PtyChild child = Spawn({"/proc/self/exe", "--echo"}, nullptr);
  if (!PumpUntil(child, [&] { return child.bytes_read > 0; })) Fail("echo child did not start");
  return child;
}

int RunEcho() {
  termios raw{};
  ::tcgetattr(0, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(0, TCSANOW, &raw);
  if (::write(1, "R", 1) != 1) return 1;
  char buffer[256];
  for (;;) {
    pollfd entry{0, POLLIN, 0};
    if (::poll(&entry, 1, -1) < 0) return 1;
    const ssize_t count = ::read(0, buffer, sizeof buffer);
    if (count <= 0) return 0;
    if (::write(1, buffer, static_cast<std::size_t>(count)) != count) return 1;
  }
}

double EchoRoundTripUs(PtyChild& echo) {
  const std::uint64_t expected = echo.bytes_read + 1;
  const std::int64_t start = NowNs();
  Send(echo, "x");
  if (!PumpUntil(echo, [&] { return echo.bytes_read >= expected; })) Fail("echo lost a byte");
  return static_cast<double>(NowNs() - start) / 1000.0;
}

struct LatencyResult {
  std::vector<double> program_us, echo_us;
  double bytes_per_move = 0;
  std::uint64_t most_bytes_in_a_move = 0;  // from one update seen to the next
};

// Moves one cell at a time along the pointer row, alternating blocks of
// program moves and echo round trips, 200 us apart, so both see the same
// machine.
LatencyResult MeasureLatency(PtyChild& program, PtyChild& echo) {
  LatencyResult result;
  MoveAndWait(program, SweepColumn(0));
  PumpQuiet(program, 50);
  const std::uint64_t bytes_before = program.bytes_read;
  for (int step = 1; step <= kMoves; ++step) {
    SleepUs(200);
    const std::int64_t start = NowNs();
    const std::uint64_t bytes_at_start = program.bytes_read;
    MoveAndWait(program, SweepColumn(step));
    result.program_us.push_back(static_cast<double>(NowNs() - start) / 1000.0);
    result.most_bytes_in_a_move =
        std::max(result.most_bytes_in_a_move, program.bytes_read - bytes_at_start);
    SleepUs(200);
    result.echo_us.push_back(EchoRoundTripUs(echo));
  }
  PumpQuiet(program, 100);
  result.bytes_per_move = static_cast<double>(program.bytes_read - bytes_before) / kMoves;
  return result;
}

void ReportLatency(const LatencyResult& latency) {
  const double median = Percentile(latency.program_us, 0.5);
  const double p99 = Percentile(latency.program_us, 0.99);
  const double echo_median = Percentile(latency.echo_us, 0.5);
  const double echo_p99 = Percentile(latency.echo_us, 0.99);
  Row("latency median (us) vs echo", median, "us", echo_median, median / echo_median, "<= 1.15",
      median <= 1.15 * echo_median);
  Row("latency p99 (us) vs echo p99", p99, "us", echo_p99, p99 / echo_p99, "<= 1.5",
      p99 <= 1.5 * echo_p99);
}

// Bytes of a full repaint: the window-size signal makes the program send
// every cell again.
double RepaintBytes(PtyChild& child) {
  PumpQuiet(child, 50);
  const std::uint64_t before = child.bytes_read;
  ::kill(child.pid, SIGWINCH);
  PumpUntil(child, [&] { return child.bytes_read > before; });
  PumpQuiet(child, 100);
  return static_cast<double>(child.bytes_read - before);
}

void ReportMoveBytes(const LatencyResult& latency, double repaint) {
  const double mean = latency.bytes_per_move;
  const auto most = static_cast<double>(latency.most_bytes_in_a_move);
  // 39 B: the mean before colours were sent as changes (one reset per change).
  Row("bytes per one-cell move vs repaint", mean, "B", repaint, mean / repaint, "<= 1/20, 39 B",
      mean * 20 <= repaint && mean <= 39);
  Row("bytes, largest one-cell move", most, "B", repaint, most / repaint, "<= 1/20, 64 B",
      most * 20 <= repaint && most <= 64);
}

// Reports naming the cell the pointer is on: each is a pass with nothing new.
void MeasureUnchangedPasses(PtyChild& program, double repaint) {
  constexpr int kPasses = 200;
  const std::string same_cell = SgrMotion(Button::kNone, SweepColumn(kMoves), kPointerRow);
  PumpQuiet(program, 50);
  const std::uint64_t before = program.bytes_read;
  const std::int64_t switches_before = ContextSwitches(program.pid);
  for (int pass = 0; pass < kPasses; ++pass) {
    Send(program, same_cell);
    SleepUs(500);
  }
  PumpQuiet(program, 100);
  const double bytes = static_cast<double>(program.bytes_read - before) / kPasses;
  Row("bytes per unchanged pass vs repaint", bytes, "B", repaint, bytes / repaint, "0", bytes == 0);
  // The program must have woken for the reports, else nothing was measured.
  if (ContextSwitches(program.pid) - switches_before < kPasses / 2) Fail("no wake-ups seen");
}

// CPU time of a wait that polls without blocking for 5 s (run for kSpinMs,
// scaled).
double SpinningCpuMs() {
  PtyChild spin = Spawn({spin_path, std::to_string(kSpinMs)}, nullptr);
  int status = 0;
  rusage usage{};
  ::wait4(spin.pid, &status, 0, &usage);
  ::close(spin.master);
  const double cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return cpu_ms * kIdleMs / kSpinMs;
}

// 100,000 motion reports with the left button held, written as fast as the
// pty takes them, then a release; the test screen must show the last
// position and the release, and still be there (no byte taken for a key).
void MeasureFlood(PtyChild& program) {
  std::string reports;
  for (int i = 0; i < kFloodReports - 1; ++i)
    reports += SgrMotion(Button::kLeft, 1 + i % 80, 1 + i % 25);
  reports += SgrMotion(Button::kLeft, 33, 17);
  PumpQuiet(program, 50);
  const std::int64_t cpu_before = CpuNs(program.pid);
  const std::int64_t start = NowNs();
  Send(program, reports);
  Send(program, "\x1b[<0;33;17m");
  const std::int64_t written = NowNs();
  Expect(program, 7, 1, "  Linke Maustaste:  0 ", "the release after the flood");
  Expect(program, 8, 15, NumberText(256), "X after the flood");
  Expect(program, 8, 41, NumberText(128), "Y after the flood");
  const std::int64_t shown = NowNs();
  PumpQuiet(program, 100);
  if (!program.screen.Shows(5, 1, "Maus-Test")) Fail("the flood ended the test screen");
  const double cpu_us = static_cast<double>(CpuNs(program.pid) - cpu_before) / 1e3;
  const double writer_us = static_cast<double>(written - start) / 1e3;
  const double per_report_us = cpu_us / kFloodReports;
  Row("flood CPU per report (us)", per_report_us, "us", 2.0, per_report_us / 2.0, "< 2 us",
      per_report_us < 2.0);
  Row("flood program CPU vs writer time", cpu_us / 1e3, "ms", writer_us / 1e3, cpu_us / writer_us,
      "report", true);
  Note("flood: writer done to release shown", static_cast<double>(shown - written) / 1e6, "ms");
}

// Start to the first complete screen, against starting /bin/true.
void MeasureStart() {
  std::vector<double> program_ms, true_ms;
  for (int run = 0; run < kStarts; ++run) {
    std::int64_t start = NowNs();
    PtyChild program = StartProgram(nullptr);
    program_ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
    Finish(program);
    start = NowNs();
    PtyChild true_child = Spawn({"/bin/true"}, nullptr);
    int status = 0;
    ::waitpid(true_child.pid, &status, 0);
    true_ms.push_back(static_cast<double>(NowNs() - start) / 1e6);
    ::close(true_child.master);
  }
  const double median = Percentile(program_ms, 0.5);
  const double true_median = Percentile(true_ms, 0.5);
  Row("start to first screen (ms)", median, "ms", true_median, median / true_median, "<= 5",
      median <= 5 * true_median);
}

// Bytes per one-cell move and of a full repaint in 24-bit colour.
void MeasureTrueColor() {
  PtyChild program = StartProgram("truecolor");
  PassStartUp(program);
  OpenTestScreen(program);
  MoveAndWait(program, SweepColumn(0));
  PumpQuiet(program, 50);
  const std::uint64_t before = program.bytes_read;
  constexpr int kTrueColorMoves = 300;
  for (int step = 1; step <= kTrueColorMoves; ++step) MoveAndWait(program, SweepColumn(step));
  PumpQuiet(program, 100);
  const double per_move = static_cast<double>(program.bytes_read - before) / kTrueColorMoves;
  const double repaint = RepaintBytes(program);
  Row("truecolor: bytes per move vs repaint", per_move, "B", repaint, per_move / repaint, "<= 64 B",
      per_move <= 64);
  Finish(program);
}

void Header() {
  std::printf("%-46s %12s %-5s %12s %10s  %-14s %s\n", "figure", "measured", "unit", "reference",
              "ratio", "goal", "verdict");
}

// The main session: menu, test screen, return bar, menu again.
void MeasureSession(double spin_ms) {
  PtyChild program = StartProgram(nullptr);
  std::uint64_t before = program.bytes_read;
  PassStartUp(program);
  PumpQuiet(program, 100);
  const double menu_bytes = static_cast<double>(program.bytes_read - before);
  const double menu_repaint = RepaintBytes(program);
  Row("bytes to draw the menu vs repaint", menu_bytes, "B", menu_repaint, menu_bytes / menu_repaint,
      "<= 1/3", menu_bytes * 3 <= menu_repaint);
  ReportIdle("menu", MeasureIdle(program), spin_ms);

  OpenTestScreen(program);
  const double repaint = RepaintBytes(program);
  PtyChild echo = StartEcho();
  const LatencyResult latency = MeasureLatency(program, echo);
  Finish(echo);
  ReportLatency(latency);
  ReportMoveBytes(latency, repaint);
  MeasureUnchangedPasses(program, repaint);
  ReportIdle("test screen", MeasureIdle(program), spin_ms);
  MeasureFlood(program);
  MeasureSlowLink(program);

  Send(program, "k");
  Expect(program, 24, 12, "  Zum Menue", "the return bar");
  ReportIdle("return bar", MeasureIdle(program), spin_ms);
  before = program.bytes_read;
  Send(program, "k");
  Expect(program, 3, 5, "[ Aufraeumen    ]", "the menu again");
  PumpQuiet(program, 100);
  const double menu_again = static_cast<double>(program.bytes_read - before);
  Row("bytes menu after answer vs repaint", menu_again, "B", menu_repaint,
      menu_again / menu_repaint, "<= 1/3", menu_again * 3 <= menu_repaint);
  MeasureTestScreenAfterShrink(program, spin_ms);

  const std::int64_t peak_kib = StatusField(program.pid, "VmHWM");
  const rusage usage = Finish(program);
  Row("peak resident memory (KiB)", static_cast<double>(peak_kib), "KiB", 4096,
      static_cast<double>(peak_kib) / 4096, "< 4 MiB", peak_kib < 4096);
  Note("peak resident, wait4 ru_maxrss", static_cast<double>(usage.ru_maxrss), "KiB");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--echo") == 0) return RunEcho();
  if (argc > 1) program_path = argv[1];
  if (argc > 2) spin_path = argv[2];
  ::signal(SIGPIPE, SIG_IGN);
  Header();
  const double spin_ms = SpinningCpuMs();
  Note("spinning wait, CPU per 5 s (1 s x 5)", spin_ms, "ms");
  MeasureSession(spin_ms);
  MeasureIdleStates(program_path.c_str(), spin_ms);
  MeasureStart();
  MeasureTrueColor();
  return 0;
}
