/*
 * Replays terminal output onto an array of cells and reports bytes outside the accepted set as
 * gtest failures. Apply splits its input into escapes and glyphs; ApplyEscape hands the parsed
 * numbers to MoveCursor or SetColors, and ApplyGlyph stores a glyph with the position and colours
 * they left. Cursor, colours and cells last from one Apply to the next, so output may arrive in
 * pieces as long as no sequence or glyph is cut. The picture functions print this screen and a
 * CellGrid in the same text form, so that a test can compare the two.
 */
#include "tests/support/virtual_terminal.h"

#include <gtest/gtest.h>

#include "tests/support/color_runs.h"

namespace test_support {
namespace {

using terminal::Cell;
using terminal::CellGrid;
using terminal::CellIndex;
using terminal::ColorMode;
using terminal::kCellCount;
using terminal::kColumns;

// The VGA palette in PC colour order.
// clang-format off
constexpr std::array<std::array<int, 3>, 16> VGA = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};
// clang-format on

// ANSI colour order to PC colour order: red and blue swap places.
int PcFromAnsi(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// The colours of every cell as runs, one line per row.
template <typename ColorsOf>
std::string ColorRows(ColorsOf colors_of) {
  std::string text;
  std::vector<std::string> row;
  for (int index = 0; index < kCellCount; ++index) {
    row.push_back(colors_of(index));
    // With 80 columns, index 79 is the last cell of the first row, and 79 % 80 = 79 lets the row
    // be written out.
    if (index % kColumns != kColumns - 1) continue;
    text += test_support::Runs(row) + '\n';
    row.clear();
  }
  return text;
}

}  // namespace

std::string ColorText(int fg, int bg) {
  if (fg == kUnset || bg == kUnset) return "--";
  return test_support::AttributeText(fg, bg);
}

void VirtualTerminal::Apply(std::string_view bytes) {
  std::size_t at = 0;
  // Reset per call, so a failure in one piece of output does not stop the next. Within a call the
  // first failure ends the work, because the bytes after it could no longer be placed reliably.
  failed_ = false;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      at = ApplyEscape(bytes, at + 1);
    } else if (!Check(byte >= 0x20 && byte != 0x7F, "control code")) {
      return;
    } else {
      at = ApplyGlyph(bytes, at);
    }
    if (failed_) return;
  }
}

// ADD_FAILURE does not leave the function, so a caller that can't go on has to look at the result
// and return.
bool VirtualTerminal::Check(bool holds, std::string_view what) {
  if (!holds) {
    ADD_FAILURE() << what;
    failed_ = true;
  }
  return holds;
}

// Reads "[ n ; n ... F" after an ESC; returns the index after F.
std::size_t VirtualTerminal::ApplyEscape(std::string_view bytes, std::size_t at) {
  if (!Check(at < bytes.size() && bytes[at] == '[', "ESC not followed by [")) return bytes.size();
  // The list starts with one open number. For "12;5H" it grows from {0} to {12}, then {12, 0} and
  // {12, 5}. An empty number is refused because both ';' and the final letter need at least one
  // digit before them.
  std::vector<int> params{0};
  std::size_t digits = 0;
  for (++at; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte >= '0' && byte <= '9' && digits < 3) {
      params.back() = params.back() * 10 + (byte - '0');
      ++digits;
    } else if (byte == ';' && digits > 0) {
      params.push_back(0);
      digits = 0;
    } else if ((byte == 'H' || byte == 'm') && digits > 0) {
      byte == 'H' ? MoveCursor(params) : SetColors(params);
      return at + 1;
    } else {
      break;
    }
  }
  Check(false, "unexpected sequence near byte " + std::to_string(at));
  // Returning the end of the input, here and above, keeps Apply from reading the rest of a broken
  // sequence as glyphs.
  return bytes.size();
}

void VirtualTerminal::MoveCursor(const std::vector<int>& params) {
  ++moves;
  if (!Check(params.size() == 2 && params[0] >= 1 && params[0] <= rows_ && params[1] >= 1 &&
                 params[1] <= 80,
             "bad cursor position")) {
    return;
  }
  cursor_ = CellIndex(params[0], params[1]);
  // An explicit move settles the position again, so a glyph may follow even after column 80 was
  // filled.
  pending_wrap_ = false;
}

void VirtualTerminal::SetColors(const std::vector<int>& params) {
  ++color_changes;
  if (mode_ == ColorMode::kLinuxConsole) {
    SetConsoleColors(params);
    return;
  }
  const bool indexed = mode_ == ColorMode::kIndexed16;
  bool reset = false;
  bool true_colour = false;
  for (std::size_t at = 0; at < params.size(); ++at) {
    const int param = params[at];
    if (param == 0) {
      // The colours become unknown rather than a default, so a glyph after a reset fails until
      // both colours have been set again.
      fg_ = bg_ = kUnset;
      blink_ = reverse_ = false;
      reset = true;
    } else if (param == 5 || param == 25) {
      blink_ = param == 5;
    } else if (param == 7 || param == 27) {
      Check(indexed || param == 27, "reverse video with 24-bit colours");
      reverse_ = param == 7;
    } else if (indexed && param >= 30 && param <= 37) {
      fg_ = PcFromAnsi(param - 30);
    } else if (indexed && param >= 90 && param <= 97) {
      // SGR 91 gives 8 + PcFromAnsi(1) = 8 + 4 = 12, the light red of the VGA table.
      fg_ = 8 + PcFromAnsi(param - 90);
    } else if (indexed && param >= 40 && param <= 47) {
      bg_ = PcFromAnsi(param - 40);
    } else if (indexed && param >= 100 && param <= 107) {
      bg_ = 8 + PcFromAnsi(param - 100);
    } else if (!indexed && (param == 38 || param == 48)) {
      (param == 38 ? fg_ : bg_) = TrueColor(params, at);
      true_colour = true;
    } else {
      Check(false, "unexpected SGR parameter " + std::to_string(param));
    }
  }
  // Tested after the loop, so the order of the two within the sequence makes no difference.
  Check(!(reset && true_colour), "a reset shares a sequence with a 24-bit colour");
}

