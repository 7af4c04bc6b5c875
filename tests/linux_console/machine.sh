# shellcheck shell=bash
# The test machine booted and ended, sourced by run.sh and by
# bench/linux_console/run.sh (after initramfs.sh): QEMU under software
# emulation with the kernel and initramfs of WORK, its QMP socket and the
# guest agent's virtio console as unix sockets in a short directory of its
# own (a unix socket's path has at most 107 bytes), the kernel's log in
# WORK/serial.log.

# The tools the machine needs; the first one missing, or nothing.
machine_missing_tool() {
  local tool
  for tool in qemu-system-x86_64 busybox cpio gzip apt-get apt-cache dpkg-deb strings ldd; do
    command -v "$tool" >/dev/null || { echo "$tool"; return; }
  done
}

# boot_machine CACHE WORK: starts QEMU in the background; sets
# machine_sockets (the directory holding qmp and agent) and machine_pid.
boot_machine() {
  local cache=$1 work=$2
  machine_sockets=$(mktemp -d /tmp/mausmenu-vm.XXXXXX)
  qemu-system-x86_64 -accel tcg -machine pc -vga std -display none -nic none -m 256 \
    -kernel "$(kernel_image "$cache")" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 loglevel=4 panic=-1 rdinit=/init" -no-reboot \
    -serial "file:$work/serial.log" \
    -qmp "unix:$machine_sockets/qmp,server=on,wait=off" \
    -device virtio-serial-pci -chardev "socket,id=agent,path=$machine_sockets/agent,server=on,wait=off" \
    -device virtconsole,chardev=agent &
  machine_pid=$!
}

# stop_machine: ends QEMU (when still running) and removes the sockets.
stop_machine() {
  [ -z "${machine_pid:-}" ] || kill "$machine_pid" 2>/dev/null || true
  [ -z "${machine_sockets:-}" ] || rm -rf "$machine_sockets"
}

# wait_for_machine_end: the tests power the machine off; waits for QEMU
# up to 5 s, then ends it.
wait_for_machine_end() {
  local _
  for _ in $(seq 50); do
    kill -0 "$machine_pid" 2>/dev/null || break
    sleep 0.1
  done
  stop_machine
  wait "$machine_pid" 2>/dev/null || true
  machine_pid=""
}
