#include "terminal/presenter.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "terminal/pc_attribute.h"

namespace terminal {
namespace {

// Rows are compared with memcmp, so a Cell must be its three bytes and nothing else.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

int DigitCount(int number) { return number >= 100 ? 3 : number >= 10 ? 2 : 1; }

// The parameters of one SGR sequence, joined by ';', built without allocating.
class SgrParams {
 public:
  void Add(std::string_view param) {
    if (length_ > 0) buffer_[length_++] = ';';
    for (const char ch : param) buffer_[length_++] = ch;
  }
  void AddNumber(int number) {
    char digits[3];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    if (length_ > 0) buffer_[length_++] = ';';
    while (count > 0) buffer_[length_++] = digits[--count];
  }
  // The colour `pc_colour` (0-15) as a foreground or a background.
  void AddColor(bool foreground, int pc_colour, ColorMode mode) {
    if (mode == ColorMode::kTrueColor) {
      Add(foreground ? "38;2" : "48;2");
      const std::uint32_t rgb = VGA_PALETTE[static_cast<std::size_t>(pc_colour)];
      AddNumber(static_cast<int>(rgb >> 16));
      AddNumber(static_cast<int>(rgb >> 8 & 0xff));
      AddNumber(static_cast<int>(rgb & 0xff));
    } else {
      // The Linux console's backgrounds are 0-7 already (PlainSgr).
      const int base = (foreground ? 30 : 40) + (pc_colour < 8 ? 0 : 60);
      AddNumber(base + AnsiFromPc(pc_colour & 7));
    }
  }
  std::size_t Size() const { return length_; }
  void AppendSequence(std::string& out) const {
    out += "\x1b[";
    out.append(buffer_.data(), length_);
    out += 'm';
  }