// The Linux console: SGR 90-97 set the colour and the intensity, SGR 30-37
// only the colour (the intensity stays), SGR 22 clears the intensity, SGR
// 100-107 set the dark background 40-47 would; no reverse video.
void VirtualTerminal::SetConsoleColors(const std::vector<int>& params) {
  for (const int param : params) {
    if (param == 0) {
      fg_ = bg_ = console_colour_ = kUnset;
      blink_ = intensity_ = false;
    } else if (param == 5 || param == 25) {
      blink_ = param == 5;
    } else if (param == 22) {
      intensity_ = false;
    } else if ((param >= 30 && param <= 37) || (param >= 90 && param <= 97)) {
      // The last digit is the ANSI colour in both ranges: 34 and 94 give 4, which becomes PC
      // colour 1.
      console_colour_ = PcFromAnsi(param % 10);
      intensity_ = intensity_ || param >= 90;
    } else if ((param >= 40 && param <= 47) || (param >= 100 && param <= 107)) {
      bg_ = PcFromAnsi(param % 10);
    } else {
      Check(false, "unexpected SGR parameter on the Linux console " + std::to_string(param));
    }
  }
  // Put together after the whole sequence, since colour and intensity change separately. 91 and
  // then 32 gives 2 + 8 = 10, because the intensity stays; 91;22 gives plain 4.
  fg_ = console_colour_ == kUnset ? kUnset : console_colour_ + (intensity_ ? 8 : 0);
}

// Reads "2;r;g;b" after the 38 or 48 at params[at]; leaves `at` on b.
int VirtualTerminal::TrueColor(const std::vector<int>& params, std::size_t& at) {
  if (!Check(at + 4 < params.size() && params[at + 1] == 2, "truncated 24-bit colour")) {
    // Moving past the end also stops the caller's loop, so the leftover numbers are not taken for
    // SGR parameters.
    at = params.size();
    return kUnset;
  }
  const std::array<int, 3> rgb = {params[at + 2], params[at + 3], params[at + 4]};
  // For a 38 at index 0 the colour is in 2 to 4 and `at` becomes 4; the caller's own increment
  // then goes on to 5.
  at += 4;
  for (int colour = 0; colour < 16; ++colour) {
    if (VGA[static_cast<std::size_t>(colour)] == rgb) return colour;
  }
  Check(false, "not a VGA colour");
  return kUnset;
}

std::size_t VirtualTerminal::ApplyGlyph(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  // The lead byte tells the length of the UTF-8 sequence: E2h, for example, starts one of three
  // bytes.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  ++glyphs;
  // The checks stop at the first that fails, so a bad glyph gives one failure and leaves its cell
  // unchanged.
  if (!Check(cursor_ != kUnset, "glyph written at an unknown position") ||
      !Check(!pending_wrap_, "glyph relies on the autowrap after column 80") ||
      !Check(fg_ != kUnset && bg_ != kUnset, "glyph written without both colours") ||
      !Check(at + length <= bytes.size(), "glyph cut short")) {
    return bytes.size();
  }
  VtCell& cell = cells_[static_cast<std::size_t>(cursor_)];
  const int shown_fg = reverse_ ? bg_ : fg_;
  const int shown_bg = reverse_ ? fg_ : bg_;
  // Reverse is resolved as the glyph is stored, and blink is added to the colour that ends up in
  // front. Colours 7 on 1, reversed and blinking, are kept as 17 on 7.
  cell = {std::string(bytes.substr(at, length)), shown_fg + (blink_ ? 16 : 0), shown_bg};
  if (cursor_ % kColumns == kColumns - 1) {
    // The cursor stays on the last column, and another glyph is refused until a move clears the
    // flag.
    pending_wrap_ = true;
  } else {
    ++cursor_;
  }
  return at + length;
}

std::string GlyphPicture(const VirtualTerminal& vt) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    text += vt.At(index).glyph;
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

std::string ColorPicture(const VirtualTerminal& vt) {
  return ColorRows([&](int index) { return ColorText(vt.At(index).fg, vt.At(index).bg); });
}

std::string VisibleColorPicture(const VirtualTerminal& vt) {
  return ColorRows([&](int index) {
    const VtCell& cell = vt.At(index);
    // A space gets its background as its foreground, which also drops the blink. A cell not yet
    // written holds another glyph and still prints as "--".
    return ColorText(cell.glyph == " " ? cell.bg : cell.fg, cell.bg);
  });
}

std::string GlyphPicture(const CellGrid& cells) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    text += terminal::GlyphUtf8(cells[static_cast<std::size_t>(index)].ch);
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

std::string ColorPicture(const CellGrid& cells) {
  return ColorRows([&](int index) {
    const Cell cell = cells[static_cast<std::size_t>(index)];
    return ColorText(cell.fg, cell.bg);
  });
}

std::string VisibleColorPicture(const CellGrid& cells) {
  return ColorRows([&](int index) {
    const Cell cell = cells[static_cast<std::size_t>(index)];
    // 00h is drawn as a space too, so both must count as blank for this picture to match the one
    // of the virtual terminal.
    const bool blank = cell.ch == 0x00 || cell.ch == ' ';
    return ColorText(blank ? cell.bg & 15 : cell.fg, cell.bg);
  });
}

}  // namespace test_support
