// A screen read back from tmux: the capture's text and SGR colours turned
// into cells.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/color_runs.h"

namespace e2e {
namespace {

// PC colour number of ANSI colour `ansi` (0-15): red and blue swapped.
int PcColour(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// PC colour of the 24-bit colour, if it is one of the VGA palette's sixteen.
int PcColourOfRgb(int r, int g, int b) {
  // Entries are 0xRRGGBB in PC colour order, so the index found is the PC number itself: 170, 85,
  // 0 packs to 0xAA5500 and gives 6. The match must be exact.
  static constexpr int kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const int rgb = (r << 16) | (g << 8) | b;
  for (int i = 0; i < 16; ++i) {
    if (kPalette[i] == rgb) return i;
  }
  return kOtherColour;
}

// Colours as last set, before any swap for reverse video. The initial values are also what SGR 0
// restores.
struct SgrState {
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool reverse = false;
};

// An extended colour "5;n" or "2;r;g;b" starting at params[i + 1]; moves i
// past it.
int ExtendedColour(const std::vector<int>& params, std::size_t& i) {
  if (i + 2 < params.size() && params[i + 1] == 5) {
    const int index = params[i + 2];
    // Stops on the last parameter used, because ApplySgr's loop adds the final step: in 38;5;4;1,
    // i goes from 0 to 2, and the 1 is read next.
    i += 2;
    return index < 16 ? PcColour(index) : kOtherColour;
  }
  if (i + 4 < params.size() && params[i + 1] == 2) {
    const int colour = PcColourOfRgb(params[i + 2], params[i + 3], params[i + 4]);
    i += 4;
    return colour;
  }
  // With a cut-off or unknown form nobody can tell where the colour ends, so the remaining
  // parameters are dropped rather than misread as codes of their own.
  i = params.size();
  return kOtherColour;
}

// Applies the SGR parameter params[i]; after 38 or 48 also the extended
// colour that follows, moving i past it.
void ApplySgrParameter(const std::vector<int>& params, std::size_t& i, SgrState& state) {
  const int p = params[i];
  if (p == 0) {
    state = SgrState{};
  } else if (p == 7 || p == 27) {
    // Only noted here and applied in ShownCell, so a colour set while reverse is on still lands on
    // its proper side.
    state.reverse = p == 7;
  } else if (p == 38 || p == 48) {
    (p == 38 ? state.fg : state.bg) = ExtendedColour(params, i);
  } else if (p == 39 || p == 49) {
    (p == 39 ? state.fg : state.bg) = kDefaultColour;
  } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
    // The bright codes continue at 8: 94 becomes 12, which PcColour turns into 9.
    state.fg = PcColour(p >= 90 ? p - 90 + 8 : p - 30);
  } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
    state.bg = PcColour(p >= 100 ? p - 100 + 8 : p - 40);
  }
}

// A glyph in the colours it shows: reverse video swaps them.
Cell ShownCell(std::string glyph, const SgrState& state) {
  // Grey on black (7, 0) in reverse is stored as 0 on 7, so Attr gives 0x70, the value the tests
  // expect under the pointer.
  if (state.reverse) return Cell{std::move(glyph), state.bg, state.fg, true};
  return Cell{std::move(glyph), state.fg, state.bg, false};
}

void ApplySgr(const std::vector<int>& params, SgrState& state) {
  for (std::size_t i = 0; i < params.size(); ++i) ApplySgrParameter(params, i, state);
}

// Parses "ESC [ params m" at capture[pos] (pos on the ESC); returns the
// position after it.  Other escape sequences are skipped.
std::size_t ParseEscape(std::string_view capture, std::size_t pos, SgrState& state) {
  std::size_t end = pos + 1;
  if (end >= capture.size() || capture[end] != '[') return end;
  ++end;
  while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
  // The capture ends before a final byte: the position returned is its end, which also stops
  // Parse.
  if (end >= capture.size()) return end;
  if (capture[end] == 'm') {
    std::vector<int> params;
    std::string_view body = capture.substr(pos + 2, end - pos - 2);
    std::size_t start = 0;
    // Less-or-equal, so that an empty body still yields one parameter: "ESC [ m" becomes a single
    // 0, the reset. An empty field between separators counts as 0 too.
    while (start <= body.size()) {
      const std::size_t stop = std::min(body.find_first_of(";:", start), body.size());
      params.push_back(std::atoi(std::string(body.substr(start, stop - start)).c_str()));
      start = stop + 1;
    }
    ApplySgr(params, state);
  }
  return end + 1;
}

// ASCII and stray continuation bytes both count as 1, so Parse moves forward on malformed text as
// well.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// ---------------------------------------------------------------- Screen

Screen Screen::Parse(std::string_view capture) {
  Screen screen;
  screen.rows_.assign(kRows, std::vector<Cell>());
  SgrState state;
  std::size_t row = 0;
  std::size_t pos = 0;
  // The row check keeps rows_[row] in range; lines beyond kRows are ignored.
  while (pos < capture.size() && row < kRows) {
    const char c = capture[pos];
    if (c == '\n') {
      // The state is kept across the line break: a colour holds on the following rows until a
      // sequence changes it.
      ++row;
      ++pos;
    } else if (c == '\x1b') {
      pos = ParseEscape(capture, pos, state);
    } else {
      const std::size_t length = Utf8Length(static_cast<unsigned char>(c));
      // One character fills one cell, however many bytes it has.
      screen.rows_[row].push_back(ShownCell(std::string(capture.substr(pos, length)), state));
      pos += length;
    }
  }
  // Pads short rows with default cells and cuts long ones; At relies on exactly kColumns cells in
  // each row.
  for (auto& cells : screen.rows_) cells.resize(kColumns);
  return screen;
}

// Rows and columns count from 1. Outside the screen the reference is to a static default cell, so
// it stays valid and callers need no range check.
const Cell& Screen::At(int row, int column) const {
  static const Cell kOutside;
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return kOutside;
  return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// The length is in cells, not bytes: an umlaut takes one cell but two bytes of the result.
std::string Screen::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) text += At(row, c).glyph;
  return text;
}

