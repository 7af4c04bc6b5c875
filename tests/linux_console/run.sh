#!/usr/bin/env bash
# The program on a Linux text console, end to end, in a virtual machine:
# downloads (once, cached under BUILD_DIR/linux_console/cache) the Debian
# kernel and gpm, builds an initramfs with busybox, gpm, the program and a
# guest agent, boots it once in QEMU (software emulation) and runs
# linux_console_tests against it.  Exit 0 when every flow passed or when
# what it needs cannot be had (a "skipped: ..." line says what), 1 when a
# flow failed.
#   tests/linux_console/run.sh BUILD_DIR [GTEST_FILTER]
# BUILD_DIR is a configured build with the tests (-DMAUSMENU_TESTS=ON); the
# program, its CD,34 form, the test program and the guest's helper are built
# in it first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [GTEST_FILTER]" >&2; exit 2; }
build=$(cd "$1" && pwd)
filter=${2:-*}
# shellcheck source=tests/linux_console/initramfs.sh
source "$here/initramfs.sh"
# shellcheck source=tests/linux_console/machine.sh
source "$here/machine.sh"

skip() {
  echo "skipped: $* (the tests on a Linux console in a virtual machine)"
  exit 0
}

# The wall-clock seconds since $1 (date +%s.%N), one decimal.
seconds_since() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - start }'; }

missing=$(machine_missing_tool)
[ -z "$missing" ] || skip "$missing not found"
busybox_is_static || skip "busybox is not linked statically (Debian: busybox-static)"

[[ $(cmake --build "$build" --target help 2>/dev/null) == *linux_console_tests* ]] || {
  echo "$build has no target linux_console_tests: configure it with -DMAUSMENU_TESTS=ON" >&2
  exit 2
}

work=$build/linux_console
mkdir -p "$work/cache"
step=$(date +%s.%N)
download_packages "$work/cache" || skip "the kernel or gpm packages cannot be had"
echo "download: $(seconds_since "$step") s"

step=$(date +%s.%N)
cmake --build "$build" --target "${INITRAMFS_TARGETS[@]}" linux_console_tests \
  >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; exit 1; }
echo "build: $(seconds_since "$step") s"

step=$(date +%s.%N)
build_initramfs "$work/cache" "$build" "$work/initramfs" "$work/initramfs.cpio.gz"
echo "initramfs: $(seconds_since "$step") s ($(du -k "$work/initramfs.cpio.gz" | cut -f1) KiB)"

trap stop_machine EXIT

step=$(date +%s.%N)
boot_machine "$work/cache" "$work"

status=0
MAUSMENU_VM_QMP=$machine_sockets/qmp MAUSMENU_VM_AGENT=$machine_sockets/agent MAUSMENU_VM_OUTPUT=$work \
  "$build/tests/linux_console/linux_console_tests" --gtest_filter="$filter" || status=1
wait_for_machine_end
echo "boot, flows and power-off: $(seconds_since "$step") s"
if [ $status -ne 0 ]; then
  echo "the kernel's log is in $work/serial.log"
  echo "failed on the Linux console"
  exit 1
fi
echo "all tests on the Linux console passed"
