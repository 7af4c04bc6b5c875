#!/usr/bin/env bash
# The program's structure as its #include lines draw it, checked:
# - folders depend downward only: app -> console, mouse (side by side) -> terminal;
#   the program's folders include nothing from tests/, bench/ or fuzz/, and
#   these three share only tests/support/;
# - app/ includes terminal/ only where the real terminal is wired in
#   (app/main.cpp, app/terminal_wiring.*);
# - no two files include each other, and there is no circle, neither between
#   files nor between units (a header and its source file taken as one);
# - inside terminal/: the shared headers at its top (cells, events, glyphs,
#   UTF-8, PC key codes, the idle rule, the port seam) include only each
#   other; terminal/vt/ (pure escape-sequence work) includes only itself and
#   the shared headers, never a system folder or the orchestration at the top;
#   the system folders (terminal/posix/, terminal/windows/) include neither
#   the orchestration nor each other;
# - system headers (<unistd.h>, <termios.h>, <poll.h>, <signal.h>, <fcntl.h>,
#   <sys/...>, <langinfo.h>, <windows.h>, ...) only in the system folders;
# - no source file is longer than 400 lines.
# Prints every breach and exits 1 if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

sources=$(find app console mouse terminal tests bench fuzz -name '*.h' -o -name '*.cpp' | sort)
edges=$(for file in $sources; do
  sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | while read -r included; do
    echo "$file $included"
  done
done)

failed=0
breach() {
  echo "include structure: $*" >&2
  failed=1
}

rank() {
  case $1 in
    terminal) echo 0 ;;
    console | mouse) echo 1 ;;
    app) echo 2 ;;
    *) echo 9 ;;  # tests, bench, fuzz: above everything
  esac
}

while read -r from to; do
  [ -n "$from" ] || continue
  [ -e "$to" ] || breach "$from includes $to, which is not in the project"
  from_folder=${from%%/*}
  to_folder=${to%%/*}
  [ "$from_folder" = "$to_folder" ] && continue
  # The tests' shared vocabulary serves the benchmarks and fuzzers too.
  [ "$(rank "$from_folder")" = 9 ] && [[ $to == tests/support/* ]] && continue
  if [ "$(rank "$to_folder")" -ge "$(rank "$from_folder")" ]; then
    breach "$from includes $to: an arrow that runs upward or sideways"
  fi
  if [ "$from_folder" = app ] && [ "$to_folder" = terminal ]; then
    case $from in
      app/main.cpp | app/terminal_wiring.h | app/terminal_wiring.cpp) ;;
      *) breach "$from includes $to: only the wiring of app/ knows the terminal" ;;
    esac
  fi
done <<<"$edges"

# The rules inside terminal/.
shared_header() {
  case $1 in
    terminal/cell_grid.h | terminal/input_events.h | terminal/glyphs.h | terminal/utf8.h | \
      terminal/pc_keys.h | terminal/idle_rule.h | terminal/port.h) return 0 ;;
  esac
  return 1
}
system_folder() { [[ $1 == terminal/posix/* || $1 == terminal/windows/* ]]; }
while read -r from to; do
  [[ $from == terminal/* && $to == terminal/* ]] || continue
  [ "${from%/*}" = "${to%/*}" ] && ! shared_header "$from" && continue
  shared_header "$to" && continue
  if shared_header "$from"; then
    breach "$from includes $to: a shared header includes only shared headers"
  elif [[ $from == terminal/vt/* ]]; then
    breach "$from includes $to: terminal/vt/ includes only itself and the shared headers"
  elif system_folder "$from" && [[ $to != terminal/vt/* ]]; then
    breach "$from includes $to: a system folder includes only itself, vt/ and the shared headers"
  fi
done <<<"$edges"

# System headers only in the system folders.
system_header='<\(unistd\|termios\|poll\|signal\|fcntl\|langinfo\|windows\|pty\|dlfcn\|pthread\)\.h>\|<sys/'
for file in $(grep -l "^#include \($system_header\)" $(grep -E '^(app|console|mouse|terminal)/' <<<"$sources") || true); do
  system_folder "$file" || breach "$file includes a system header outside the system folders"
done

# Two files that include each other.
while read -r from to; do
  [ -n "$from" ] || continue
  if grep -qx "$to $from" <<<"$edges"; then breach "$from and $to include each other"; fi
done <<<"$edges"

# Circles, by tsort, between files and between units.
if ! tsort <<<"$edges" >/dev/null 2>&1; then
  breach "a circle between files: $(tsort <<<"$edges" 2>&1 >/dev/null | tr '\n' ' ')"
fi
unit_edges=$(sed 's/\.\(h\|cpp\)\b//g' <<<"$edges" | awk '$1 != $2')
if ! tsort <<<"$unit_edges" >/dev/null 2>&1; then
  breach "a circle between units: $(tsort <<<"$unit_edges" 2>&1 >/dev/null | tr '\n' ' ')"
fi

for file in $sources; do
  lines=$(wc -l <"$file")
  [ "$lines" -le 400 ] || breach "$file has $lines lines (more than 400)"
done

[ "$failed" = 0 ] && echo "include structure: no upward arrow, no circle, no file over 400 lines"
exit "$failed"
