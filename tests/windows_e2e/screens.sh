# The program's screens and the predicates the flows wait for; sourced
# after harness.sh.  Rows and columns count from 1; attributes are two hex
# digits, background then foreground.

MOUSE_FOUND=" Maus gefunden und initialisiert"
PRESS_ANY_KEY=" ... weiter mit beliebiger Taste"
NO_MOUSE="Maus nicht gefunden"
SMALL_WINDOW_NOTICE="Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern"
RETURN_BAR="  Zum Menue [beliebige Tastatur-Taste]    Beenden [Esc] "
TEST_HEADING="Maus-Test ... beenden mit beliebiger Tastatur-Taste"
CENTRE_ROW=13     # where the pointer stands after the start: (320, 100)
CENTRE_COLUMN=41
POINTER_ON_BLACK=70  # (07h or 0Fh AND 77h) XOR 77h
POINTER_ON_BLUE=60   # (1Fh AND 77h) XOR 77h
LEFT=1 RIGHT=3       # X buttons as xdotool numbers them

# expected_screen ROW TEXT ...: the 25 rows (trailing blanks dropped) of a
# screen that holds each TEXT from column 1 of its ROW, blank elsewhere.
expected_screen() {
  local rows=() row
  for row in $(seq 1 25); do rows[$row]=""; done
  while [ $# -ge 2 ]; do rows[$1]=$2; shift 2; done
  for row in $(seq 1 25); do printf '%s\n' "${rows[$row]}" | sed 's/ *$//'; done
}
START_SCREEN=$(expected_screen 1 "$MOUSE_FOUND" 2 "$PRESS_ANY_KEY")
MENU_SCREEN=$(expected_screen 3 "    [ Aufraeumen    ]" 4 "    [ Schlafen      ]" \
  5 "    [ Ins Kino gehen]" 6 "    [ Maus testen   ]" 7 "    [ Beenden       ]" \
  9 " Klicke auf die gewuenschte Funktion")
BLANK_SCREEN=$(expected_screen)
NO_MOUSE_SCREEN=$(expected_screen 1 "$NO_MOUSE")

# The answers of rows 3 to 5.
answer_of_row() {
  case $1 in
    3) echo " Du hast Aufraeumen gewählt" ;;
    4) echo " Du hast Schlafen gewählt" ;;
    5) echo " Du hast Ins Kino gehen gewaehlt" ;;
  esac
}

shows_screen() { [ "$(screen_text)" = "$1" ]; }
shows_at() { [ "$(screen_cells "$1" "$2" "${#3}")" = "$3" ]; }
attr_is() { [ "$(screen_attr "$1" "$2")" = "$3" ]; }
# The menu, with the pointer's attribute at (row, column).
shows_menu_with_pointer() { shows_screen "$MENU_SCREEN" && attr_is "$1" "$2" "$3"; }
# An answer on row 1, the return bar on row 24 and nothing else.
shows_answer() {
  shows_screen "$(expected_screen 1 "$(answer_of_row "$1")" 24 "           ${RETURN_BAR% }")"
}

# A number as the program prints it: a blank or "-", the digits, a blank.
number_text() { if [ "$1" -lt 0 ]; then echo "-${1#-} "; else echo " $1 "; fi; }
# The test screen's row 7 with buttons (left, right).
shows_test_buttons() {
  local left right
  left=$(printf '%-28s' "  Linke Maustaste: $(number_text "$1")")
  right="Rechte Maustaste: $(number_text "$2")"
  shows_at 5 1 "$TEST_HEADING" && shows_at 7 1 "$left$right"
}
# The test screen's rows 7 and 8 with buttons (left, right) and position (x, y).
shows_test_values() {
  local x_part
  x_part=$(printf '%-28s' "  X-Position: $(number_text "$3")")
  shows_test_buttons "$1" "$2" && shows_at 8 1 "${x_part}Y-Position: $(number_text "$4")"
}

# The modes line of a record without the cursor's position: the input and
# output modes, the cursor's visibility and size, the window and the buffer.
modes_of() { record "$1" | sed 's/ at=[0-9,]*//'; }
