// What the console shows: the grid's changed rectangles, the pointer over
// its cell, the notice in a window too small for the grid.
#include <algorithm>
#include <vector>

#include "terminal/small_window.h"
#include "terminal/windows/console_terminal.h"

namespace terminal::windows {
namespace {

constexpr ConsoleCell kBlank{u' ', 0x07};

}  // namespace

bool ConsoleTerminal::WindowTooSmall() const {
  return terminal::WindowTooSmall(window_.columns, window_.rows);
}

void ConsoleTerminal::RepaintAll() {
  repaint_ = true;
  screen_.Forget();
}

bool ConsoleTerminal::HasChange() const {
  if (cells_ == nullptr) return false;
  if (WindowTooSmall()) return repaint_ || !notice_shown_;
  return repaint_ || notice_shown_ || *version_ != presented_version_ || pointer_changed_;
}

// Does nothing, not even comparing the grid, when nothing has changed.
void ConsoleTerminal::Present() {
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

void ConsoleTerminal::PresentCells() {
  const auto& writes = screen_.Frame(*cells_, pointer_, window_.columns, window_.rows);
  for (const ConsoleWrite& write : writes) {
    const CellRect area{window_.left + write.area.left, window_.top + write.area.top,
                        window_.left + write.area.right, window_.top + write.area.bottom};
    console_.WriteCells(area, write.cells);
  }
  presented_version_ = *version_;
  const bool pointer_moved = pointer_changed_;
  pointer_changed_ = false;
  if (!writes.empty() || pointer_moved) UpdateEndCell();
}

// Blanks in light grey on black over the whole visible area, in one write.
void ConsoleTerminal::ClearWindow() {
  if (window_.columns <= 0 || window_.rows <= 0) return;
  const std::vector<ConsoleCell> blanks(
      static_cast<std::size_t>(window_.columns) * static_cast<std::size_t>(window_.rows), kBlank);
  console_.WriteCells({window_.left, window_.top, window_.left + window_.columns - 1,
                       window_.top + window_.rows - 1},
                      blanks);
  screen_.Forget();
}

// The visible area cleared, the notice on its first row cut to its width.
void ConsoleTerminal::ShowNotice() {
  ClearWindow();
  repaint_ = false;
  notice_shown_ = true;
  console_.SetEndCell(std::nullopt);
  const int width = std::min<int>(window_.columns, static_cast<int>(kSmallWindowNotice.size()));
  if (width <= 0 || window_.rows <= 0) return;
  std::vector<ConsoleCell> notice(static_cast<std::size_t>(width), kBlank);
  for (std::size_t i = 0; i < notice.size(); ++i)
    notice[i].ch = static_cast<unsigned char>(kSmallWindowNotice[i]);
  console_.WriteCells({window_.left, window_.top, window_.left + width - 1, window_.top}, notice);
}

void ConsoleTerminal::UpdateEndCell() {
  if (!pointer_ || *pointer_ < 0 || *pointer_ >= kCellCount) {
    console_.SetEndCell(std::nullopt);
    return;
  }
  const int index = *pointer_;
  console_.SetEndCell(EndCell{window_.left + index % kColumns, window_.top + index / kColumns,
                              ConsoleCellOf((*cells_)[static_cast<std::size_t>(index)])});
}

}  // namespace terminal::windows
