#!/usr/bin/env bash
# The program on tty1 of the Linux console test machine (tests/linux_console:
# its initramfs, its boot, its harness), gpm running: CPU ticks and context
# switches while it waits at the start, in the menu, on the test screen and
# at the return bar, beside gpm's; the write system calls and context
# switches of single-cell pointer moves.  Prints the tables; exit 0 also
# where the machine cannot be had (a "skipped: ..." line says why).
#   bench/linux_console/run.sh [BUILD_DIR [SECONDS]]
# BUILD_DIR (build-bench-console unless given) is configured here as a
# Release build with the tests and the benchmarks when it has no cache yet;
# each idle figure is taken over SECONDS (5 unless given).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench-console}
seconds=${2:-5}
[[ $seconds =~ ^[1-9][0-9]{0,2}$ ]] || { echo "SECONDS must be 1 to 600" >&2; exit 2; }
# shellcheck source=tests/linux_console/initramfs.sh
source "$root/tests/linux_console/initramfs.sh"
# shellcheck source=tests/linux_console/machine.sh
source "$root/tests/linux_console/machine.sh"

skip() {
  echo "skipped: $* (the figures on a Linux console in a virtual machine)"
  exit 0
}

missing=$(machine_missing_tool)
[ -z "$missing" ] || skip "$missing not found"
busybox_is_static || skip "busybox is not linked statically (Debian: busybox-static)"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMAUSMENU_TESTS=ON \
    -DMAUSMENU_BENCH=ON >/dev/null
fi
build=$(cd "$build" && pwd)
work=$build/linux_console
mkdir -p "$work/cache"
cmake --build "$build" -j 6 --target "${INITRAMFS_TARGETS[@]}" linux_console_figures \
  >"$work/figures-build.log" 2>&1 || { tail -n 40 "$work/figures-build.log"; exit 1; }
download_packages "$work/cache" || skip "the kernel or gpm packages cannot be had"
build_initramfs "$work/cache" "$build" "$work/initramfs" "$work/initramfs.cpio.gz"

gpm_deb=$(compgen -G "$work/cache/gpm_*.deb" | head -n 1)
gpm_version=${gpm_deb##*/gpm_}
echo "machine: QEMU $(qemu-system-x86_64 --version | sed -n 's/^QEMU emulator version \([^ ]*\).*/\1/p')" \
  "(TCG) on $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
  "guest $(cat "$work/cache/kernel"), gpm ${gpm_version%_*.deb}"
trap stop_machine EXIT
boot_machine "$work/cache" "$work"
status=0
MAUSMENU_VM_QMP=$machine_sockets/qmp MAUSMENU_VM_AGENT=$machine_sockets/agent \
  MAUSMENU_VM_OUTPUT=$work MAUSMENU_FIGURES_SECONDS=$seconds \
  "$build/bench/linux_console/linux_console_figures" --gtest_brief=1 || status=1
wait_for_machine_end
[ $status -eq 0 ] || { echo "the figures were not all taken; the kernel's log is in $work/serial.log"; exit 1; }
