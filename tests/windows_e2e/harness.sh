# The harness of the end-to-end tests in wine's console window; sourced by
# run.sh and bench/windows/run.sh.
#
# One harness run owns a temporary directory ($E2E_DIR) with its own
# WINEPREFIX (made fresh, the console set by docs/wine-console.reg, the
# user's file, and console.reg) and its own Xvfb display.  A session is
# one `wineconsole cmd /c session.bat` in that display: the batch file
# runs the programs it is given and records, for each program n (counted
# from 1), in $E2E_DIR/c (the prefix's C:\e2e):
#   before<n>, after<n>   console_probe's modes line before and after it
#   status<n>             its exit status (errorlevel)
#   line<n>               "L" and the line that cmd.exe's `set /p` read after it
# The screen is read with console_probe attached to the session's console;
# the pointer and the keyboard are the real X ones, driven by xdotool.
# Every process started here is ended by harness_cleanup.

E2E_WAIT_LIMIT=${E2E_WAIT_LIMIT:-30}  # seconds, generous for a loaded machine
E2E_POLL=0.05

# The first tool of the harness that is missing, or nothing.
harness_missing_tool() {
  local tool
  for tool in wine wineconsole wineserver Xvfb xdotool x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || { echo "$tool"; return; }
  done
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] ||
    echo "DejaVu Sans Mono (fonts-dejavu-core)"
}

# harness_build BUILD_DIR WITH_PROGRAM: configures and builds this folder's
# project there with the MinGW-w64 toolchain (E2E_TOOLCHAIN, else the
# repository's); WITH_PROGRAM ON or OFF.
harness_build() {
  local here root
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  root=$(cd "$here/../.." && pwd)
  mkdir -p "$1"
  cmake -S "$here" -B "$1" -DCMAKE_TOOLCHAIN_FILE="${E2E_TOOLCHAIN:-$root/cmake/mingw-w64-x86_64.cmake}" \
    -DCMAKE_BUILD_TYPE=Release -DMAUSMENU_E2E_PROGRAM="$2" >"$1/build.log" 2>&1 &&
    cmake --build "$1" -j 4 >>"$1/build.log" 2>&1 || { echo "the build failed:"; tail -n 40 "$1/build.log"; return 1; }
}

