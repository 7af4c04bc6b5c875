#!/usr/bin/env bash
# The program's structure as its #include lines draw it, checked:
# - folders depend downward only: app -> console, mouse (side by side) -> terminal;
#   the program's folders include nothing from tests/, bench/ or fuzz/, and
#   these three share only tests/support/ (and bench/linux_console/, which
#   measures in the Linux console's test machine, its harness
#   tests/linux_console/ and the screens of tests/e2e/program_steps.h);
# - app/ includes terminal/ only where the real terminal is wired in
#   (app/main.cpp, app/terminal_wiring.*);
# - no two files include each other, and there is no circle, neither between
#   files nor between units (a header and its source file taken as one);
# - inside terminal/: a root file includes only root files (the chooser,
#   open_terminal.*, aside); a back-end folder (vt/, windows/, ...) includes
#   the root and itself, and the Unix ones (vt/, linux_console/) posix/ too;
#   posix/ includes the root, itself and the Unix back ends it serves;
# - nothing outside terminal/ includes a back-end folder but the tests
#   (tests/, bench/, fuzz/): the chooser is the only way to a back end;
# - console/ and mouse/ see only terminal/terminal.h, input_events.h and
#   cell_grid.h of terminal/;
# - system headers (<unistd.h>, <termios.h>, <poll.h>, <signal.h>, <fcntl.h>,
#   <sys/...>, <langinfo.h>, <windows.h>, ...) only in terminal/posix/ and
#   the system files (*_win32, *_linux); the Linux console's headers
#   (<linux/...>, <gpm.h>) only in the *_linux files;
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
  # The Linux console's figures are taken in the tests' machine.
  [[ $from == bench/linux_console/* ]] &&
    [[ $to == tests/linux_console/* || $to == tests/e2e/program_steps.h ]] && continue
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

# The rules inside terminal/: its root is what every back end shares, each
# folder below it one back end (vt/, windows/, linux_console/) or the Unix
# system layer (posix/).
back_end_folder() { [[ $1 == terminal/*/* ]]; }
folder_of() { dirname "$1"; }
root_file() { [ "$(folder_of "$1")" = terminal ]; }
chooser() { [[ $1 == terminal/open_terminal.h || $1 == terminal/open_terminal.cpp ]]; }
while read -r from to; do
  [[ $to == terminal/* ]] || continue
  if [[ $from == terminal/* ]]; then
    chooser "$from" && continue
    if root_file "$from"; then
      root_file "$to" || breach "$from includes $to: a root file of terminal/ includes only root files"
      continue
    fi
    root_file "$to" && continue
    [ "$(folder_of "$from")" = "$(folder_of "$to")" ] && continue
    case $from:$to in
      # The Unix back ends share the Unix system layer.
      terminal/vt/*:terminal/posix/* | terminal/linux_console/*:terminal/posix/*) continue ;;
      # The system layer implements the Unix back ends' ports and reads
      # their input while the program is stopped.
      terminal/posix/*:terminal/vt/* | terminal/posix/*:terminal/linux_console/*) continue ;;
    esac
    breach "$from includes $to: a back end includes only the root, itself and posix/"
  elif back_end_folder "$to"; then
    case $from in
      tests/* | bench/* | fuzz/*) ;;
      *) breach "$from includes $to: only the chooser and the tests include a back end" ;;
    esac
  elif [[ $from == console/* || $from == mouse/* ]]; then
    case $to in
      terminal/terminal.h | terminal/input_events.h | terminal/cell_grid.h) ;;
      *) breach "$from includes $to: console/ and mouse/ see only the Terminal, events and cells" ;;
    esac
  fi
done <<<"$edges"

# System headers only in the system layer (terminal/posix/) and the system
# files (*_win32, *_linux); the Linux console's only in the *_linux files.
system_header='<\(unistd\|termios\|poll\|signal\|fcntl\|langinfo\|windows\|pty\|dlfcn\|pthread\)\.h>\|<sys/'
console_header='<linux/\|<gpm\.h>'
linux_file() { [[ $1 == *_linux.h || $1 == *_linux.cpp ]]; }
system_file() { [[ $1 == terminal/posix/* || $1 == *_win32.h || $1 == *_win32.cpp ]] || linux_file "$1"; }
program_sources=$(grep -E '^(app|console|mouse|terminal)/' <<<"$sources")
for file in $(grep -l "^#include \($system_header\)" $program_sources || true); do
  system_file "$file" || breach "$file includes a system header outside the system files"
done
for file in $(grep -l "^#include \($console_header\)" $program_sources || true); do
  linux_file "$file" || breach "$file includes a Linux console header outside the *_linux files"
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
