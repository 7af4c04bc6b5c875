/*
 * Keeps a grid of characters and a cursor in step with a terminal's byte stream. Feed runs a state
 * machine whose state lives in the members, so a sequence split between two calls is still
 * understood. Glyphs go through Put, finished control sequences through FinishSequence.
 */
#include "bench/pty_screen.h"

#include <cstdlib>

namespace bench {

void PtyScreen::Clear() {
  for (auto& row : cells_) row.fill(' ');
}

void PtyScreen::Put(char glyph) {
  // The wrap waits for the next glyph, so filling column 80 moves nothing yet. On the bottom row
  // there is no scrolling: the row is overwritten from its left end.
  if (column_ >= kColumns) {
    column_ = 0;
    if (row_ < kRows - 1) ++row_;
  }
  cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = glyph;
  ++column_;
}

// ESC [ row ; column H moves the cursor; ESC [ 2 J erases.  Others are skipped.
void PtyScreen::FinishSequence(char final_byte) {
  if (final_byte == 'H') {
    const std::size_t semicolon = params_.find(';');
    const int row = std::atoi(params_.c_str());
    const int column =
        semicolon == std::string::npos ? 1 : std::atoi(params_.c_str() + semicolon + 1);
    // "5;10" gives row_ 4 and column_ 9; empty parameters read as 0 and land in the top left
    // corner.
    row_ = row < 1 ? 0 : row > kRows ? kRows - 1 : row - 1;
    column_ = column < 1 ? 0 : column > kColumns ? kColumns - 1 : column - 1;
  } else if (final_byte == 'J' && params_ == "2") {
    Clear();
  }
}

void PtyScreen::Feed(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::kGround:
        if (value == 0x1b) {
          state_ = State::kEsc;
        } else if (value >= 0xc0) {
          utf8_left_ = value >= 0xf0 ? 3 : value >= 0xe0 ? 2 : 1;
          state_ = State::kUtf8;
        } else if (value >= 0x20 && value < 0x7f) {
          // Other bytes, line feed and carriage return among them, leave grid and cursor alone.
          Put(byte);
        }
        break;
      case State::kEsc:
        params_.clear();
        state_ = value == '[' ? State::kCsi : State::kGround;
        break;
      case State::kCsi:
        if (value >= 0x40 && value <= 0x7e) {
          FinishSequence(byte);
          state_ = State::kGround;
        } else {
          params_ += byte;
        }
        break;
      case State::kUtf8:
        if (--utf8_left_ == 0) {
          Put('?');
          state_ = State::kGround;
        }
        break;
    }
  }
}

std::string PtyScreen::Text(int row, int column, int length) const {
  const auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  return std::string(cells.data() + column - 1, static_cast<std::size_t>(length));
}

bool PtyScreen::Shows(int row, int column, std::string_view text) const {
  return Text(row, column, static_cast<int>(text.size())) == text;
}

}  // namespace bench
