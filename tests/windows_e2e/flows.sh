# The flows of the end-to-end tests in wine's console window; sourced by
# run.sh after harness.sh and screens.sh, and by bench/windows/run.sh for
# its steps.  Each test_* function runs under `set -e` in a subshell of its
# own: the first step that fails ends it.

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  [ "$2" = "$3" ] && return 0
  echo "$1: got \"$2\", expected \"$3\""
  return 1
}

# From the start to the menu with the pointer at the centre cell.
reach_menu() {
  wait_for "the two lines that confirm the mouse" shows_screen "$START_SCREEN"
  key x
  wait_for "the menu with the pointer at the centre cell" \
    shows_menu_with_pointer $CENTRE_ROW $CENTRE_COLUMN $POINTER_ON_BLACK
}

point_in_menu() {
  move_to "$1" "$2"
  wait_for "the menu with the pointer at row $1, column $2" shows_menu_with_pointer "$1" "$2" "$3"
}

# After program n ended: status 0, the console's modes, cursor, window and
# buffer as before it, and cmd.exe reads what is typed now (after TYPED_AHEAD,
# the keys the program left in the console's input).
expect_console_handed_back() {
  local n=$1 typed_ahead=${2:-}
  wait_for_file "status$n"
  expect_eq "exit status" "$(record "status$n")" 0
  expect_eq "the console after the end" "$(modes_of "after$n")" "$(modes_of "before$n")"
  move_to 20 70
  press $LEFT
  release $LEFT
  type_text "done"
  key Return
  wait_for_file "line$n"
  expect_eq "the line cmd.exe read" "$(record "line$n")" "L${typed_ahead}done"
}

# The harness itself: the console window's glyphs, the pointer's cell and a
# key reach a program of our own; Esc ends it.
test_harness_reaches_the_console() {
  session_start input_echo.exe
  wait_for "the ready line with ☺" shows_at 1 1 "input echo ready ☺"
  attr_is 1 1 1F
  move_to 6 11
  wait_for "the pointer at column 11, row 6" shows_at 2 1 "mouse 10,5 buttons=0 "
  key shift
  wait_for "Shift's key-up" shows_at 2 1 "key 16 down=0 char=0 "
  key Escape
  expect_console_handed_back 1
}

# A held click on each answer shows it while held, with the return bar; a
# key leads back to the menu; Esc at the bar ends.
test_each_answer_a_key_back_and_esc_ends() {
  session_start mausmenu.exe
  reach_menu
  point_in_menu 4 12 $POINTER_ON_BLUE
  point_in_menu 12 40 $POINTER_ON_BLACK
  local row
  for row in 3 4 5; do
    point_in_menu "$row" 12 $POINTER_ON_BLUE
    press $LEFT
    wait_for "the answer of row $row with the button held" shows_answer "$row"
    release $LEFT
    key x
    wait_for "the menu again" shows_screen "$MENU_SCREEN"
  done
  move_to 4 12
  press $LEFT
  wait_for "the answer of row 4 once more" shows_answer 4
  release $LEFT
  key Escape
  wait_for "the cleared screen" shows_screen "$BLANK_SCREEN"
  expect_console_handed_back 1
  attr_is 4 12 "$(screen_attr 4 13)"  # the pointer's cell in its own attribute
}

# Both buttons and the position in driver units (8 per cell) on the test
# screen; a key, the bar over the test screen, Esc.
test_the_test_screen_shows_both_buttons_and_the_position() {
  session_start mausmenu.exe
  reach_menu
  point_in_menu 6 10 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the test screen with the left button down at (72, 40)" shows_test_values -1 0 72 40
  press $RIGHT
  wait_for "both buttons down" shows_test_buttons -1 -1
  move_to 15 60
  wait_for "both buttons down at (472, 112)" shows_test_values -1 -1 472 112
  release $LEFT
  wait_for "the right button alone down" shows_test_buttons 0 -1
  release $RIGHT
  wait_for "both buttons up at (472, 112)" shows_test_values 0 0 472 112
  key x
  wait_for "the return bar over the test screen" shows_at 24 12 "$RETURN_BAR"
  shows_at 5 1 "$TEST_HEADING"
  key Escape
  wait_for "the cleared screen" shows_screen "$BLANK_SCREEN"
  expect_console_handed_back 1
}

