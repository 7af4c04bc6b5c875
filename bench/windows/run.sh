#!/usr/bin/env bash
# The program under wine, in wine's console window (the harness of
# tests/windows_e2e): CPU and wake-ups while it waits in each state, and
# the calls one pointer move makes.
#   bench/windows/run.sh [SECONDS]   each idle figure over SECONDS (10 unless set)
# Prints three tables:
#   idle: CPU ticks (1/100 s) and context switches (voluntary + involuntary,
#     all threads, from /proc/<pid>/status) over SECONDS of waiting, of the
#     program, of the console host (conhost.exe) and of the wineserver;
#   one move: the calls the program makes from the X motion that moves the
#     pointer one cell until it waits again, from wine's relay trace
#     (WINEDEBUG=+relay for the program only), by function;
#   one call: the mean time of GetConsoleScreenBufferInfo and of
#     GetNumberOfConsoleInputEvents in the program's console (console_probe).
# Exit 0 also when a tool is missing (a message says which).
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-10}
source "$root/tests/windows_e2e/harness.sh"
source "$root/tests/windows_e2e/screens.sh"
source "$root/tests/windows_e2e/flows.sh"

missing=$(harness_missing_tool)
if [ -n "$missing" ]; then
  echo "$missing not found: the benchmarks under wine are skipped" >&2
  exit 0
fi
build=${E2E_BUILD_DIR:-$root/build-windows-e2e}
harness_build "$build" ON
trap harness_cleanup EXIT
harness_start "$build"

# idle_row STATE PROGRAM: one row of the idle table for the program running now.
idle_row() {
  local program conhost server before after
  sleep 1  # the last paint's aftermath
  program=$(wine_pid "$2") conhost=$(wine_pid conhost.exe)
  server=$(wine_pid wineserver64 || wine_pid wineserver)
  before=$(for pid in $program $conhost $server; do echo "$(cpu_ticks $pid) $(context_switches $pid)"; done)
  sleep "$seconds"
  after=$(for pid in $program $conhost $server; do echo "$(cpu_ticks $pid) $(context_switches $pid)"; done)
  paste <(echo "$before") <(echo "$after") |
    awk -v state="$1" '{ d[NR] = ($3 - $1) " / " ($4 - $2) }
      END { printf "| %-34s | %-16s | %-16s | %-16s |\n", state, d[1], d[2], d[3] }'
}

idle_table() {
  echo "Idle for $seconds s: CPU ticks / context switches"
  echo
  printf '| %-34s | %-16s | %-16s | %-16s |\n' State "mausmenu.exe" conhost.exe wineserver
  echo "|------------------------------------|------------------|------------------|------------------|"
  session_start mausmenu.exe
  wait_for "the start" shows_screen "$START_SCREEN"
  idle_row "start (waiting for the key)" mausmenu.exe
  key x
  wait_for "the menu" shows_menu_with_pointer $CENTRE_ROW $CENTRE_COLUMN $POINTER_ON_BLACK
  idle_row "menu (waiting for a click)" mausmenu.exe
  point_in_menu 4 12 $POINTER_ON_BLUE
  press $LEFT
  release $LEFT
  wait_for "the answer" shows_answer 4
  idle_row "return bar (waiting for a key)" mausmenu.exe
  key x
  point_in_menu 6 12 $POINTER_ON_BLUE
  press $LEFT
  release $LEFT
  wait_for "the test screen" shows_test_buttons 0 0
  idle_row "test screen (waiting for a key)" mausmenu.exe
  session_kill
  session_start mausmenu34.exe
  wait_for "the no-mouse message" shows_screen "$NO_MOUSE_SCREEN"
  idle_row "no mouse (WaitKeyPress)" mausmenu34.exe
  session_kill
  session_start "console_probe.exe pipe feed mausmenu.exe"
  wait_for "the start" shows_screen "$START_SCREEN"
  idle_row "start, standard input a pipe" mausmenu.exe
  session_kill
}

# calls_after MARK: the relay trace's calls after line MARK, counted by function.
calls_after() {
  tail -n +"$(($1 + 1))" "$E2E_DIR/session.log" | grep -a ':Call ' |
    sed -E 's/^[0-9a-f]+:Call ([A-Za-z0-9_.]+)\(.*/\1/' | grep -av '^window proc' |
    sort | uniq -c | sort -rn | awk '{ printf "%s %s; ", $1, $2 } END { print "" }'
}

# move_row WHAT ROW COLUMN PREDICATE...: the calls of one move to (row, column).
move_row() {
  local what=$1 row=$2 column=$3 mark
  shift 3
  sleep 1
  mark=$(wc -l <"$E2E_DIR/session.log")
  move_to "$row" "$column"
  wait_for "the pointer at row $row, column $column" "$@"
  sleep 1
  printf '| %-22s | %s |\n' "$what" "$(calls_after "$mark")"
}

move_table() {
  echo
  echo "One pointer move (one X motion): the program's calls until it waits again"
  echo
  echo "| Where                  | Calls (count function) |"
  echo "|------------------------|------------------------|"
  E2E_PREAMBLE="set WINEDEBUG=+relay" session_start mausmenu.exe
  reach_menu
  move_row "menu, black to black" 12 30 shows_menu_with_pointer 12 30 $POINTER_ON_BLACK
  move_row "menu, black to blue" 4 12 shows_menu_with_pointer 4 12 $POINTER_ON_BLUE
  point_in_menu 6 12 $POINTER_ON_BLUE
  press $LEFT
  release $LEFT
  wait_for "the test screen" shows_test_values 0 0 88 40
  move_row "test screen" 15 60 shows_test_values 0 0 472 112
  session_kill
}

# The cost of one look at the window (GetConsoleScreenBufferInfo, which a
# look makes before it decides and again after a wait) beside one look at
# the input, in the console of the program waiting at its menu.
call_cost() {
  echo
  echo "One console call, mean of 1000, in microseconds"
  echo
  session_start mausmenu.exe
  reach_menu
  (cd "$E2E_C" && wine console_probe.exe cost cmd.exe 1000) | tr -d '\r' |
    sed -E 's/^C window=([0-9.]+) input=([0-9.]+)$/| GetConsoleScreenBufferInfo | \1 |\n| GetNumberOfConsoleInputEvents | \2 |/'
  session_kill
}

idle_table
move_table
call_cost
