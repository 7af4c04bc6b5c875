#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says,
# then builds the program and every test twice, plainly and under
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs all the tests;
# checks the install and the Debian package of the plain build; builds the
# Windows build and runs its tests under wine. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# Every tracked .cpp and .h as clang-format would write it; prints the files
# that differ and fails if there is one.
check_format() {
  if ! command -v clang-format >/dev/null; then
    echo "clang-format not found: the layout check is skipped" >&2
    return
  fi
  local file unformatted=()
  while IFS= read -r -d '' file; do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done < <(git ls-files -z -- '*.cpp' '*.h')
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not laid out as .clang-format says (run clang-format -i on them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    return 1
  fi
}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# The end-to-end tests once more with the program run under valgrind.
run_e2e_under_valgrind() {
  if ! command -v valgrind >/dev/null; then
    echo "valgrind not found: the end-to-end tests under valgrind are skipped" >&2
    return
  fi
  MAUSMENU_E2E_WRAPPER="valgrind --error-exitcode=1 -q" build/tests/e2e_tests
}

# Each fuzzer for MAUSMENU_FUZZ_SECONDS (60 unless set; 0 skips them), all
# at the same time, when clang is there.
run_fuzzers() {
  local seconds=${MAUSMENU_FUZZ_SECONDS:-60}
  [ "$seconds" -gt 0 ] || return 0
  if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: the fuzzers are skipped" >&2
    return
  fi
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMAUSMENU_WERROR=ON -DMAUSMENU_TESTS=OFF -DMAUSMENU_BENCH=OFF -DMAUSMENU_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j "$jobs"
  local pids=() fuzzer
  for fuzzer in key_decoder_fuzzer mouse_report_fuzzer input_path_fuzzer windows_records_fuzzer \
    key_codes_fuzzer; do
    mkdir -p "build-fuzz/corpus/$fuzzer"
    "build-fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict=fuzz/input.dict -artifact_prefix="build-fuzz/$fuzzer-" \
      "build-fuzz/corpus/$fuzzer" >"build-fuzz/$fuzzer.log" 2>&1 &
    pids+=($!)
  done
  local failed=0 i=0
  for fuzzer in key_decoder_fuzzer mouse_report_fuzzer input_path_fuzzer windows_records_fuzzer \
    key_codes_fuzzer; do
    if ! wait "${pids[$i]}"; then
      echo "$fuzzer found a fault:" >&2
      tail -n 40 "build-fuzz/$fuzzer.log" >&2
      failed=1
    fi
    i=$((i + 1))
  done
  return $failed
}

# The real-terminal tests skip themselves when a tool is missing; say so here.
note_missing_x_tools() {
  local tool
  for tool in Xvfb xdotool xterm urxvt script; do
    command -v "$tool" >/dev/null ||
      echo "$tool not found: real-terminal tests that need it are skipped" >&2
  done
}

check_format
note_missing_x_tools
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAUSMENU_WERROR=ON -DMAUSMENU_TESTS=ON -DMAUSMENU_BENCH=ON
tests/install_test.sh build
# The Windows build, cross-built, with its tests under wine (a "skipped: ..."
# line where MinGW-w64 or wine is missing).
tests/windows/run_under_wine.sh build-windows
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DMAUSMENU_WERROR=ON -DMAUSMENU_TESTS=ON -DMAUSMENU_BENCH=OFF \
  -DMAUSMENU_SANITIZE=ON
run_e2e_under_valgrind
run_fuzzers
# The program on a Linux text console in a virtual machine, with gpm (a
# "skipped: ..." line where QEMU, a static busybox or the packages are missing).
tests/linux_console/run.sh build
# The program in wine's console window (skips itself where a tool is missing),
# its screens compared with those of the Unix program built above.
E2E_UNIX_PROGRAM=build/mausmenu tests/windows_e2e/run.sh
echo "all tests passed"
