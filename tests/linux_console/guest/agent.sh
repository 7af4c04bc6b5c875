#!/bin/sh
# The guest agent, on the virtio console: one command per line from the
# host, one answer line each (fields separated by one space):
#   ping                 -> pong
#   run ID COMMAND...    -> ran ID       COMMAND typed into tty1's shell as
#                                        ". /run/cmd/ID"; its status is kept
#   status ID            -> status ID N  (N the exit status, or "running")
#   settings ID          -> settings ID BEFORE AFTER  tty1's `stty -g` right
#                                        before the command and right after it
#                                        ("-" until then)
#   screen               -> screen N HEX  /dev/vcsa1's N bytes as 2N hex digits:
#                                        rows, columns, cursor x, y, then
#                                        glyph byte and attribute per cell
#   stty                 -> stty SETTINGS  tty1's `stty -g`
#   kbmode               -> kbmode N     tty1's keyboard mode (KDGKBMODE)
#   kbmode set N         -> kbmode N     sets it first (KDSKBMODE), as
#                                        `kbd_mode` would after a kill -9
#   active               -> active N     the console shown (tty N)
#   mouse                -> mouse N      the PS/2 mouse's interrupts so far
#                                        (IRQ 12, one per byte from the mouse)
#   settle N             -> settled N    waits (up to 3 s) until the mouse has
#                                        sent N bytes and gpm sleeps, twice in
#                                        a row 20 ms apart: gpm has read them
#                                        ("unsettled N" when not)
#   pid NAME             -> pid N        the newest process named NAME, or 0
#   signal SIGNAL PID    -> signalled PID  (kill -SIGNAL PID)
#   proc PID             -> proc PID UTIME STIME VOLUNTARY INVOLUNTARY
#                                        CPU ticks and context switches
#                                        ("proc PID gone" when it has ended)
#   writes PID           -> writes PID N  the write system calls the process
#                                        has made so far (syscw of
#                                        /proc/PID/io: write, writev and
#                                        their kin), or "writes PID gone"
#   resize ROWS COLUMNS  -> size ROWS COLUMNS  tty1 made that size (TIOCSWINSZ,
#                                        as `stty rows R cols C` does), the
#                                        size read back
# Anything else -> error WHAT.
stty -echo -onlcr -icrnl
mkdir -p /run/cmd

# run_in_tty1 "ID COMMAND...": the command line kept as it came.
run_in_tty1() {
  id=${1%% *}
  command=${1#"$id"}
  case $id in *[!0-9]* | '') echo "error run needs a numeric id"; return ;; esac
  file=/run/cmd/$id
  # shellcheck disable=SC2016  # $? is for the shell that runs the file
  printf 'stty -g >%s.before\n%s\nrun_status=$?\nstty -g >%s.after\necho $run_status >%s.status\n' \
    "$file" "$command" "$file" "$file" >"$file"
  /bin/guest_tool type /dev/tty1 ". /run/cmd/$id
" && echo "ran $id" || echo "error typing into tty1"
}

command_status() {
  case $1 in *[!0-9]* | '') echo "error status needs a numeric id"; return ;; esac
  if [ -f "/run/cmd/$1.status" ]; then
    echo "status $1 $(cat "/run/cmd/$1.status")"
  else
    echo "status $1 running"
  fi
}

command_settings() {
  case $1 in *[!0-9]* | '') echo "error settings needs a numeric id"; return ;; esac
  before=$(cat "/run/cmd/$1.before" 2>/dev/null || echo -)
  after=$(cat "/run/cmd/$1.after" 2>/dev/null || echo -)
  echo "settings $1 $before $after"
}

send_signal() {
  signal=${1%% *}
  pid=${1#* }
  case $signal$pid in *[!0-9A-Z]* | '') echo "error signal needs a name and a pid"; return ;; esac
  kill -"$signal" "$pid" && echo "signalled $pid" || echo "error kill -$signal $pid"
}

keyboard_mode() {
  case $1 in
    '') ;;
    "set "[0-4]) /bin/guest_tool kbmode /dev/tty1 "${1#set }" || return ;;
    *) echo "error kbmode takes nothing or set 0-4"; return ;;
  esac
  echo "kbmode $(/bin/guest_tool kbmode /dev/tty1)"
}

mouse_interrupts() {
  awk '$1 == "12:" { n = 0; for (i = 2; i <= NF && $i ~ /^[0-9]+$/; i++) n += $i; print n }' \
    /proc/interrupts
}

settle_mouse() {
  case $1 in *[!0-9]* | '') echo "error settle needs a byte count"; return ;; esac
  gpm=$(pidof gpm | tr ' ' '\n' | sort -n | tail -n 1)
  quiet=0 tries=0
  while [ $tries -lt 150 ]; do
    count=$(mouse_interrupts)
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$gpm/stat" 2>/dev/null)
    if [ "$count" -ge "$1" ] && [ "$state" = S ]; then quiet=$((quiet + 1)); else quiet=0; fi
    [ $quiet -ge 2 ] && { echo "settled $count"; return; }
    usleep 20000
    tries=$((tries + 1))
  done
  echo "unsettled $count"
}

screen() {
  bytes=$(wc -c </dev/vcsa1)
  echo "screen $bytes $(od -An -v -tx1 /dev/vcsa1 | tr -d ' \n')"
}

process_figures() {
  case $1 in *[!0-9]* | '') echo "error proc needs a pid"; return ;; esac
  [ -r "/proc/$1/stat" ] || { echo "proc $1 gone"; return; }
  # stat's fields from the third (after the name in parentheses) on: utime
  # (field 14) and stime (15) become $13 and $14.
  # shellcheck disable=SC2046  # the fields are split on purpose
  set -- "$1" $(sed 's/.*) //' "/proc/$1/stat")
  ticks="${13} ${14}"
  voluntary=$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$1/status")
  involuntary=$(sed -n 's/^nonvoluntary_ctxt_switches:[[:space:]]*//p' "/proc/$1/status")
  echo "proc $1 $ticks $voluntary $involuntary"
}

write_calls() {
  case $1 in *[!0-9]* | '') echo "error writes needs a pid"; return ;; esac
  calls=$(sed -n 's/^syscw:[[:space:]]*//p' "/proc/$1/io" 2>/dev/null)
  [ -n "$calls" ] || { echo "writes $1 gone"; return; }
  echo "writes $1 $calls"
}

resize_console() {
  case $1 in *[!0-9\ ]* | '' | *' '*' '*) echo "error resize needs rows and columns"; return ;; esac
  stty rows "${1% *}" cols "${1#* }" </dev/tty1 || { echo "error stty rows ${1% *} cols ${1#* }"; return; }
  echo "size $(stty size </dev/tty1)"
}

while read -r verb rest; do
  case $verb in
    ping) echo pong ;;
    run) run_in_tty1 "$rest" ;;
    status) command_status "$rest" ;;
    settings) command_settings "$rest" ;;
    signal) send_signal "$rest" ;;
    screen) screen ;;
    stty) echo "stty $(stty -g </dev/tty1)" ;;
    kbmode) keyboard_mode "$rest" ;;
    mouse) echo "mouse $(mouse_interrupts)" ;;
    settle) settle_mouse "$rest" ;;
    active) echo "active $(sed 's/^tty//' /sys/class/tty/tty0/active)" ;;
    pid) echo "pid $( (pidof "$rest" || echo 0) | tr ' ' '\n' | sort -n | tail -n 1)" ;;
    proc) process_figures "$rest" ;;
    writes) write_calls "$rest" ;;
    resize) resize_console "$rest" ;;
    *) echo "error unknown command" ;;
  esac
done
