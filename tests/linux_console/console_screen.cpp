// The vcsa dump parsed into cells, and shown as text for messages.
#include "tests/linux_console/console_screen.h"

#include <cstdio>

#include "terminal/glyphs.h"

namespace linux_console {
namespace {

// Gives -1 for a character that is no hex digit, which lets FromHex tell it from the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, the high half first: "1F" gives 1 * 16 + 15 = 31. An odd length or one
// bad digit rejects the whole text. Empty text gives an empty string, which FromVcsa then refuses
// for want of a header.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Run-length form of `count` attributes from index `first`, a range that must lie within `cells`:
// 07 07 07 1F gives "07x3 1Fx1". A run is at least one cell long, so the loop always advances.
std::string AttrRuns(const std::vector<ConsoleCell>& cells, std::size_t first, int count) {
  std::string runs;
  for (int column = 0; column < count;) {
    const std::uint8_t attr = cells[first + static_cast<std::size_t>(column)].attr;
    int length = 1;
    while (column + length < count &&
           cells[first + static_cast<std::size_t>(column + length)].attr == attr) {
      ++length;
    }
    char run[16];
    std::snprintf(run, sizeof(run), "%s%02Xx%d", runs.empty() ? "" : " ", attr, length);
    runs += run;
    column += length;
  }
  return runs;
}

}  // namespace

std::optional<ConsoleScreen> ConsoleScreen::FromVcsa(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  ConsoleScreen screen;
  // Through uint8_t, because a plain char may be signed and a byte above 127 would come out
  // negative.
  screen.rows_ = static_cast<std::uint8_t>(bytes[0]);
  screen.columns_ = static_cast<std::uint8_t>(bytes[1]);
  screen.cursor_column_ = static_cast<std::uint8_t>(bytes[2]) + 1;
  screen.cursor_row_ = static_cast<std::uint8_t>(bytes[3]) + 1;
  const std::size_t cells = static_cast<std::size_t>(screen.rows_ * screen.columns_);
  // A 25 x 80 screen needs exactly 4 + 2 * 2000 = 4004 bytes. A size of zero is refused too, so a
  // parsed screen has at least one cell.
  if (cells == 0 || bytes.size() != 4 + 2 * cells) return std::nullopt;
  for (std::size_t i = 0; i < cells; ++i) {
    screen.cells_.push_back(
        {static_cast<std::uint8_t>(bytes[4 + 2 * i]), static_cast<std::uint8_t>(bytes[5 + 2 * i])});
  }
  return screen;
}

std::optional<ConsoleScreen> ConsoleScreen::FromAnswer(std::string_view answer) {
  constexpr std::string_view kVerb = "screen ";
  if (!answer.starts_with(kVerb)) return std::nullopt;
  answer.remove_prefix(kVerb.size());
  const std::size_t space = answer.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view count = answer.substr(0, space);
  const std::string_view hex = answer.substr(space + 1);
  // Compared as text, so a count such as "08" is refused. The halving drops an odd last digit, but
  // FromHex refuses that length.
  if (std::to_string(hex.size() / 2) != count) return std::nullopt;
  const auto bytes = FromHex(hex);
  if (!bytes) return std::nullopt;
  return FromVcsa(*bytes);
}

const ConsoleCell& ConsoleScreen::At(int row, int column) const {
  // Static, since the caller gets a reference that must outlive the call.
  static const ConsoleCell kOutside{};
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return kOutside;
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

std::string ConsoleScreen::Row(int row) const {
  std::string text;
  // Length in bytes, not columns, up to the end of the last glyph that is neither a space nor 0,
  // as one glyph may take several bytes of UTF-8. Blanks between glyphs stay.
  std::size_t kept = 0;
  for (int column = 1; column <= columns_; ++column) {
    const std::uint8_t glyph = At(row, column).glyph;
    text += terminal::GlyphUtf8(glyph);
    if (glyph != ' ' && glyph != 0) kept = text.size();
  }
  return text.substr(0, kept);
}

std::string ConsoleScreen::AllText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += (row > 1 ? "\n" : "") + Row(row);
  return text;
}

std::string ConsoleScreen::Dump() const {
  std::string dump;
  char head[64];
  std::snprintf(head, sizeof(head), "%dx%d, cursor at row %d column %d\n", columns_, rows_,
                cursor_row_, cursor_column_);
  dump += head;
  for (int row = 1; row <= rows_; ++row) {
    const std::size_t first = static_cast<std::size_t>((row - 1) * columns_);
    std::snprintf(head, sizeof(head), "%2d|", row);
    dump += head + Row(row) + "|  " + AttrRuns(cells_, first, columns_) + "\n";
  }
  return dump;
}

}  // namespace linux_console
