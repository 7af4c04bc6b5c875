#include "bench/pty_states.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "bench/pty_figures.h"
#include "tests/support/mouse_reports.h"

namespace bench {
namespace {

using test_support::Button;
using test_support::SgrMotion;

constexpr int kSmallColumns = 40;
constexpr int kSmallRows = 20;
const std::string kNoticeStart = "Bitte das Fenster";

constexpr int kSlowReports = 1000;
constexpr int kSlowPhaseMs = 4000;  // at least; until every report is in
constexpr int kReadEveryMs = 50;
constexpr int kBytesPerRead = 50;  // 1 KB/s
// At one report per millisecond the 1000 reports need about 1 s, so most of the 4 s phase passes
// with the reader still draining at its slow pace.
constexpr int kReportEveryUs = 1000;
constexpr int kSlowRow = 15;
constexpr int kLastColumn = 40;  // X 312

// The press and the release apart, so that a look sees the button down.
void OpenTestScreenFromMenu(PtyChild& child) {
  Send(child, "\x1b[<0;10;6M");
  PumpQuiet(child, 100);
  Send(child, "\x1b[<0;10;6m");
}

// What a pseudo-terminal like the program's holds before a writer blocks:
// filled without a reader.
std::int64_t PtyBufferBytes() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) Fail("openpty failed");
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
  const std::string chunk(64, 'x');
  std::int64_t total = 0;
  // The slave is non-blocking, so a full buffer makes write return -1 and ends the loop; a
  // blocking write would hang, as nobody reads the master.
  for (ssize_t written = 0; (written = ::write(slave, chunk.data(), chunk.size())) > 0;)
    total += written;
  ::close(slave);
  ::close(master);
  return total;
}

// Writes as much of `bytes` as the pty takes now, without reading; returns
// how much.
std::size_t WriteSome(PtyChild& child, std::string_view bytes) {
  const ssize_t written = ::write(child.master, bytes.data(), bytes.size());
  // A full input buffer is no failure: the caller gets 0 and offers the same bytes again later.
  if (written < 0 && errno != EAGAIN && errno != EINTR) Fail("write to the pty failed");
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::size_t ReadAtMost(PtyChild& child, std::size_t limit) {
  char buffer[kBytesPerRead];
  const ssize_t count = ::read(child.master, buffer, std::min(limit, sizeof buffer));
  if (count <= 0) return 0;
  child.screen.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
  child.bytes_read += static_cast<std::uint64_t>(count);
  return static_cast<std::size_t>(count);
}

std::string SlowLinkReports() {
  std::string reports;
  for (int i = 0; i < kSlowReports - 1; ++i)
    reports += SgrMotion(Button::kNone, 2 + i % 70, kSlowRow);
  // The report before this one is at column 20 (2 + 998 % 70), so the last one is a real move.
  reports += SgrMotion(Button::kNone, kLastColumn, kSlowRow);
  return reports;
}

}  // namespace

void MeasureIdleStates(const char* program_path, double spin_ms) {
  {
    PtyChild program = Spawn({program_path}, nullptr);
    Expect(program, 2, 1, " ... weiter mit beliebiger Taste", "the start-up screen");
    ReportIdle("start-up wait", MeasureIdle(program), spin_ms);
    Finish(program);
  }
  {
    PtyChild program = Spawn({program_path}, nullptr, "xterm-256color", kSmallColumns, kSmallRows);
    Expect(program, 1, 1, kNoticeStart, "the notice");
    ReportIdle("small window, start-up", MeasureIdle(program), spin_ms);
    Send(program, "k");
    // No text is awaited after the key; the quiet wait in MeasureIdle gives it time to take
    // effect.
    ReportIdle("small window, menu", MeasureIdle(program), spin_ms);
    Finish(program);
  }
  {
    PtyChild program = Spawn({program_path}, nullptr, "dumb", 80, 25);
    Send(program, "k");  // typed before the program reads anything
    Expect(program, 1, 1, "Maus nicht gefunden", "the message without a mouse");
    // This terminal never answers the start question: the measure spans
    // the end of the 2 s in which the answer is looked for.
    ReportIdle("no mouse, key typed ahead", MeasureIdle(program), spin_ms);
    Finish(program);
  }
}

