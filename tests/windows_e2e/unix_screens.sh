# The Unix build's screens, to compare with wine's cell for cell; sourced
# after harness.sh.  The Unix program runs in a detached tmux session of
# 80x25 on a server of its own, driven with keys and SGR mouse reports
# (the bytes an xterm sends), and its screen is read with `capture-pane -e`
# into the format of read_screen: 25 lines "T" + the characters, 25 lines
# "A" + the PC attributes in hex.

# The first tool the comparison needs that is missing, or nothing.
unix_missing_tool() { command -v tmux >/dev/null || echo tmux; }

# unix_build BUILD_DIR: the Unix program, as the README builds it.
unix_build() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  mkdir -p "$1"
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DMAUSMENU_TESTS=OFF -DMAUSMENU_BENCH=OFF \
    >"$1/build.log" 2>&1 && cmake --build "$1" -j 4 --target mausmenu >>"$1/build.log" 2>&1 ||
    { echo "the Unix build failed:"; tail -n 40 "$1/build.log"; return 1; }
  UNIX_PROGRAM=$1/mausmenu
}

unix_tmux() { tmux -L "mausmenu-wine-$$" -f "$E2E_DIR/tmux.conf" "$@"; }

# unix_start: the Unix program in a fresh tmux session.
unix_start() {
  printf 'set -g status off\n' >"$E2E_DIR/tmux.conf"
  unix_tmux kill-server 2>/dev/null || true
  unix_tmux new-session -d -x 80 -y 25 -s unix \
    "env TERM=tmux-256color COLORTERM= LC_ALL=C.UTF-8 $UNIX_PROGRAM; sleep 600"
}
unix_stop() { [ -z "${E2E_DIR:-}" ] || unix_tmux kill-server 2>/dev/null || true; }
unix_key() { unix_tmux send-keys -t unix "$1"; }
# unix_mouse B M|m ROW COLUMN: one SGR report (b 0 left, 2 right, 35 motion).
unix_mouse() { unix_tmux send-keys -t unix -l $'\e'"[<$1;$4;$3$2"; }

# The PC colour of SGR colour parameter n (30-37 / 90-97 / 40-47 / 100-107).
sgr_pc_colour() {
  local ansi=$(($1 % 10)) bright=0
  [ "$1" -ge 90 ] && bright=8
  echo $(((ansi & 2) | (ansi & 1) << 2 | (ansi & 4) >> 2 | bright))
}

# unix_read_screen: the tmux pane into $E2E_DIR/unix_screen.  The terminal's
# default colours count as light grey on black (the program always sends
# both); cells tmux left out at a row's end carry the colours in effect.
unix_read_screen() {
  local capture line i char params parameter fg=7 bg=0 reverse=0 text attrs cells attr=07
  capture=$(unix_tmux capture-pane -p -e -N -t unix) || return 1
  local texts=() attr_rows=()
  while IFS= read -r line || [ -n "$line" ] || [ ${#texts[@]} -lt 25 ]; do
    text="" attrs="" cells=0 i=0
    while [ $i -lt ${#line} ]; do
      char=${line:i:1}
      if [ "$char" = $'\e' ] && [ "${line:i+1:1}" = "[" ]; then
        params=${line:i+2}
        params=${params%%m*}
        i=$((i + 3 + ${#params}))
        for parameter in ${params//;/ }; do
          case $parameter in
            0) fg=7 bg=0 reverse=0 ;;
            7) reverse=1 ;;
            27) reverse=0 ;;
            39) fg=7 ;;
            49) bg=0 ;;
            3[0-7] | 9[0-7]) fg=$(sgr_pc_colour "$parameter") ;;
            4[0-7] | 10[0-7]) bg=$(sgr_pc_colour "$parameter") ;;
          esac
        done
        if [ $reverse = 1 ]; then printf -v attr '%X%X' "$fg" "$bg"; else printf -v attr '%X%X' "$bg" "$fg"; fi
        continue
      fi
      text+=$char attrs+=$attr
      cells=$((cells + 1)) i=$((i + 1))
    done
    while [ $cells -lt 80 ]; do
      text+=" " attrs+=$attr
      cells=$((cells + 1))
    done
    texts+=("T$text") attr_rows+=("A$attrs") line=""
  done <<<"$capture"
  [ ${#texts[@]} -eq 25 ] || return 1
  printf '%s\n' "${texts[@]}" "${attr_rows[@]}" >"$E2E_DIR/unix_screen"
}

# The 50 lines of screen FILE with the foreground of every blank cell as
# "-": it shows nothing, and tmux keeps none for cells it holds as cleared.
without_blank_foregrounds() {
  local texts=() line column attrs
  mapfile -t texts < <(sed -n '1,25p' "$1")
  printf '%s\n' "${texts[@]}"
  local row=0
  while IFS= read -r line; do
    attrs=A
    for column in $(seq 1 80); do
      if [ "${texts[row]:column:1}" = " " ]; then
        attrs+=${line:2*column-1:1}-
      else
        attrs+=${line:2*column-1:2}
      fi
    done
    printf '%s\n' "$attrs"
    row=$((row + 1))
  done < <(sed -n '26,50p' "$1")
}

# matches_unix WHAT: reads both screens until their 50 lines agree (the
# programs paint on their own time); fails showing the rows that differ.
matches_unix() {
  local deadline=$((SECONDS + E2E_WAIT_LIMIT))
  while :; do
    if read_screen && unix_read_screen &&
      cmp -s <(without_blank_foregrounds "$E2E_DIR/screen") \
        <(without_blank_foregrounds "$E2E_DIR/unix_screen"); then
      return 0
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "$1: wine's screen (<) and the Unix build's (>) differ:"
      diff <(without_blank_foregrounds "$E2E_DIR/screen") \
        <(without_blank_foregrounds "$E2E_DIR/unix_screen") | sed 's/^/  /' || true
      return 1
    fi
    sleep $E2E_POLL
  done
}
