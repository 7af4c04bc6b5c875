// The result table of the whole-program benchmarks, and the figures more
// than one of them measures.
#pragma once

#include <cstdint>
#include <string>

#include "bench/pty_child.h"

namespace bench {

inline constexpr int kIdleMs = 5000;

// One line: name, measured, unit, reference, ratio, goal, verdict.
void Row(const char* name, double measured, const char* unit, double reference, double ratio,
         const char* goal, bool met);
// A figure without a reference or goal.
void Note(const char* name, double measured, const char* unit);

// The text PrintNumber shows for `value`: " 320 ", "-1 ".
std::string NumberText(int value);

struct IdleFigures {
  double cpu_ms = 0;
  std::int64_t wakeups = 0;
};

// CPU time and wake-ups over kIdleMs once the child has been quiet for
// 200 ms; fails the benchmark when the child writes meanwhile.
IdleFigures MeasureIdle(PtyChild& child);
// Two lines: the CPU time against the spinning wait's `spin_ms`, and the
// wake-ups against none.
void ReportIdle(const char* where, const IdleFigures& idle, double spin_ms);

}  // namespace bench
