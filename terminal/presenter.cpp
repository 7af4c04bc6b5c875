#include "terminal/presenter.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "terminal/control_sequences.h"

namespace terminal {
namespace {

// Rows are compared with memcmp, so a Cell must be its three bytes and nothing else.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

// The VGA palette in PC colour numbering, as the "r;g;b" of SGR 38;2 / 48;2.
constexpr std::array<std::string_view, 16> VGA_RGB = {
    "0;0;0",     "0;0;170",     "0;170;0",     "0;170;170",    // black blue green cyan
    "170;0;0",   "170;0;170",   "170;85;0",    "170;170;170",  // red magenta brown light grey
    "85;85;85",  "85;85;255",   "85;255;85",   "85;255;255",   // their bright forms
    "255;85;85", "255;85;255",  "255;255;85",  "255;255;255",
};

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI the other way round.
int AnsiFromPc(int pc_colour) {
  return (pc_colour & 0b1010) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

void AppendNumber(std::string& out, int number) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (length > 0) out += digits[--length];
}

int DigitCount(int number) { return number >= 100 ? 3 : number >= 10 ? 2 : 1; }

void AppendColorSequence(std::string& out, Cell cell, ColorMode mode) {
  const int fg = cell.fg & 15;
  const int bg = cell.bg & 15;
  out += "\x1b[0";
  if ((cell.fg & 16) != 0) out += ";5";
  if (mode == ColorMode::kTrueColor) {
    out += ";38;2;";
    out += VGA_RGB[static_cast<std::size_t>(fg)];
    out += ";48;2;";
    out += VGA_RGB[static_cast<std::size_t>(bg)];
  } else {
    out += ';';
    AppendNumber(out, (fg < 8 ? 30 : 90 - 8) + AnsiFromPc(fg));
    out += ';';
    AppendNumber(out, (bg < 8 ? 40 : 100 - 8) + AnsiFromPc(bg));
  }
  out += 'm';
}

bool SameColors(Cell a, Cell b) { return a.fg == b.fg && a.bg == b.bg; }

// One pass of PresentFrame: walks the frame and sends what differs.
class FramePainter {
 public:
  FramePainter(const CellGrid& frame, int pointer, ColorMode mode, PresenterState& state,
               std::string& out)
      : frame_(frame), pointer_(pointer), mode_(mode), state_(state), out_(out) {}

  bool Shown(int first, int end) const;
  bool PaintRow(int row);

 private:
  Cell CellAt(int index) const;
  bool SameBytes(int first, int end) const;
  int NextToSend(int index, int end) const;
  void SendCell(int index, const Cell& cell);
  void MoveCursorTo(int index);
  bool RewriteGapTo(int index);

