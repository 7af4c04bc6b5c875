/*
 * Compares the wanted cells with those last handed out and turns the differences into rectangles
 * to write. Frame converts the grid, draws the pointer and gathers changed rows into bands;
 * AddWrite copies each band's cells out and records them as shown. The returned writes view
 * storage that the next Frame call reuses.
 */
#include "terminal/windows/console_screen.h"

#include <algorithm>

namespace terminal::windows {

ConsoleScreen::ConsoleScreen() {
  writes_.reserve(kRows);
  // The spans in writes_ point into cells_, so it must not reallocate during a frame; bands never
  // share a row, so kCellCount is enough.
  cells_.reserve(kCellCount);
}

const std::vector<ConsoleWrite>& ConsoleScreen::Frame(const CellGrid& grid,
                                                      std::optional<int> pointer, int columns,
                                                      int rows) {
  columns = std::clamp(columns, 0, kColumns);
  rows = std::clamp(rows, 0, kRows);
  for (std::size_t i = 0; i < grid.size(); ++i) wanted_[i] = ConsoleCellOf(grid[i]);
  if (pointer && *pointer >= 0 && *pointer < kCellCount) {
    ConsoleCell& under = wanted_[static_cast<std::size_t>(*pointer)];
    // Drawn into wanted_, so a moved pointer makes both its old and new cell differ.
    under.attributes = PointerAttribute(under.attributes);
  }
  writes_.clear();
  cells_.clear();
  std::optional<Band> band;
  for (int row = 0; row < rows; ++row) {
    int left = columns;
    int right = -1;
    for (int column = 0; column < columns; ++column) {
      const auto i = static_cast<std::size_t>(row * kColumns + column);
      if (!stale_ && wanted_[i] == shown_[i]) continue;
      left = std::min(left, column);
      right = column;
    }
    if (right < 0) {
      if (band) AddWrite(*band);
      band.reset();
      continue;
    }
    if (band) {
      // Changes in columns 10-12 of one row and 40-41 of the next give columns 10-41 over both, 64
      // cells.
      band = Band{band->top, row, std::min(band->left, left), std::max(band->right, right)};
    } else {
      band = Band{row, row, left, right};
    }
  }
  if (band) AddWrite(*band);
  stale_ = false;
  return writes_;
}

void ConsoleScreen::AddWrite(const Band& band) {
  const std::size_t first = cells_.size();
  for (int row = band.top; row <= band.bottom; ++row) {
    for (int column = band.left; column <= band.right; ++column) {
      const auto i = static_cast<std::size_t>(row * kColumns + column);
      shown_[i] = wanted_[i];
      cells_.push_back(wanted_[i]);
    }
  }
  writes_.push_back({CellRect{band.left, band.top, band.right, band.bottom},
                     std::span<const ConsoleCell>(cells_).subspan(first, cells_.size() - first)});
}

}  // namespace terminal::windows
