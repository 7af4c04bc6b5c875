/*
 * Turns colour pairs into short hex text and folds equal neighbours, so a whole screen row
 * compares as one string.
 */
#include "tests/support/color_runs.h"

#include <cstdio>

namespace test_support {

std::string AttributeText(int fg, int bg) {
  char text[8];
  // Masking keeps each colour to one digit: foreground 31 on background 1 gives "11F".
  std::snprintf(text, sizeof text, "%s%X%X", fg >= 16 ? "1" : "", bg & 15, fg & 15);
  return text;
}

std::string Runs(const std::vector<std::string>& cells) {
  std::string runs;
  std::size_t first = 0;
  while (first < cells.size()) {
    std::size_t end = first;
    while (end < cells.size() && cells[end] == cells[first]) ++end;
    if (!runs.empty()) runs += ' ';
    runs += cells[first] + "x" + std::to_string(end - first);
    first = end;
  }
  return runs;
}

}  // namespace test_support