// Trailing blanks are lost, so an expected row must not end in one; ReturnBarRow drops its last
// character for this reason.
std::string Screen::Row(int row) const { return TrimRight(Text(row, 1, kColumns)); }

// No newline follows the last row, the same shape ScreenText builds, so the two compare with ==.
std::string Screen::AllText() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += Row(row) + (row < kRows ? "\n" : "");
  return text;
}

int Screen::Attr(int row, int column) const {
  const Cell& cell = At(row, column);
  // A negative colour has no place in an attribute byte; -1 equals no real attribute. Otherwise
  // white (15) on blue (1) gives 0x1F.
  if (cell.fg < 0 || cell.bg < 0) return -1;
  return cell.bg * 16 + cell.fg;
}

// Both ends are included; cells without an attribute enter the runs as "--".
std::string Screen::AttrRuns(int row, int first, int last) const {
  std::vector<std::string> cells;
  for (int column = first; column <= last; ++column) {
    const Cell& cell = At(row, column);
    cells.push_back(Attr(row, column) < 0 ? "--" : test_support::AttributeText(cell.fg, cell.bg));
  }
  return test_support::Runs(cells);
}

std::string Screen::Dump() const {
  std::string dump;
  char number[8];
  for (int row = 1; row <= kRows; ++row) {
    std::snprintf(number, sizeof number, "%02d |", row);
    dump += number + Text(row, 1, kColumns) + "| " + AttrRuns(row, 1, kColumns) + "\n";
  }
  return dump;
}

// Rows not listed stay empty, and a later entry for the same row replaces the earlier one. A row
// outside 1 to kRows makes at() throw.
std::string ScreenText(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> lines(kRows);
  for (const auto& [row, text] : rows) lines.at(static_cast<std::size_t>(row - 1)) = text;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return text;
}

}  // namespace e2e