  const CellGrid& frame_;
  const int pointer_;  // -1: no pointer
  const ColorMode mode_;
  PresenterState& state_;
  std::string& out_;
};

Cell FramePainter::CellAt(int index) const {
  const Cell cell = frame_[static_cast<std::size_t>(index)];
  return index == pointer_ ? PointerCell(cell) : cell;
}

bool FramePainter::SameBytes(int first, int end) const {
  const auto at = static_cast<std::size_t>(first);
  const std::size_t length = sizeof(Cell) * static_cast<std::size_t>(end - first);
  return std::memcmp(frame_.data() + at, state_.shown.data() + at, length) == 0;
}

// Whether the cells first to end - 1 are all shown already, pointer included.
bool FramePainter::Shown(int first, int end) const {
  if (!state_.shown_valid) return false;
  if (pointer_ < first || pointer_ >= end) return SameBytes(first, end);
  const Cell shown_pointer = state_.shown[static_cast<std::size_t>(pointer_)];
  return SameBytes(first, pointer_) && CellAt(pointer_) == shown_pointer &&
         SameBytes(pointer_ + 1, end);
}

// Sends the cells of `row` (0-based) that differ; returns whether it sent any.
bool FramePainter::PaintRow(int row) {
  const int first = row * kColumns;
  const int end = first + kColumns;
  if (Shown(first, end)) return false;
  const bool only_changes = state_.shown_valid;
  for (int index = first; index < end; ++index) {
    if (only_changes) index = NextToSend(index, end);
    if (index == end) break;
    if (index == pointer_) {
      SendCell(index, CellAt(index));
    } else {
      SendCell(index, frame_[static_cast<std::size_t>(index)]);
    }
  }
  return true;
}

// The first cell from `index` to end - 1 that differs from what is shown,
// or `end`.  Runs of kSkipCells cells without the pointer are compared as
// bytes at once.
int FramePainter::NextToSend(int index, int end) const {
  constexpr int kSkipCells = 8;
  while (index < end) {
    const bool run_fits = index + kSkipCells <= end;
    const bool pointer_outside = pointer_ < index || pointer_ >= index + kSkipCells;
    const auto at = static_cast<std::size_t>(index);
    // A fixed length lets the compiler compare the run inline.
    if (run_fits && pointer_outside &&
        std::memcmp(frame_.data() + at, state_.shown.data() + at, sizeof(Cell) * kSkipCells) == 0) {
      index += kSkipCells;
      continue;
    }
    if (!(CellAt(index) == state_.shown[at])) return index;
    ++index;
  }
  return end;
}

void FramePainter::SendCell(int index, const Cell& cell) {
  MoveCursorTo(index);
  if (!state_.sgr || !SameColors(*state_.sgr, cell)) {
    AppendColorSequence(out_, cell, mode_);
    state_.sgr = cell;
  }
  out_ += GlyphUtf8(cell.ch);
  state_.shown[static_cast<std::size_t>(index)] = cell;
  // After column 80 the terminal holds a pending wrap: the cursor is nowhere certain.
  state_.cursor_index = index % kColumns == kColumns - 1 ? -1 : index + 1;
}

// Leaves the terminal cursor on cell `index`: ESC [ row ; column H, or
// nothing when it is there already, or the shown cells up to it again when
// that is shorter.
void FramePainter::MoveCursorTo(int index) {
  if (state_.cursor_index == index || RewriteGapTo(index)) return;
  const int row = index / kColumns + 1;
  const int column = index % kColumns + 1;
  AppendCursorMove(out_, row, column);
  state_.cursor_index = index;
}

// Writes again the shown cells from the cursor up to `index` on the same row
// when they are in the current colours and fewer bytes than a cursor move.
bool FramePainter::RewriteGapTo(int index) {
  const int from = state_.cursor_index;
  if (!state_.shown_valid || !state_.sgr || from < 0 || from >= index) return false;
  if (from / kColumns != index / kColumns) return false;
  const auto move_length = static_cast<std::size_t>(
      4 + DigitCount(index / kColumns + 1) + DigitCount(index % kColumns + 1));
  std::size_t gap_length = 0;
  for (int gap = from; gap < index; ++gap) {
    const Cell shown = state_.shown[static_cast<std::size_t>(gap)];
    if (!SameColors(shown, *state_.sgr)) return false;
    gap_length += GlyphUtf8(shown.ch).size();
    if (gap_length >= move_length) return false;
  }
  for (int gap = from; gap < index; ++gap) {
    out_ += GlyphUtf8(state_.shown[static_cast<std::size_t>(gap)].ch);
  }
  state_.cursor_index = index;
  return true;
}

}  // namespace

ColorMode ColorModeFromColorterm(const char* colorterm) {
  if (colorterm == nullptr) return ColorMode::kIndexed16;
  const std::string_view value = colorterm;
  return value == "truecolor" || value == "24bit" ? ColorMode::kTrueColor : ColorMode::kIndexed16;
}

Cell PointerCell(Cell cell) {
  cell.fg = static_cast<std::uint8_t>((cell.fg & 7) ^ 7);
  cell.bg = static_cast<std::uint8_t>((cell.bg & 7) ^ 7);
  return cell;
}

bool PresentFrame(const CellGrid& frame, std::optional<int> pointer_index, ColorMode mode,
                  PresenterState& state, std::string& out) {
  const bool pointer_on_screen =
      pointer_index && *pointer_index >= 0 && *pointer_index < kCellCount;
  FramePainter painter(frame, pointer_on_screen ? *pointer_index : -1, mode, state, out);
  const int rows = state.rows == kRows - 1 ? kRows - 1 : kRows;
  bool sent = false;
  for (int row = 0; row < rows; ++row) sent = painter.PaintRow(row) || sent;
  state.shown_valid = true;
  return sent;
}

std::string ColorSequence(Cell cell, ColorMode mode) {
  std::string sequence;
  AppendColorSequence(sequence, cell, mode);
  return sequence;
}

}  // namespace terminal