void MeasureTestScreenAfterShrink(PtyChild& program, double spin_ms) {
  Resize(program, kSmallColumns, kSmallRows);
  Expect(program, 1, 1, kNoticeStart, "the notice");
  OpenTestScreenFromMenu(program);
  ReportIdle("test screen after a shrink", MeasureIdle(program), spin_ms);
  Resize(program, 80, 25);
  Expect(program, 5, 1, "Maus-Test", "the test screen after growing");
}

void MeasureSlowLink(PtyChild& program) {
  PumpQuiet(program, 50);
  const std::string reports = SlowLinkReports();
  std::string_view unsent = reports;
  const std::int64_t start = NowNs();
  const auto elapsed_ms = [&] { return (NowNs() - start) / 1000000; };
  // Both schedules advance by fixed steps from the start, not from the current time, so a late
  // round does not lower the rate: a read due at 50 ms but done at 53 is followed by one due at
  // 100.
  std::int64_t next_report_ns = start, next_read_ns = start;
  const std::int64_t written_before = BytesWritten(program.pid);
  const std::uint64_t read_before = program.bytes_read;
  while (!unsent.empty() || elapsed_ms() < kSlowPhaseMs) {
    const std::int64_t now = NowNs();
    if (!unsent.empty() && now >= next_report_ns) {
      // Searching from 2 skips the ESC [ at the front, so `length` ends before the next report;
      // for the last one find gives npos and substr takes the rest. Only what was written is
      // removed, so a report cut short continues in the next round.
      const std::size_t length = unsent.find("\x1b[", 2);
      unsent.remove_prefix(WriteSome(program, unsent.substr(0, length)));
      next_report_ns += kReportEveryUs * 1000L;
    }
    if (now >= next_read_ns) {
      ReadAtMost(program, kBytesPerRead);
      next_read_ns += kReadEveryMs * 1000000L;
    }
    SleepUs(200);
  }
  const double seconds = static_cast<double>(NowNs() - start) / 1e9;
  const double written_per_s =
      static_cast<double>(BytesWritten(program.pid) - written_before) / seconds;
  const double read_per_s = static_cast<double>(program.bytes_read - read_before) / seconds;
  // What the reader took, and what the terminal's buffer holds on top: a
  // writer that kept frames queued of its own would write more.  How full
  // the buffer gets varies by a few hundred bytes with how it is read,
  // hence the 5 %.
  const double takes_per_s = read_per_s + static_cast<double>(PtyBufferBytes()) / seconds;

  // Catching up: read everything as fast as it comes.
  const std::int64_t catch_up = NowNs();
  std::int64_t drained = 0;
  // 8 * 39 is 312, shown as " 312 "; the blanks keep a longer number such as 3120 from matching.
  const std::string last_x = NumberText(8 * (kLastColumn - 1));
  const bool shown = PumpUntil(program, [&] {
    // The condition itself reads, so that the first empty read marks the moment the backlog was
    // gone. After that, PumpUntil's own poll does the reading.
    if (drained == 0 && ReadAvailable(program) == 0) drained = NowNs();
    return program.screen.Shows(8, 15, last_x);
  });
  if (!shown) Fail("the last position never showed after the slow link");
  const double shown_ms = static_cast<double>(NowNs() - catch_up) / 1e6;
  // When the position shows before any read comes back empty, `drained` is still 0 and the current
  // time stands in. It is taken after shown_ms, so the difference is then not above zero.
  const double drained_ms =
      static_cast<double>((drained != 0 ? drained : NowNs()) - catch_up) / 1e6;
  Note("slow link: reader took B/s", read_per_s, "B/s");
  // For example, 1000 B/s read and a buffer of 4000 bytes over 4 s make 2000 B/s taken, so up to
  // 2100 B/s written meets the goal.
  Row("slow link: written B/s vs taken", written_per_s, "B/s", takes_per_s,
      written_per_s / takes_per_s, "<= 1.05", written_per_s <= 1.05 * takes_per_s);
  // The ratio column holds a difference in milliseconds here, and the goal allows 1 ms between the
  // empty buffer and the last position showing.
  Row("slow link: caught up to last shown", shown_ms, "ms", drained_ms, shown_ms - drained_ms,
      "one look", shown_ms - drained_ms <= 1.0);
}

}  // namespace bench