# Keys typed while the menu waits for a click stay queued; "[ Beenden ]"
# ends, and they reach cmd.exe, which reads them as the start of its line.
test_beenden_hands_typed_keys_to_cmd() {
  session_start mausmenu.exe
  reach_menu
  point_in_menu 7 12 $POINTER_ON_BLUE
  type_text "abc"
  sleep 0.3  # nothing to see: the menu does not read keys
  press $LEFT
  wait_for_file status1
  release $LEFT
  # cmd.exe's `set /p` echoes the keys it finds, from where the cursor stood.
  wait_for "the cleared screen with cmd.exe echoing abc" shows_screen "$(expected_screen 1 abc)"
  attr_is 7 12 "$(screen_attr 7 13)"
  expect_console_handed_back 1 abc
}

# The program twice in one console: the second run starts as the first did
# and finds the console as the first left it.
test_a_second_run_starts_afresh() {
  session_start mausmenu.exe mausmenu.exe
  reach_menu
  point_in_menu 7 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for_file status1
  release $LEFT
  expect_console_handed_back 1
  reach_menu
  point_in_menu 5 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the answer of row 5" shows_answer 5
  release $LEFT
  key Escape
  expect_console_handed_back 2
  expect_eq "the console before the second run" "$(modes_of before2)" "$(modes_of before1)"
}

# console_set buffer ROWS | window TOP ROWS: the session's console changed
# as the user's scroll bar or SetConsoleWindowInfo changes it.
console_set() { (cd "$E2E_C" && wine console_probe.exe "$1" cmd.exe "${@:2}"); }

# The window scrolled within a larger buffer (no record says so) and made
# lower than 24 rows: the menu is read back at the visible top-left, a
# click there selects, the notice shows, and the end and the keys handed
# to cmd.exe follow the window too.
test_a_scrolled_or_lower_window_keeps_the_picture_in_view() {
  session_start mausmenu.exe
  reach_menu
  console_set buffer 60
  console_set window 20 25
  move_to 4 12  # the move's record wakes the program
  wait_for "the menu at the scrolled window's top-left" \
    shows_menu_with_pointer 4 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the answer of the click there" shows_answer 4
  release $LEFT
  key x
  wait_for "the menu again" shows_screen "$MENU_SCREEN"
  console_set window 20 23
  move_to 5 12
  wait_for "the notice in 80x23" shows_at 1 1 "$SMALL_WINDOW_NOTICE"
  console_set window 30 25
  point_in_menu 7 12 $POINTER_ON_BLUE
  type_text "abc"
  sleep 0.3  # nothing to see: the menu does not read keys
  press $LEFT
  wait_for_file status1
  release $LEFT
  expect_eq "exit status" "$(record status1)" 0
  wait_for "cmd.exe echoing abc at the window's top-left" shows_screen "$(expected_screen 1 abc)"
}

# expect_idle WHAT PID: no CPU tick and no context switch in 3 s.
expect_idle() {
  local ticks switches
  sleep 0.5  # the last paint's aftermath
  ticks=$(cpu_ticks "$2") switches=$(context_switches "$2")
  sleep 3
  expect_eq "CPU ticks in 3 s $1" $(($(cpu_ticks "$2") - ticks)) 0
  expect_eq "context switches in 3 s $1" $(($(context_switches "$2") - switches)) 0
}

# 0 CPU while waiting: at the start, in the menu, at the return bar, on the
# test screen.
test_idle_in_every_state() {
  session_start mausmenu.exe
  wait_for "the two lines that confirm the mouse" shows_screen "$START_SCREEN"
  local pid
  pid=$(wine_pid mausmenu.exe)
  expect_idle "at the start" "$pid"
  key x
  wait_for "the menu" shows_screen "$MENU_SCREEN"
  expect_idle "in the menu" "$pid"
  point_in_menu 4 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the answer" shows_answer 4
  release $LEFT
  expect_idle "at the return bar" "$pid"
  key x
  point_in_menu 6 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the test screen" shows_test_buttons -1 0
  release $LEFT
  wait_for "the test screen, button up" shows_test_buttons 0 0
  expect_idle "on the test screen" "$pid"
  key x
  wait_for "the return bar" shows_at 24 12 "$RETURN_BAR"
  key Escape
  expect_console_handed_back 1
}

