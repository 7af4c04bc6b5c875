#include "terminal/vt/display.h"

#include <algorithm>

#include "terminal/glyphs.h"
#include "terminal/small_window.h"
#include "terminal/vt/control_sequences.h"

namespace terminal::vt {
namespace {

// A window below 80x24 gets the notice; 0x0 means the size is unknown.
bool IsSmall(WindowSize size) {
  if (size.columns <= 0 && size.rows <= 0) return false;
  return WindowTooSmall(size.columns, size.rows);
}

// The rows the presenter sends: at exactly 24 rows row 25 is never sent
// (a cursor move there would land on row 24).
int RowsToSend(WindowSize size) { return size.rows == kLeastRows ? kLeastRows : kRows; }

// Every cell with a cursor move, its colours and a three-byte glyph takes
// well under 64 bytes; the rest (erase, notice, modes, restore) under 4 KiB.
constexpr std::size_t kMostFrameBytes = kCellCount * 64 + 4096;

// The variable's value, null when it is unset.
const char* CStringOrNull(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

}  // namespace

Display::Display(VtPort& port) : port_(port) {
  // Room for the largest frame and what goes with it, so that presenting
  // never allocates (the report of exhausted memory presents too).
  out_.reserve(kMostFrameBytes);
  const auto colorterm = port_.Env("COLORTERM");
  const auto term = port_.Env("TERM");
  const auto sty = port_.Env("STY");
  const auto tmux = port_.Env("TMUX");
  color_mode_ = ColorModeFromEnvironment({.colorterm = CStringOrNull(colorterm),
                                          .term = CStringOrNull(term),
                                          .sty = CStringOrNull(sty),
                                          .tmux = CStringOrNull(tmux)});
}

void Display::ShowScreen(const CellGrid* cells, const std::uint64_t* version) {
  cells_ = cells;
  version_ = version;
  presented_version_ = ~std::uint64_t{0};
}

void Display::SetPointer(std::optional<int> cell_index) {
  if (cell_index == pointer_) return;
  pointer_ = cell_index;
  pointer_changed_ = true;
}

void Display::SendMovingCursor(std::string_view bytes) {
  out_ += bytes;
  presenter_.cursor_index = -1;
  presenter_.sgr.reset();
}

void Display::SetEncoding(Encoding encoding) {
  if (encoding == presenter_.encoding) return;
  presenter_.encoding = encoding;
  if (presenter_.shown_valid) RepaintAll();
}

void Display::SendRestore(bool mouse_reporting, CursorPlace cursor) {
  AppendRestoreBytes(out_, mouse_reporting, ShownEndPicture(), cursor);
  presenter_.cursor_index = -1;
  presenter_.sgr.reset();
}

void Display::RepaintAll(std::initializer_list<std::string_view> after_erase) {
  const WindowSize size = port_.Size();
  small_window_ = IsSmall(size);
  presenter_.rows = RowsToSend(size);
  out_ += kEraseAll;
  for (const std::string_view bytes : after_erase) out_ += bytes;
  end_picture_stale_ = true;
  presenter_.shown_valid = false;
  presenter_.cursor_index = -1;
  presenter_.sgr.reset();
  if (small_window_) {
    if (after_erase.size() != 0) out_ += kCursorHome;
    const auto width = static_cast<std::size_t>(std::max(size.columns, 0));
    out_ += kSmallWindowNotice.substr(0, std::min(width, kSmallWindowNotice.size()));
  }
}

bool Display::HasChange() const { return !out_.empty() || ScreenChanged(); }

bool Display::ScreenChanged() const {
  if (cells_ == nullptr || small_window_) return false;
  return *version_ != presented_version_ || pointer_changed_ || !presenter_.shown_valid;
}

bool Display::Present() {
  const bool changed = ScreenChanged();
  if (changed) {
    PresentFrame(*cells_, pointer_, color_mode_, presenter_, out_);
    presented_version_ = *version_;
    pointer_changed_ = false;
    end_picture_stale_ = true;
  }
  if (!out_.empty()) {
    port_.Write(out_);
    out_.clear();
  }
  if (end_picture_stale_) UpdateEndPicture();
  return changed;
}

// The pointer's cell as the frame just presented drew it (none over the
// notice, or on a row the terminal does not have); its bytes:
//   ESC [ row ; column H  AppendColorChange from unknown colours (a reset,
//   then the cell's own colours)  the glyph in the terminal's encoding
void Display::UpdateEndPicture() {
  end_picture_stale_ = false;
  std::optional<int> pointer;
  Cell own{};
  const int cells_shown = presenter_.rows * kColumns;
  const bool drawn = pointer_ && *pointer_ >= 0 && *pointer_ < cells_shown;
  if (!small_window_ && cells_ != nullptr && drawn) {
    pointer = pointer_;
    own = (*cells_)[static_cast<std::size_t>(*pointer_)];
  }
  if (pointer == shown_pointer_ && own == shown_pointer_own_ && small_window_ == notice_shown_ &&
      presenter_.encoding == end_picture_encoding_) {
    return;
  }
  shown_pointer_ = pointer;
  shown_pointer_own_ = own;
  notice_shown_ = small_window_;
  end_picture_encoding_ = presenter_.encoding;
  pointer_cell_bytes_.clear();
  if (pointer) {
    AppendCellFromUnknown(pointer_cell_bytes_, *pointer, own, color_mode_, presenter_.encoding);
  }
  end_picture_changed_ = true;
}

}  // namespace terminal::vt
