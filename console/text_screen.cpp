#include "console/text_screen.h"

#include <cstddef>

#include "console/failure.h"

namespace console {

TextScreen text_screen;

namespace {

using terminal::Cell;
using terminal::kColumns;
using terminal::kRows;

// Rows 1 to kScrollRows scroll; the rows below them never move.
constexpr int kScrollRows = 24;
// Print zones are kZoneWidth columns wide from column 1; from the last
// zone's start on, NextZone goes to a new line.
constexpr int kZoneWidth = 14;
constexpr int kLastZoneStart = 57;
// The column after the last one: a wrap is pending.
constexpr int kWrapColumn = kColumns + 1;

constexpr std::string_view kFaultPrefix = "Unzulaessiger Funktionsaufruf in ";

Cell& CellAt(int row, int column) {
  return text_screen.cells[static_cast<std::size_t>(terminal::CellIndex(row, column))];
}

Cell Blank() { return Cell{' ', text_screen.fg, text_screen.bg}; }

// Stores `value` in `target`; the version grows only when the cell changes.
void Store(Cell& target, const Cell& value) {
  if (target == value) return;
  target = value;
  ++text_screen.version;
}

// Sets cells [first, last) to `value`; the version grows once if any changed.
void Fill(Cell* first, Cell* last, const Cell& value) {
  bool changed = false;
  for (Cell* cell = first; cell != last; ++cell) {
    if (*cell == value) continue;
    *cell = value;
    changed = true;
  }
  if (changed) ++text_screen.version;
}

// Rows 2 to kScrollRows move up by one; row kScrollRows becomes blank.
void ScrollUp() {
  for (int row = 1; row < kScrollRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      Store(CellAt(row, column), CellAt(row + 1, column));
  }
  Cell* last_row = &CellAt(kScrollRows, 1);
  Fill(last_row, last_row + kColumns, Blank());
}

void Newline() {
  if (text_screen.row >= kScrollRows) {
    ScrollUp();
    text_screen.row = kScrollRows;
  } else {
    ++text_screen.row;
  }
  text_screen.column = 1;
}

// Blanks up to the next zone start, or a Newline from the last zone on.
void NextZone() {
  if (text_screen.column >= kLastZoneStart) {
    Newline();
    return;
  }
  const int next_zone = ((text_screen.column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  Cell* first = &CellAt(text_screen.row, text_screen.column);
  Fill(first, first + (next_zone - text_screen.column), Blank());
  text_screen.column = next_zone;
}

// An item that does not fit in the rest of the row starts on the next one,
// unless it already starts in column 1.
void FitItem(std::size_t length) {
  if (text_screen.column == 1) return;
  if (length > static_cast<std::size_t>(kWrapColumn - text_screen.column)) Newline();
}

// Writes `text` into the cells from `first` on in the current colours; the
// version grows once if any cell changed.  Reads the globals once up front:
// a store to a cell's bytes could alias them and force a reload per cell.
void WriteRun(Cell* first, std::string_view text) {
  const std::uint8_t fg = text_screen.fg;
  const std::uint8_t bg = text_screen.bg;
  bool changed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Cell value{static_cast<std::uint8_t>(text[i]), fg, bg};
    if (first[i] == value) continue;
    first[i] = value;
    changed = true;
  }
  if (changed) ++text_screen.version;
}

// Each character goes to the cursor's cell; one that finds a wrap pending
// first takes a Newline.
void WriteText(std::string_view text) {
  while (!text.empty()) {
    if (text_screen.column >= kWrapColumn) Newline();
    const std::size_t room = static_cast<std::size_t>(kWrapColumn - text_screen.column);
    const std::string_view run = text.substr(0, room);
    WriteRun(&CellAt(text_screen.row, text_screen.column), run);
    text_screen.column += static_cast<int>(run.size());
    text.remove_prefix(run.size());
  }
}

void EndItem(PrintEnd end) {
  switch (end) {
    case PrintEnd::Newline: Newline(); break;
    case PrintEnd::Stay: break;
    case PrintEnd::NextZone: NextZone(); break;
  }
}

std::string FaultReport(std::string_view procedure, int first, int second) {
  std::string report(kFaultPrefix);
  report += procedure;
  report += '(';
  report += std::to_string(first);
  report += ", ";
  report += std::to_string(second);
  report += ')';
  return report;
}

}  // namespace

void ResetTextScreen() {
  text_screen.fg = 7;
  text_screen.bg = 0;
  ClearScreen();
}

void ClearScreen() {
  Fill(text_screen.cells.data(), text_screen.cells.data() + text_screen.cells.size(), Blank());
  text_screen.row = 1;
  text_screen.column = 1;
}

std::optional<std::string> SetColorsFault(int fg, int bg) {
  if (fg >= 0 && fg <= 31 && bg >= 0 && bg <= 15) return std::nullopt;
  return FaultReport("SetColors", fg, bg);
}

void SetColors(int fg, int bg) {
  if (const std::optional<std::string> fault = SetColorsFault(fg, bg)) ConsoleFailure(*fault);
  text_screen.fg = static_cast<std::uint8_t>(fg);
  text_screen.bg = static_cast<std::uint8_t>(bg);
}

std::optional<std::string> LocateFault(int row, int column) {
  if (row >= 1 && row <= kRows && column >= 1 && column <= kColumns) return std::nullopt;
  return FaultReport("Locate", row, column);
}

void Locate(int row, int column) {
  if (const std::optional<std::string> fault = LocateFault(row, column)) ConsoleFailure(*fault);
  text_screen.row = row;
  text_screen.column = column;
}

void PrintText(std::string_view text, PrintEnd end) {
  FitItem(text.size());
  WriteText(text);
  EndItem(end);
}

void PrintNumber(std::int16_t value, PrintEnd end) {
  char buffer[8];
  PrintText(NumberText(value, buffer), end);
}

std::string_view NumberText(std::int16_t value, char (&buffer)[8]) {
  // Widened first: -32768 has no 16-bit magnitude.
  int magnitude = value < 0 ? -int{value} : int{value};
  std::size_t start = sizeof buffer;
  buffer[--start] = ' ';
  do {
    buffer[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  buffer[--start] = value < 0 ? '-' : ' ';
  return std::string_view(buffer + start, sizeof buffer - start);
}

}  // namespace console
