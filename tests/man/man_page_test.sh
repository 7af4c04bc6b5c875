#!/usr/bin/env bash
# The manual page renders without a single warning, and shows the program's
# screen texts byte for byte (rendered as UTF-8, where the a with umlaut is
# C3 A4), its options, with the program's version in its title line.
# Usage: man_page_test.sh PATH/mausmenu.1 VERSION
set -euo pipefail
page=$1 version=$2
skip=77
if ! command -v groff >/dev/null; then
  echo "groff not found (Debian: groff-base): the manual page is not checked" >&2
  exit $skip
fi

failed=0
# Every warning groff knows of (-ww), with the man macros, as man would run it.
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff -man -ww warns:\n%s\n' "$warnings" >&2
  failed=1
fi
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf 'man --warnings warns:\n%s\n' "$warnings" >&2
    failed=1
  fi
fi

rendered=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou -rLL=80n "$page" 2>/dev/null | sed 's/ *$//')
texts=(
  "Maus nicht gefunden"
  " Maus gefunden und initialisiert"
  " ... weiter mit beliebiger Taste"
  "    [ Aufraeumen    ]"
  "    [ Schlafen      ]"
  "    [ Ins Kino gehen]"
  "    [ Maus testen   ]"
  "    [ Beenden       ]"
  " Klicke auf die gewuenschte Funktion"
  $' Du hast Aufraeumen gew\xc3\xa4hlt'
  $' Du hast Schlafen gew\xc3\xa4hlt'
  " Du hast Ins Kino gehen gewaehlt"
  "Maus-Test ... beenden mit beliebiger Tastatur-Taste"
  "  Linke Maustaste:  0       Rechte Maustaste:  0"
  "  X-Position:  320          Y-Position:  96"
  "  Zum Menue [beliebige Tastatur-Taste]    Beenden [Esc]"
  "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern"
)
for text in "${texts[@]}"; do
  # Example lines stand indented by 7 cells, on a line of their own.
  if ! grep -qxF -- "       $text" <<<"$rendered"; then
    printf 'the rendered page lacks the line "%s"\n' "$text" >&2
    failed=1
  fi
done
for section in NAME SYNOPSIS OPTIONS DESCRIPTION SCREENS KEYS MOUSE ENVIRONMENT TERMINALS \
               "KEYS TYPED AHEAD" "EXIT STATUS"; do
  grep -qxF -- "$section" <<<"$rendered" || { echo "no section $section" >&2; failed=1; }
done
# The synopsis names both options, the OPTIONS section explains each, and
# EXIT STATUS has the status of a refused argument.
section_of() { awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name) } inside' <<<"$rendered"; }
for option in --help --version; do
  grep -qxF -- "       mausmenu $option" <<<"$(section_of SYNOPSIS)" ||
    { echo "the synopsis lacks \"mausmenu $option\"" >&2; failed=1; }
  grep -qE -- "^       $option( |$)" <<<"$(section_of OPTIONS)" ||
    { echo "the OPTIONS section does not explain $option" >&2; failed=1; }
done
grep -qE '^       2 ' <<<"$(section_of "EXIT STATUS")" ||
  { echo "EXIT STATUS does not name status 2" >&2; failed=1; }
grep -q "^\.TH MAUSMENU 1 [0-9-]* \"mausmenu $version\"" "$page" ||
  { echo "the title line does not name version $version" >&2; failed=1; }
exit $failed
