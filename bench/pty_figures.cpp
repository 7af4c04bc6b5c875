/*
 * Prints the result table and measures what a waiting child costs. MeasureIdle samples the child's
 * counters around a sleep, and ReportIdle turns the differences into two Row lines. A missed goal
 * is only printed; the run goes on.
 */
#include "bench/pty_figures.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void Row(const char* name, double measured, const char* unit, double reference, double ratio,
         const char* goal, bool met) {
  std::printf("%-46s %12.3f %-5s %12.3f %10.4f  %-14s %s\n", name, measured, unit, reference, ratio,
              goal, met ? "met" : "MISSED");
  // Flushed line by line, so that a piped table grows while the measurements run.
  std::fflush(stdout);
}

void Note(const char* name, double measured, const char* unit) {
  std::printf("%-46s %12.3f %-5s\n", name, measured, unit);
  std::fflush(stdout);
}

// The text PrintNumber shows for `value`: " 320 ", "-1 ".
std::string NumberText(int value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(std::abs(value));
  text += ' ';
  return text;
}

IdleFigures MeasureIdle(PtyChild& child) {
  PumpQuiet(child, 200);
  const std::int64_t cpu_before = CpuNs(child.pid);
  const std::int64_t switches_before = ContextSwitches(child.pid);
  const std::uint64_t bytes_before = child.bytes_read;
  SleepUs(kIdleMs * 1000L);
  IdleFigures figures;
  figures.cpu_ms = static_cast<double>(CpuNs(child.pid) - cpu_before) / 1e6;
  figures.wakeups = ContextSwitches(child.pid) - switches_before;
  // Read only after both counters are taken; output that came during the sleep still raises
  // bytes_read and is noticed.
  ReadAvailable(child);
  if (child.bytes_read != bytes_before) Fail("the program wrote while idle");
  return figures;
}

void ReportIdle(const char* where, const IdleFigures& idle, double spin_ms) {
  const std::string cpu_name = std::string("idle 5 s CPU, ") + where;
  const std::string wake_name = std::string("idle 5 s wake-ups, ") + where;
  // Against a spin of 5000 ms, 12 ms gives the ratio 0.0024 and is met; exactly 50 ms is missed.
  Row(cpu_name.c_str(), idle.cpu_ms, "ms", spin_ms, idle.cpu_ms / spin_ms, "< 1/100",
      idle.cpu_ms * 100 < spin_ms);
  Row(wake_name.c_str(), static_cast<double>(idle.wakeups), "", 0, 0, "0", idle.wakeups == 0);
}

}  // namespace bench
