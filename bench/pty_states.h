// Whole-program figures beyond the main session's: idle in the states that
// need a program of their own or a small window, and a slow link.
#pragma once

#include "bench/pty_child.h"

namespace bench {

// Idle CPU and wake-ups at the start-up wait, at the start-up wait and the
// menu in a window below 80x24, and at the wait after "Maus nicht gefunden"
// with a key typed before the start.  Each in a program of its own.
void MeasureIdleStates(const char* program_path, double spin_ms);

// From the menu: shrinks the window, opens the test screen behind the
// notice, measures idle, and grows the window again (the test screen then
// shows).
void MeasureTestScreenAfterShrink(PtyChild& program, double spin_ms);

// On the test screen: the terminal reads about 1 KB/s while 1,000 motion
// reports arrive.  The program must write no more than the reader takes
// (frames coalesce, never queue), and once the reader catches up the last
// position must show within one look.
void MeasureSlowLink(PtyChild& program);

}  // namespace bench