# harness_start BIN_DIR: the prefix, the display and C:\e2e with the
# programs of BIN_DIR (*.exe).
harness_start() {
  local bin_dir=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  E2E_DIR=$(mktemp -d /tmp/mausmenu-wine-XXXXXX)
  export WINEPREFIX=$E2E_DIR/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  # The display first: wine's desktop process, started by the first wine
  # command, binds to the display it finds then.
  harness_start_display || return 1
  wine wineboot -i >"$E2E_DIR/wineboot.log" 2>&1 || {
    echo "wineboot failed:"; cat "$E2E_DIR/wineboot.log"; return 1
  }
  # The user's console settings, then the tests' own window size.
  cp "$here/../../docs/wine-console.reg" "$E2E_DIR/user.reg"
  cp "$here/console.reg" "$E2E_DIR/console.reg"
  local file
  for file in user console; do
    wine regedit /S 'Z:'"${E2E_DIR//\//\\}"'\'$file.reg >>"$E2E_DIR/wineboot.log" 2>&1
  done
  # regedit hands the keys to wineserver; wait until they are there.
  local tries=0
  until wine reg query 'HKCU\Console' /v MenuMask >/dev/null 2>&1 &&
    wine reg query 'HKCU\Console' /v WindowSize >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "the console settings were not taken"; return 1; }
    sleep 0.1
  done
  E2E_C=$WINEPREFIX/drive_c/e2e
  mkdir -p "$E2E_C"
  cp "$bin_dir"/*.exe "$E2E_C/"
}

# Xvfb on a free display, found with -displayfd.
harness_start_display() {
  local fifo=$E2E_DIR/displayfd number=""
  mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 1024x768x24 -nolisten tcp -noreset 7>"$fifo" \
    >"$E2E_DIR/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  read -r -t "$E2E_WAIT_LIMIT" number <"$fifo" || true
  [ -n "$number" ] || { echo "Xvfb gave no display number:"; cat "$E2E_DIR/xvfb.log"; return 1; }
  export DISPLAY=:$number
}

# Ends this harness's wine (its prefix only) and Xvfb, removes the directory.
harness_cleanup() {
  [ -n "${E2E_DIR:-}" ] || return 0
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then session_kill; fi
  if [ -n "${E2E_XVFB_PID:-}" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null || true
    wait "$E2E_XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$E2E_DIR"
  E2E_DIR=""
}

# session_start PROGRAM...: a console window running each PROGRAM (a .exe
# in C:\e2e, with its arguments as one word) in turn, each followed by its
# records and a line read with `set /p`.  E2E_PREAMBLE, when set, is a
# line of cmd.exe run before the first (e.g. "set WINEDEBUG=+relay").
session_start() {
  rm -f "$E2E_C"/before* "$E2E_C"/after* "$E2E_C"/status* "$E2E_C"/line* "$E2E_C"/feed*
  local n=1 program
  {
    printf '@echo off\r\ncd /d C:\\e2e\r\n%s\r\n' "${E2E_PREAMBLE:-}"
    for program in "$@"; do
      printf 'console_probe.exe modes > before%d\r\n' $n
      printf '%s\r\n' "$program"
      printf 'echo %%errorlevel%%> status%d\r\n' $n
      printf 'console_probe.exe modes > after%d\r\n' $n
      printf 'set line=\r\nset /p line=\r\necho L%%line%%> line%d\r\n' $n
      n=$((n + 1))
    done
  } >"$E2E_C/session.bat"
  # The pointer outside the window to come: wine reports where the pointer
  # stands once the window has it, which would move the program's pointer
  # away from where the driver's reset puts it.
  xdotool mousemove 1000 740
  (cd "$E2E_C" && exec wineconsole cmd /c 'C:\e2e\session.bat' >>"$E2E_DIR/session.log" 2>&1) &
  E2E_SESSION_PID=$!
  session_find_window
}

# The console window: its origin and the size of a cell in pixels.  With
# no window manager the window stands where wine put it and takes the keys
# only once focused.
session_find_window() {
  local deadline=$((SECONDS + E2E_WAIT_LIMIT)) geometry
  E2E_WINDOW=""
  while [ -z "$E2E_WINDOW" ]; do
    E2E_WINDOW=$(xdotool search --onlyvisible --name 'cmd\.exe' 2>/dev/null | head -n 1 || true)
    [ -n "$E2E_WINDOW" ] && break
    [ $SECONDS -lt $deadline ] || { echo "no console window appeared"; return 1; }
    sleep $E2E_POLL
  done
  xdotool windowfocus "$E2E_WINDOW"
  geometry=$(xdotool getwindowgeometry --shell "$E2E_WINDOW")
  local X Y WIDTH HEIGHT
  eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$' <<<"$geometry")"
  if [ $((WIDTH % 80)) -ne 0 ] || [ $((HEIGHT % 25)) -ne 0 ]; then
    echo "the console window is not 80x25 cells: $geometry"
    return 1
  fi
  E2E_X=$X E2E_Y=$Y E2E_CELL_W=$((WIDTH / 80)) E2E_CELL_H=$((HEIGHT / 25))
}

# Waits until the session's console window has gone (its batch ended).
session_wait_end() {
  local deadline=$((SECONDS + E2E_WAIT_LIMIT))
  while kill -0 "$E2E_SESSION_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { echo "the console session did not end"; return 1; }
    sleep $E2E_POLL
  done
  wait "$E2E_SESSION_PID" 2>/dev/null || true
}

# Ends a session that did not end by itself: everything in this prefix.
session_kill() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# The real pointer to the centre of cell (row, column), counted from 1.
move_to() {
  xdotool mousemove $((E2E_X + ($2 - 1) * E2E_CELL_W + E2E_CELL_W / 2)) \
    $((E2E_Y + ($1 - 1) * E2E_CELL_H + E2E_CELL_H / 2))
}
press() { xdotool mousedown "$1"; }    # 1 left, 3 right
release() { xdotool mouseup "$1"; }
key() { xdotool key "$@"; }            # X key names: x Escape Return shift
type_text() { xdotool type "$1"; }

# Reads the session's screen into $E2E_DIR/screen: 25 lines "T" + the
# characters, 25 lines "A" + the attributes in hex, one modes line "M ...".
read_screen() {
  (cd "$E2E_C" && wine console_probe.exe screen cmd.exe >"$E2E_DIR/screen.new" 2>/dev/null) &&
    [ "$(wc -l <"$E2E_DIR/screen.new")" -eq 51 ] &&
    mv "$E2E_DIR/screen.new" "$E2E_DIR/screen"
}

# The screen's rows hold UTF-8: cells are cut as characters (bash under a
# UTF-8 locale), never as bytes.
# Row r of the screen read last (80 characters).
screen_row() {
  local line
  line=$(sed -n "${1}p" "$E2E_DIR/screen")
  printf '%s' "${line:1}"
}
# All 25 rows, each without its trailing blanks.
screen_text() { sed -n '1,25p' "$E2E_DIR/screen" | sed 's/^T//; s/ *$//'; }
# The attribute of cell (row, column) as two hex digits.
screen_attr() { sed -n "$((25 + $1))p" "$E2E_DIR/screen" | cut -c$((2 * $2))-$((2 * $2 + 1)); }
# The text of `length` cells from (row, column).
screen_cells() {
  local row
  row=$(screen_row "$1")
  printf '%s' "${row:$2-1:$3}"
}

# wait_for WHAT COMMAND...: reads the screen until COMMAND (a predicate on
# the screen read last) holds; fails naming WHAT and showing the screen.
wait_for() {
  local what=$1 deadline=$((SECONDS + E2E_WAIT_LIMIT))
  shift
  while :; do
    if read_screen && "$@"; then return 0; fi
    if [ $SECONDS -ge $deadline ]; then
      echo "gave up waiting for $what; the screen shows:"
      [ -f "$E2E_DIR/screen" ] && sed -n '1,25p;51p' "$E2E_DIR/screen" | sed 's/^/  |/'
      return 1
    fi
    sleep $E2E_POLL
  done
}

# wait_for_file NAME: until the session wrote record NAME (status1, line1 ...).
wait_for_file() {
  local deadline=$((SECONDS + E2E_WAIT_LIMIT))
  until [ -s "$E2E_C/$1" ]; do
    [ $SECONDS -lt $deadline ] || { echo "gave up waiting for the record $1"; return 1; }
    sleep $E2E_POLL
  done
  sleep 0.1  # cmd.exe's echo may still be writing
}
record() { tr -d '\r' <"$E2E_C/$1"; }

# The pid of the running Windows program IMAGE (e.g. mausmenu.exe) of this
# prefix, as a Unix process.
wine_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(cat "$proc/comm" 2>/dev/null)" = "$1" ] || continue
    tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    echo "${proc#/proc/}"
    return 0
  done
  return 1
}
# CPU ticks (user + system) of process PID, all its threads.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Context switches (voluntary + involuntary) of process PID, all its threads.
context_switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { sum += $2 } END { print sum + 0 }'
}