# Standard input a pipe held open: keys come from it, the mouse from the
# console, and the waits for it are as idle as the console's; the pipe's
# end ends the program where it stands, its last screen left as it was.
test_keys_from_a_pipe_held_open() {
  session_start "console_probe.exe pipe feed mausmenu.exe"
  wait_for "the two lines that confirm the mouse" shows_screen "$START_SCREEN"
  local pid
  pid=$(wine_pid mausmenu.exe)
  expect_idle "at the start, reading the pipe" "$pid"
  printf x >>"$E2E_C/feed"
  wait_for "the menu, after x from the pipe" shows_screen "$MENU_SCREEN"
  point_in_menu 4 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the answer" shows_answer 4
  release $LEFT
  expect_idle "at the return bar, reading the pipe" "$pid"
  printf x >>"$E2E_C/feed"
  wait_for "the menu again" shows_screen "$MENU_SCREEN"
  point_in_menu 5 12 $POINTER_ON_BLUE
  press $LEFT
  wait_for "the answer of row 5" shows_answer 5
  release $LEFT
  touch "$E2E_C/feed.end"
  wait_for_file status1
  wait_for "the answer left standing" shows_answer 5
  expect_console_handed_back 1
}

# A routine that raises CD,34 reaches no driver: "Maus nicht gefunden", and
# the wait ends on Shift alone, not on a click; the message stays.
test_int34_says_no_mouse_and_ends_on_shift() {
  session_start mausmenu34.exe
  wait_for "the no-mouse message" shows_screen "$NO_MOUSE_SCREEN"
  local pid
  pid=$(wine_pid mausmenu34.exe)
  expect_idle "in the key wait" "$pid"
  move_to 10 20
  press $LEFT
  release $LEFT
  press $RIGHT
  release $RIGHT
  sleep 1
  if [ -e "$E2E_C/status1" ]; then echo "a click ended the wait"; return 1; fi
  key shift
  wait_for_file status1
  read_screen
  shows_screen "$NO_MOUSE_SCREEN" || { echo "the message did not stay"; return 1; }
  expect_console_handed_back 1
}

# both_point ROW COLUMN [B]: the real pointer, and a motion report to the
# Unix build (b 35 with no button held, 32 with the left one, as xterm).
both_point() { move_to "$1" "$2" && unix_mouse "${3:-35}" M "$1" "$2"; }
# both_button DOWN_OR_UP X_BUTTON ROW COLUMN
both_button() {
  local report=0
  [ "$2" = $RIGHT ] && report=2
  if [ "$1" = down ]; then press "$2" && unix_mouse $report M "$3" "$4"; else
    release "$2" && unix_mouse $report m "$3" "$4"
  fi
}
both_key() { key "$1" && unix_key "$1"; }

# The same steps in wine's console and in the Unix build under tmux: every
# screen on the way agrees cell for cell, characters and attributes (the
# pointer's cell included; a blank cell by its background).
test_screens_match_the_unix_build() {
  if [ -z "${UNIX_PROGRAM:-}" ]; then
    echo "  skipped: $(unix_missing_tool) not found, no Unix build to compare with"
    return 0
  fi
  session_start mausmenu.exe
  unix_start
  matches_unix "the start"
  both_key x
  matches_unix "the menu, the pointer at the centre"
  local row
  for row in 3 4 5; do
    both_point "$row" 12
    matches_unix "the menu, the pointer on row $row"
    both_button down $LEFT "$row" 12
    matches_unix "the answer of row $row with the button held"
    both_button up $LEFT "$row" 12
    matches_unix "the answer of row $row, the button up"
    both_key x
    matches_unix "the menu again after row $row"
  done
  both_point 6 10
  both_button down $LEFT 6 10
  matches_unix "the test screen with the left button down"
  both_button down $RIGHT 6 10
  both_point 15 60 32
  matches_unix "the test screen with both buttons down at row 15, column 60"
  both_button up $LEFT 15 60
  both_button up $RIGHT 15 60
  matches_unix "the test screen with both buttons up"
  both_key x
  matches_unix "the return bar over the test screen"
  both_key Escape
  matches_unix "the last picture after Esc"
  unix_stop
}
