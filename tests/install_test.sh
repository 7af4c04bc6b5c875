#!/usr/bin/env bash
# Checks the install of a built tree: `cmake --install` into a temporary
# prefix, the installed program run once end to end in a detached 80x25 tmux
# session, and the Debian package built by CPack with its contents listed.
# Usage: tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
socket="mausmenu-install-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "install check: $*" >&2
  exit 1
}

# --- cmake --install ---------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/mausmenu share/man/man1/mausmenu.1; do
  [ -f "$prefix/$file" ] || fail "cmake --install put no $file under the prefix"
done
[ -x "$prefix/bin/mausmenu" ] || fail "the installed bin/mausmenu is not executable"
if command -v man >/dev/null; then
  MANPATH=$prefix/share/man man -w mausmenu >/dev/null ||
    fail "man does not find the installed page under $prefix/share/man"
fi

# --- the installed program, once end to end ----------------------------------
# TERM=dumb means no mouse: "Maus nicht gefunden", a key, the end.
screen_text() { tmux -L "$socket" capture-pane -p -t install; }
wait_for() {  # wait_for TEXT: until the pane shows TEXT (5 s at most)
  local i
  for i in $(seq 100); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the installed program never showed \"$1\"; the pane held:
$(screen_text)"
}
tmux -L "$socket" -f /dev/null new-session -d -s install -x 80 -y 25 \
  "env TERM=dumb '$prefix/bin/mausmenu'; echo \"ended with status \$?\"; sleep 60"
wait_for "Maus nicht gefunden"
[ "$(screen_text | head -n 1)" = "Maus nicht gefunden" ] ||
  fail "row 1 is not \"Maus nicht gefunden\""
tmux -L "$socket" send-keys -t install x
wait_for "ended with status 0"

# --- cpack -G DEB ------------------------------------------------------------
command -v dpkg-shlibdeps >/dev/null ||
  fail "dpkg-shlibdeps not found (Debian: dpkg-dev); the package takes its dependencies from it"
cpack_log=$(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" 2>&1) ||
  fail "cpack -G DEB failed:
$cpack_log"
package=$(ls "$work"/package/mausmenu_*.deb)
contents=$(dpkg-deb -c "$package")
echo "$contents"
for file in ./usr/bin/mausmenu ./usr/share/man/man1/mausmenu.1; do
  grep -qE " $file\$" <<<"$contents" || fail "the package holds no $file"
done
depends=$(dpkg-deb -f "$package" Depends)
grep -q 'libc6' <<<"$depends" || fail "the package's dependencies name no libc6: \"$depends\""
echo "install check passed: $(basename "$package"), Depends: $depends"