 private:
  // The longest: 25;27;38;2;255;255;255;48;2;255;255;255
  std::array<char, 48> buffer_{};
  std::size_t length_ = 0;
};

// The colours `cell` is shown in, unreversed; on the Linux console a bright
// background as its dark one.
SgrState PlainSgr(Cell cell, ColorMode mode) {
  const int background_bits = mode == ColorMode::kLinuxConsole ? 7 : 15;
  return {static_cast<std::uint8_t>(cell.fg & 15),
          static_cast<std::uint8_t>(cell.bg & background_bits), (cell.fg & 16) != 0, false};
}

// In 24-bit mode a blank cell needs only its background: nothing of the
// foreground shows (nor its blink), and a 24-bit colour is long.
bool NeedsOnlyBackground(Cell cell, ColorMode mode) {
  return mode == ColorMode::kTrueColor && (cell.ch == 0x00 || cell.ch == ' ');
}

// Whether a cell shows the colours of `cell` with `sgr` in force (reverse
// swaps them).
bool ShowsColorsOf(SgrState sgr, Cell cell, ColorMode mode) {
  const int fg = sgr.reverse ? sgr.bg : sgr.fg;
  const int bg = sgr.reverse ? sgr.fg : sgr.bg;
  const SgrState plain = PlainSgr(cell, mode);
  if (bg != plain.bg) return false;
  if (NeedsOnlyBackground(cell, mode)) return true;
  return fg == plain.fg && sgr.blink == plain.blink;
}

// The parameters that change `from` into `to`.
SgrParams SgrDelta(SgrState from, SgrState to, ColorMode mode) {
  SgrParams params;
  if (from.blink != to.blink) params.Add(to.blink ? "5" : "25");
  if (from.reverse != to.reverse) params.Add(to.reverse ? "7" : "27");
  // The Linux console keeps the intensity of a bright foreground.
  if (mode == ColorMode::kLinuxConsole && from.fg >= 8 && to.fg < 8) params.Add("22");
  if (from.fg != to.fg) params.AddColor(true, to.fg, mode);
  if (from.bg != to.bg) params.AddColor(false, to.bg, mode);
  return params;
}

// Of the attributes that show `cell` correctly, the one reached from `from`
// with the shortest sequence.  In 24-bit mode there is one: plain, with the
// foreground and blink in force kept for a cell that needs only its
// background; reverse video is never used there, nor on the Linux console
// (plain there too).  In indexed mode plain or
// reversed (fg and bg swapped, SGR 7), the shorter, plain of equals.
SgrState CheapestTarget(SgrState from, Cell cell, ColorMode mode) {
  const SgrState plain = PlainSgr(cell, mode);
  if (mode == ColorMode::kLinuxConsole) return plain;
  if (mode == ColorMode::kTrueColor) {
    if (!NeedsOnlyBackground(cell, mode)) return plain;
    return {from.fg, plain.bg, from.blink, false};
  }
  const SgrState reversed{plain.bg, plain.fg, plain.blink, true};
  const bool reversed_shorter =
      SgrDelta(from, reversed, mode).Size() < SgrDelta(from, plain, mode).Size();
  return reversed_shorter ? reversed : plain;
}

// From unknown attributes: a reset, then everything.  In 24-bit mode the
// reset stands alone.
void AppendFromUnknown(SgrState to, ColorMode mode, std::string& out) {
  SgrParams params;
  if (mode == ColorMode::kTrueColor) {
    out += "\x1b[0m";
  } else {
    params.Add("0");
  }
  if (to.blink) params.Add("5");
  params.AddColor(true, to.fg, mode);
  params.AddColor(false, to.bg, mode);
  params.AppendSequence(out);
}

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
  return index == pointer_ ? WithPointerDrawn(cell) : cell;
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
  if (!state_.sgr || !ShowsColorsOf(*state_.sgr, cell, mode_)) {
    AppendColorChange(state_.sgr, cell, mode_, out_);
  }
  out_ += GlyphBytes(cell.ch, state_.encoding);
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
  const auto move_length = static_cast<std::size_t>(4 + DigitCount(index / kColumns + 1) +
                                                    DigitCount(index % kColumns + 1));
  std::size_t gap_length = 0;
  for (int gap = from; gap < index; ++gap) {
    const Cell shown = state_.shown[static_cast<std::size_t>(gap)];
    if (!ShowsColorsOf(*state_.sgr, shown, mode_)) return false;
    gap_length += GlyphBytes(shown.ch, state_.encoding).size();
    if (gap_length >= move_length) return false;
  }
  for (int gap = from; gap < index; ++gap) {
    out_ += GlyphBytes(state_.shown[static_cast<std::size_t>(gap)].ch, state_.encoding);
  }
  state_.cursor_index = index;
  return true;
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

}  // namespace

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

ColorMode ColorModeFromEnvironment(const ColorEnvironment& environment) {
  if (environment.colorterm == nullptr) return ColorMode::kIndexed16;
  const std::string_view colorterm = environment.colorterm;
  if (colorterm != "truecolor" && colorterm != "24bit") return ColorMode::kIndexed16;
  const bool screen_term =
      environment.term != nullptr && std::string_view(environment.term).starts_with("screen");
  const bool under_gnu_screen =
      screen_term && environment.sty != nullptr && environment.tmux == nullptr;
  return under_gnu_screen ? ColorMode::kIndexed16 : ColorMode::kTrueColor;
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

void AppendColorChange(std::optional<SgrState>& sgr, Cell cell, ColorMode mode, std::string& out) {
  const SgrState plain = PlainSgr(cell, mode);
  if (!sgr) {
    AppendFromUnknown(plain, mode, out);
    sgr = plain;
    return;
  }
  if (ShowsColorsOf(*sgr, cell, mode)) return;
  const SgrState target = CheapestTarget(*sgr, cell, mode);
  SgrDelta(*sgr, target, mode).AppendSequence(out);
  sgr = target;
}

void AppendCellFromUnknown(std::string& out, int index, Cell cell, ColorMode mode,
                           Encoding encoding) {
  AppendCursorMove(out, index / kColumns + 1, index % kColumns + 1);
  std::optional<SgrState> unknown_colours;
  AppendColorChange(unknown_colours, cell, mode, out);
  out += GlyphBytes(cell.ch, encoding);
}

}  // namespace terminal
