#!/usr/bin/env bash
# The end-to-end tests in wine's console window under Xvfb, with the real X
# pointer and keys: builds what they run (build-windows-e2e/, with the
# MinGW-w64 toolchain), makes a fresh wine prefix and display, runs every
# flow and cleans up.  Exit 0 when all pass or the tools are missing (a
# message says which), 1 when a flow fails.
#   tests/windows_e2e/run.sh [NAME_PATTERN]   only the flows whose name matches
# E2E_HARNESS_ONLY=1 runs only the harness's own check (no program needed).
# E2E_UNIX_PROGRAM=PATH compares the screens with that Unix program instead
# of building one in build-unix-e2e/.
set -euo pipefail
export LC_ALL=C.UTF-8  # the screen is read as UTF-8 characters
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pattern=${1:-.}
source "$here/harness.sh"
source "$here/screens.sh"
source "$here/unix_screens.sh"
source "$here/flows.sh"

missing=$(harness_missing_tool)
if [ -n "$missing" ]; then
  echo "$missing not found: the end-to-end tests in wine's console are skipped" >&2
  exit 0
fi

build=${E2E_BUILD_DIR:-$root/build-windows-e2e}
with_program=ON
[ "${E2E_HARNESS_ONLY:-0}" = 1 ] && with_program=OFF
harness_build "$build" $with_program
# The Unix build, to compare screens with, where tmux is there to run it:
# E2E_UNIX_PROGRAM where one is built already, else built here.
UNIX_PROGRAM=""
if [ $with_program = ON ] && [ -z "$(unix_missing_tool)" ]; then
  if [ -n "${E2E_UNIX_PROGRAM:-}" ]; then
    UNIX_PROGRAM=$(realpath "$E2E_UNIX_PROGRAM")
  else
    unix_build "${E2E_UNIX_BUILD_DIR:-$root/build-unix-e2e}"
  fi
fi

trap 'unix_stop; harness_cleanup' EXIT
harness_start "$build"

tests=(test_harness_reaches_the_console)
if [ $with_program = ON ]; then
  tests+=(test_each_answer_a_key_back_and_esc_ends
    test_the_test_screen_shows_both_buttons_and_the_position
    test_beenden_hands_typed_keys_to_cmd
    test_a_second_run_starts_afresh
    test_a_scrolled_or_lower_window_keeps_the_picture_in_view
    test_idle_in_every_state
    test_keys_from_a_pipe_held_open
    test_int34_says_no_mouse_and_ends_on_shift
    test_screens_match_the_unix_build)
fi

failed=()
for test in "${tests[@]}"; do
  [[ $test =~ $pattern ]] || continue
  echo "[ RUN      ] $test"
  set +e
  (
    set -eE
    trap 'echo "  failed: $BASH_COMMAND (${BASH_SOURCE[0]##*/} line $LINENO)"' ERR
    "$test"
  )
  status=$?
  set -e
  session_kill
  unix_stop
  if [ $status -eq 0 ]; then
    echo "[       OK ] $test"
  else
    echo "[  FAILED  ] $test"
    failed+=("$test")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed in wine's console: ${failed[*]}"
  exit 1
fi
echo "all end-to-end tests in wine's console passed"
