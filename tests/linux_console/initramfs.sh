# shellcheck shell=bash
# The test machine's parts, sourced by run.sh: the Debian packages it is
# made of, downloaded and unpacked (never installed), and its initramfs.

# The guest's own files: /init and the agent.
GUEST_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/guest

# The kernel modules the guest loads, in this order after what each
# depends on: the PS/2 mouse, the event devices, the virtio console.
GUEST_MODULES="psmouse evdev virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev
  virtio_pci virtio_console"

busybox_is_static() { [[ $(LC_ALL=C ldd "$(command -v busybox)" 2>&1) == *"not a dynamic"* ]]; }

# The kernel package linux-image-amd64 depends on; the cached one when apt
# has no package lists.
kernel_package() {
  local cache=$1 package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
  [ -n "$package" ] || package=$(cat "$cache/kernel" 2>/dev/null || true)
  echo "$package"
}

# download_packages CACHE: the kernel, gpm and libgpm2 downloaded into CACHE
# unless there already, and unpacked into CACHE/root.
download_packages() {
  local cache=$1 kernel package deb
  kernel=$(kernel_package "$cache")
  [ -n "$kernel" ] || return 1
  for package in "$kernel" gpm libgpm2; do
    if ! compgen -G "$cache/${package}_*.deb" >/dev/null; then
      (cd "$cache" && apt-get download -q "$package" >"$cache/download.log" 2>&1) || return 1
    fi
    for deb in "$cache/${package}"_*.deb; do
      [ -e "$cache/root/.unpacked-${deb##*/}" ] && continue
      dpkg-deb -x "$deb" "$cache/root" && touch "$cache/root/.unpacked-${deb##*/}"
    done
  done
  echo "$kernel" >"$cache/kernel"
}

# kernel_image CACHE: the compressed kernel (bzImage) of the unpacked package.
kernel_image() {
  local kernel
  kernel=$(cat "$1/kernel")
  echo "$1/root/boot/vmlinuz-${kernel#linux-image-}"
}

# module_file CACHE NAME: the module's file in the unpacked kernel package.
module_file() {
  local kernel
  kernel=$(cat "$1/kernel")
  find "$1/root/lib/modules/${kernel#linux-image-}/kernel" \
    -name "$2.ko" -o -name "$2.ko.xz" -o -name "$2.ko.zst" | head -n 1
}

# add_module CACHE DIR NAME: the module, after those it depends on, as an
# uncompressed .ko in DIR/lib/modules, its name appended to DIR/etc/modules.
add_module() {
  local cache=$1 dir=$2 name=$3 file dependency
  grep -qx "$name.ko" "$dir/etc/modules" 2>/dev/null && return 0
  file=$(module_file "$cache" "$name")
  [ -n "$file" ] || { echo "the kernel package has no module $name" >&2; return 1; }
  local target=$dir/lib/modules/$name.ko
  case $file in
    *.xz) xz -dc "$file" >"$target" ;;
    *.zst) zstd -qdc "$file" >"$target" ;;
    *) cp "$file" "$target" ;;
  esac
  for dependency in $(strings "$target" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$cache" "$dir" "$dependency"
  done
  echo "$name.ko" >>"$dir/etc/modules"
}

# copy_libraries CACHE DIR BINARY...: the shared libraries the binaries
# need, at the paths ldd finds them at on this machine, or from the unpacked
# packages where this machine lacks them.
copy_libraries() {
  local cache=$1 dir=$2 binary library name found
  shift 2
  for binary in "$@"; do
    while read -r library; do
      mkdir -p "$dir$(dirname "$library")"
      cp -L "$library" "$dir$library"
    done < <(ldd "$binary" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) (.*/\1/p')
    for name in $(ldd "$binary" | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p'); do
      found=$(find "$cache/root" -name "$name" | head -n 1)
      [ -n "$found" ] || { echo "$binary needs $name, found nowhere" >&2; return 1; }
      mkdir -p "$dir/usr/lib/x86_64-linux-gnu"
      cp -L "$found" "$dir/usr/lib/x86_64-linux-gnu/$name"
    done
  done
}

# The targets of BUILD_DIR build_initramfs takes its programs from.
# shellcheck disable=SC2034  # for the scripts that source this file
INITRAMFS_TARGETS=(mausmenu linux_console_mausmenu34 mausmenu_crashable linux_console_guest_tool)

# build_initramfs CACHE BUILD_DIR DIR OUT: the guest's files in DIR, packed
# as a gzip-compressed cpio archive OUT.
build_initramfs() {
  local cache=$1 build=$2 dir=$3 out=$4 applet module
  rm -rf "$dir"
  mkdir -p "$dir"/{bin,sbin,usr/bin,usr/sbin,etc,proc,sys,dev,run,tmp,root,lib/modules}
  cp "$(command -v busybox)" "$dir/bin/busybox"
  for applet in $(busybox --list); do
    [ -e "$dir/bin/$applet" ] || ln -s busybox "$dir/bin/$applet"
  done
  cp "$GUEST_DIR/init" "$dir/init"
  cp "$GUEST_DIR/agent.sh" "$dir/bin/agent.sh"
  cp "$build/tests/linux_console/linux_console_guest_tool" "$dir/bin/guest_tool"
  cp "$cache/root/usr/sbin/gpm" "$dir/usr/sbin/gpm"
  cp "$build/mausmenu" "$dir/usr/bin/mausmenu"
  # The program raising CD,34, which no driver answers.
  cp "$build/tests/linux_console/mausmenu34" "$dir/bin/mausmenu34"
  # The program that crashes on purpose at a right click (MAUSMENU_TEST_CRASH).
  cp "$build/tests/mausmenu_crashable" "$dir/bin/mausmenu_crashable"
  # libgpm for the program, whether this build links it or not.
  mkdir -p "$dir/usr/lib/x86_64-linux-gnu"
  cp -L "$cache/root/usr/lib/x86_64-linux-gnu/libgpm.so.2" "$dir/usr/lib/x86_64-linux-gnu/"
  copy_libraries "$cache" "$dir" "$dir/usr/sbin/gpm" "$dir/usr/bin/mausmenu" "$dir/bin/mausmenu34" \
    "$dir/bin/mausmenu_crashable"
  if [ -d /usr/lib/locale/C.utf8 ]; then
    mkdir -p "$dir/usr/lib/locale" && cp -r /usr/lib/locale/C.utf8 "$dir/usr/lib/locale/"
  fi
  : >"$dir/etc/modules"
  for module in $GUEST_MODULES; do add_module "$cache" "$dir" "$module"; done
  (cd "$dir" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0 | gzip -1) >"$out"
}
