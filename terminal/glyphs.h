// The code page 437 glyphs as UTF-8 or Latin-1, and back: what a cell's byte
// looks like on the terminal, and which byte a typed character is.  The
// tables are constants, built and checked when compiled, shared by every
// back end.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/utf8.h"

namespace terminal {
namespace glyph_tables {

// One line per 16 bytes, 00h first.  00h shows as a blank like 20h; FFh is
// the no-break space U+00A0 (written as its UTF-8 bytes C2 A0).
// clang-format off
inline constexpr std::array<std::string_view, 256> CP437_GLYPHS = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",    // 00h
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",    // 10h
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 20h
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",    // 30h
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",    // 40h
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",   // 50h
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",    // 60h
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",    // 70h
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",    // 80h
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",    // 90h
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",    // A0h
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",    // B0h
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",    // C0h
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",    // D0h
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",    // E0h
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\xC2\xA0",  // F0h
};
// clang-format on

struct CodePointByte {
  char32_t code_point;
  std::uint8_t byte;
};

// Bytes 01h-FFh ordered by the code point of their glyph.
constexpr std::array<CodePointByte, 255> BuildByCodePoint() {
  std::array<CodePointByte, 255> table{};
  for (std::size_t byte = 1; byte < CP437_GLYPHS.size(); ++byte) {
    // value() fails the build if an entry is not exactly one UTF-8 character.
    table[byte - 1] = {DecodeUtf8(CP437_GLYPHS[byte]).value(), static_cast<std::uint8_t>(byte)};
  }
  std::sort(table.begin(), table.end(),
            [](CodePointByte a, CodePointByte b) { return a.code_point < b.code_point; });
  return table;
}

inline constexpr std::array<CodePointByte, 255> CP437_BY_CODE_POINT = BuildByCodePoint();

static_assert(std::adjacent_find(CP437_BY_CODE_POINT.begin(), CP437_BY_CODE_POINT.end(),
                                 [](CodePointByte a, CodePointByte b) {
                                   return a.code_point == b.code_point;
                                 }) == CP437_BY_CODE_POINT.end(),
              "every glyph 01h-FFh belongs to one byte only");

// Each byte's glyph as its Latin-1 byte, or '?' where Latin-1 lacks it.
constexpr std::array<char, 256> BuildLatin1() {
  std::array<char, 256> table{};
  for (std::size_t byte = 0; byte < CP437_GLYPHS.size(); ++byte) {
    const char32_t code_point = DecodeUtf8(CP437_GLYPHS[byte]).value();
    table[byte] = code_point < 0x100 ? static_cast<char>(code_point) : '?';
  }
  return table;
}

inline constexpr std::array<char, 256> LATIN1_GLYPHS = BuildLatin1();

}  // namespace glyph_tables

// The UTF-8 text of the code page 437 glyph for `byte`; 00h and 20h are a blank.
constexpr std::string_view GlyphUtf8(std::uint8_t byte) { return glyph_tables::CP437_GLYPHS[byte]; }

// How the terminal decodes the bytes it is sent: UTF-8, or one byte per
// cell in ISO-8859-1.
enum class Encoding { kUtf8, kLatin1 };

// The one ISO-8859-1 byte of the glyph for `byte` where Latin-1 has that
// character (84h "ä" is E4h), else "?"; 00h and 20h are a blank.
constexpr std::string_view GlyphLatin1(std::uint8_t byte) {
  return {&glyph_tables::LATIN1_GLYPHS[byte], 1};
}

// The glyph for `byte` as the terminal's encoding writes it.
constexpr std::string_view GlyphBytes(std::uint8_t byte, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? GlyphUtf8(byte) : GlyphLatin1(byte);
}

// The code page 437 byte whose glyph is `code_point`, if there is one
// (never 00h or 20h for anything but U+0020).
constexpr std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point) {
  using glyph_tables::CodePointByte;
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  const auto& table = glyph_tables::CP437_BY_CODE_POINT;
  const auto found = std::lower_bound(
      table.begin(), table.end(), code_point,
      [](CodePointByte entry, char32_t wanted) { return entry.code_point < wanted; });
  if (found == table.end() || found->code_point != code_point) return std::nullopt;
  return found->byte;
}

}  // namespace terminal
