// What the console shows: the grid's changed rectangles, the pointer over
// its cell, the notice in a window too small for the grid.
#include <algorithm>
#include <vector>

#include "terminal/console_terminal.h"

namespace terminal {
namespace {

constexpr int kLeastColumns = 80;
constexpr int kLeastRows = 24;
constexpr windows::ConsoleCell kBlank{u' ', 0x07};

}  // namespace

bool Terminal::WindowTooSmall() const {
  return window_.columns < kLeastColumns || window_.rows < kLeastRows;
}

void Terminal::RepaintAll() {
  repaint_ = true;
  screen_.Forget();
}

bool Terminal::HasChange() const {
  if (!HasTerminal()) return display_.HasChange();
  if (cells_ == nullptr) return false;
  if (WindowTooSmall()) return repaint_ || !notice_shown_;
  return repaint_ || notice_shown_ || *version_ != presented_version_ || pointer_changed_;
}

// Does nothing, not even comparing the grid, when nothing has changed.
void Terminal::Present() {
  if (!HasTerminal()) {
    display_.Present();
    return;
  }
  if (!HasChange()) return;
  if (WindowTooSmall()) {
    // Changes wait, and count as none, until the window is large enough.
    ShowNotice();
    return;
  }
  if (repaint_ || notice_shown_) {
    ClearWindow();
    repaint_ = false;
    notice_shown_ = false;
  }
  PresentCells();
}

void Terminal::PresentCells() {
  const auto& writes = screen_.Frame(*cells_, pointer_, window_.columns, window_.rows);
  for (const windows::ConsoleWrite& write : writes) {
    const windows::CellRect area{window_.left + write.area.left, window_.top + write.area.top,
                                 window_.left + write.area.right, window_.top + write.area.bottom};
    console_.WriteCells(area, write.cells);
  }
  presented_version_ = *version_;
  const bool pointer_moved = pointer_changed_;
  pointer_changed_ = false;
  if (!writes.empty() || pointer_moved) UpdateEndCell();
}

// Blanks in light grey on black over the whole visible area, in one write.
void Terminal::ClearWindow() {
  if (window_.columns <= 0 || window_.rows <= 0) return;
  const std::vector<windows::ConsoleCell> blanks(
      static_cast<std::size_t>(window_.columns) * static_cast<std::size_t>(window_.rows), kBlank);
  console_.WriteCells({window_.left, window_.top, window_.left + window_.columns - 1,
                       window_.top + window_.rows - 1},
                      blanks);
  screen_.Forget();
}

// The visible area cleared, the notice on its first row cut to its width.
void Terminal::ShowNotice() {
  ClearWindow();
  repaint_ = false;
  notice_shown_ = true;
  console_.SetEndCell(std::nullopt);
  const int width = std::min<int>(window_.columns, static_cast<int>(kSmallWindowNotice.size()));
  if (width <= 0 || window_.rows <= 0) return;
  std::vector<windows::ConsoleCell> notice(static_cast<std::size_t>(width), kBlank);
  for (std::size_t i = 0; i < notice.size(); ++i)
    notice[i].ch = static_cast<unsigned char>(kSmallWindowNotice[i]);
  console_.WriteCells({window_.left, window_.top, window_.left + width - 1, window_.top}, notice);
}

void Terminal::UpdateEndCell() {
  if (!pointer_ || *pointer_ < 0 || *pointer_ >= kCellCount) {
    console_.SetEndCell(std::nullopt);
    return;
  }
  const int index = *pointer_;
  console_.SetEndCell(
      windows::EndCell{window_.left + index % kColumns, window_.top + index / kColumns,
                       windows::ConsoleCellOf((*cells_)[static_cast<std::size_t>(index)])});
}

}  // namespace terminal
