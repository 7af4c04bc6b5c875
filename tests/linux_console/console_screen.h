// The console's screen as /dev/vcsa1 gives it: a header of four bytes
// (rows, columns, cursor column, cursor row, both 0-based), then two bytes
// per cell, row by row: the font position of its glyph (code page 437 on
// the VGA text console) and its PC attribute (background * 16 + foreground,
// bit 7 the blink bit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linux_console {

struct ConsoleCell {
  std::uint8_t glyph = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

class ConsoleScreen {
 public:
  // The bytes of /dev/vcsa1; nothing when the header and the cells disagree.
  static std::optional<ConsoleScreen> FromVcsa(std::string_view bytes);
  // The agent's answer "screen N HEX": N bytes as 2N hex digits.
  static std::optional<ConsoleScreen> FromAnswer(std::string_view answer);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The cursor, 1-based.
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }

  // Rows and columns count from 1.
  const ConsoleCell& At(int row, int column) const;
  // The row's glyphs as UTF-8 (code page 437), trailing blanks removed.
  std::string Row(int row) const;
  // All rows so, joined by '\n', trailing blank rows kept as empty lines.
  std::string AllText() const;
  // Every row with its number and its attribute runs ("07x4 1Fx17"), for
  // failure messages.
  std::string Dump() const;

  bool operator==(const ConsoleScreen&) const = default;

 private:
  int rows_ = 0;
  int columns_ = 0;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::vector<ConsoleCell> cells_;
};

}  // namespace linux_console
