#!/usr/bin/env bash
# Builds the program and the benchmarks in build-bench/ (Release) and runs
# them all: the whole program through a pseudo-terminal, then the in-process
# kernels.  Prints one table of figures, references and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
command -v jq >/dev/null || { echo "bench/run.sh needs jq (Debian package jq)" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMAUSMENU_BENCH=ON -DMAUSMENU_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target mausmenu spin_wait pty_bench bench_kernels >/dev/null

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo
echo "== whole program in an 80x25 pseudo-terminal (indexed colours unless noted) =="
"$dir/bench/pty_bench" "$dir/mausmenu" "$dir/bench/spin_wait"
echo

echo "== in-process kernels (Google Benchmark, median of 5) =="
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$dir/bench/bench_kernels" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.3 --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1
printf '%-46s %14s  %s\n' "kernel" "measured" "goal / note"
jq -r '.benchmarks[] | select(.aggregate_name == "median") |
  [.run_name,
   (if .time_per_pass then "\(.time_per_pass * 1e9 | floor) ns/pass"
    elif .bytes_per_second then "\(.bytes_per_second / 1048576 | floor) MiB/s"
    elif .items_per_second then "\(.items_per_second / 1e6 | floor) M/s"
    else "\(.real_time | floor) ns" end),
   # The goal of a pass: 880 ns as measured before the call routine ran on its
   # 8086 core, plus the 200 ns that one routine call may cost.
   (if .run_name == "BM_TestScreenPass" then
      "< 1080 ns: " + (if .time_per_pass < 1.08e-6 then "met" else "MISSED" end) +
      ", \(.bytes_per_pass | . * 100 | floor / 100) B/pass"
    elif .run_name == "BM_PresentPointerMoveTrueColor" then
      "\(.bytes) B, <= 64 B: " + (if .bytes <= 64 then "met" else "MISSED" end)
    elif .run_name == "BM_CallMouseDriver" then
      "< 200 ns: " + (if .real_time < 200 then "met" else "MISSED" end)
    elif .bytes_per_pass != null then "\(.bytes_per_pass) B/pass"
    elif .bytes != null then "\(.bytes) B"
    else "" end)] | @tsv' "$json" |
  while IFS=$'\t' read -r name measured note; do
    printf '%-46s %14s  %s\n' "$name" "$measured" "$note"
  done
