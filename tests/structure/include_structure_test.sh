#!/usr/bin/env bash
# The include structure check itself: it passes on the project as it is, and
# fails on copies of it with one breach each (an include from one back end
# into another, a back end included from outside terminal/, a system header
# outside the system files, a Linux console header outside the *_linux
# files, a root file that includes a back end).
set -euo pipefail
project=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check="$project/tests/structure/include_structure.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  (cd "$project" && cp -r --parents app console mouse terminal tests bench fuzz "$work/tree")
}

failed=0
copy
if ! bash "$check" "$work/tree" >/dev/null 2>&1; then
  echo "include structure test: the check fails on the project itself" >&2
  failed=1
fi

# breach <file> <line to add> <what it is>
breach() {
  copy
  sed -i "0,/^#include/s||$2\n#include|" "$work/tree/$1"
  if bash "$check" "$work/tree" >/dev/null 2>&1; then
    echo "include structure test: the check passed $3 ($1: $2)" >&2
    failed=1
  fi
}
breach terminal/windows/console_terminal.cpp '#include "terminal/posix/signals.h"' \
  "an include from one back end into another"
breach terminal/vt/display.cpp '#include "terminal/windows/console_screen.h"' \
  "an include from one back end into another"
breach console/keyboard.cpp '#include "terminal/vt/vt_terminal.h"' "a back end included by console/"
breach mouse/terminal_driver.cpp '#include "terminal/idle_rule.h"' \
  "a root file other than the surface, events and cells included by mouse/"
breach terminal/idle_rule.h '#include "terminal/vt/vt_port.h"' "a root file that includes a back end"
breach terminal/windows/console_terminal.cpp '#include <unistd.h>' \
  "a system header outside the system files"
breach terminal/linux_console/key_codes.cpp '#include <linux/kd.h>' \
  "a Linux console header outside the *_linux files"
breach terminal/posix/signals.cpp '#include <gpm.h>' \
  "a Linux console header outside the *_linux files"
breach terminal/linux_console/gpm_events.cpp '#include "terminal/vt/display.h"' \
  "an include from one back end into another"

[ "$failed" = 0 ] && echo "include structure test: every breach found"
exit "$failed"
