// What a terminal of 80x25 would show, as far as the benchmarks need it:
// cursor moves (ESC [ row ; column H), erase all (ESC [ 2 J) and glyphs.
// Colours and modes are skipped; a glyph beyond ASCII is stored as '?'.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

class PtyScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  PtyScreen() { Clear(); }

  // Applies the bytes the program wrote.
  void Feed(std::string_view bytes);

  // The text of `row` (1-based) from `column` on, `length` cells.
  std::string Text(int row, int column, int length) const;
  // Whether `text` stands on `row` from `column` on.
  bool Shows(int row, int column, std::string_view text) const;

 private:
  void Clear();
  void Put(char glyph);
  void FinishSequence(char final_byte);

  std::array<std::array<char, kColumns>, kRows> cells_{};
  int row_ = 0;     // 0-based
  int column_ = 0;  // 0-based; kColumns: wrap pending
  enum class State : std::uint8_t { kGround, kEsc, kCsi, kUtf8 } state_ = State::kGround;
  std::string params_;
  int utf8_left_ = 0;
};

}  // namespace bench
