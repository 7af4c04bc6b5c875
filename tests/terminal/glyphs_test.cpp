// The code page 437 glyph table and its reverse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/glyphs.h"
#include "tests/support/escaped.h"

namespace {

using terminal::Cp437FromCodePoint;
using terminal::GlyphUtf8;
using test_support::Escaped;

// The code point of `text` if it is exactly one well-formed UTF-8 sequence
// (shortest form, no surrogate, at most U+10FFFF).
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07u;
  } else
    return std::nullopt;
  if (text.size() != length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kShortest[length] || code_point > 0x10FFFF) return std::nullopt;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
  return code_point;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

struct GlyphCase {
  std::uint8_t byte;
  std::string_view glyph;
  char32_t code_point;
};

// Fixed points spread over the table: the control-code glyphs, the ASCII
// edges, the upper half's letters, lines, blocks and Greek, the blanks.
// clang-format off
constexpr GlyphCase GLYPH_CASES[] = {
    {0x01, "☺", 0x263A}, {0x02, "☻", 0x263B}, {0x07, "•", 0x2022}, {0x0A, "◙", 0x25D9},
    {0x0F, "☼", 0x263C}, {0x13, "‼", 0x203C}, {0x14, "¶", 0x00B6}, {0x1B, "←", 0x2190},
    {0x1F, "▼", 0x25BC}, {0x21, "!", 0x0021}, {0x41, "A", 0x0041}, {0x5C, "\\", 0x005C},
    {0x7E, "~", 0x007E}, {0x7F, "⌂", 0x2302}, {0x80, "Ç", 0x00C7}, {0x81, "ü", 0x00FC},
    {0x84, "ä", 0x00E4}, {0x8E, "Ä", 0x00C4}, {0x94, "ö", 0x00F6}, {0x99, "Ö", 0x00D6},
    {0x9A, "Ü", 0x00DC}, {0x9E, "₧", 0x20A7}, {0x9F, "ƒ", 0x0192}, {0xA9, "⌐", 0x2310},
    {0xB0, "░", 0x2591}, {0xB3, "│", 0x2502}, {0xBA, "║", 0x2551}, {0xC4, "─", 0x2500},
    {0xC9, "╔", 0x2554}, {0xCD, "═", 0x2550}, {0xDB, "█", 0x2588}, {0xDF, "▀", 0x2580},
    {0xE1, "ß", 0x00DF}, {0xE6, "µ", 0x00B5}, {0xEE, "ε", 0x03B5}, {0xF9, "∙", 0x2219},
    {0xFA, "·", 0x00B7}, {0xFC, "ⁿ", 0x207F}, {0xFE, "■", 0x25A0}, {0xFF, "\xC2\xA0", 0x00A0},
};
// clang-format on

TEST(Glyphs, KnownBytesShowTheirGlyphAndComeBackFromIt) {
  for (const GlyphCase& test : GLYPH_CASES) {
    SCOPED_TRACE("byte " + Hex(test.byte) + "h");
    EXPECT_EQ(GlyphUtf8(test.byte), test.glyph);
    EXPECT_EQ(Cp437FromCodePoint(test.code_point), test.byte);
  }
}

TEST(Glyphs, NulAndSpaceBothShowAsOneBlank) {
  EXPECT_EQ(GlyphUtf8(0x00), " ");
  EXPECT_EQ(GlyphUtf8(0x20), " ");
  EXPECT_EQ(Cp437FromCodePoint(U' '), 0x20) << "a typed space is 20h, never 00h";
}

TEST(Glyphs, EveryGlyphIsOneCodePointThatLeadsBackToItsByte) {
  for (unsigned byte = 0x01; byte <= 0xFF; ++byte) {
    SCOPED_TRACE("byte " + Hex(byte) + "h");
    const std::string_view glyph = GlyphUtf8(static_cast<std::uint8_t>(byte));
    const std::optional<char32_t> code_point = SingleCodePoint(glyph);
    ASSERT_TRUE(code_point.has_value()) << "not one UTF-8 code point: " << glyph.size() << " bytes";
    EXPECT_GE(*code_point, U' ') << "a control code would act, not show";
    EXPECT_NE(*code_point, 0x7Fu);
    EXPECT_EQ(Cp437FromCodePoint(*code_point), byte);
  }
}

TEST(Glyphs, CodePointsWithoutAGlyphHaveNoByte) {
  // clang-format off
  constexpr char32_t NO_GLYPH[] = {
      0x0000,    // NUL: 00h shows as a blank, but a blank is 20h
      0x0001,    // control codes are not their glyphs
      0x001B,    //
      0x007F,    // DEL: 7Fh is the house
      0x0080,    //
      0x00C0,    // À is not in the code page
      0x20AC,    // euro sign
      0x263E,    // next to the smileys
      0xFFFD,    //
      0x1F600,   // beyond the basic plane
      0x110000,  // beyond Unicode
  };
  // clang-format on
  for (const char32_t code_point : NO_GLYPH) {
    SCOPED_TRACE("U+" + Hex(static_cast<unsigned>(code_point)));
    EXPECT_EQ(Cp437FromCodePoint(code_point), std::nullopt);
  }
}

// On an 8-bit terminal every cell is one byte: the glyph's Latin-1 byte where
// Latin-1 has the glyph's character, "?" where it has not.  Derived here from
// the UTF-8 glyph of each of the 256 bytes.
TEST(Glyphs, Latin1GivesEachByteOneCellTheCharacterOrAQuestionMark) {
  for (unsigned byte = 0x00; byte <= 0xFF; ++byte) {
    SCOPED_TRACE("byte " + Hex(byte) + "h");
    const auto cp437 = static_cast<std::uint8_t>(byte);
    const char32_t code_point = SingleCodePoint(GlyphUtf8(cp437)).value();
    const std::string latin1 =
        code_point < 0x100 ? std::string(1, static_cast<char>(code_point)) : "?";
    EXPECT_EQ(Escaped(terminal::GlyphLatin1(cp437)), Escaped(latin1));
    EXPECT_EQ(terminal::GlyphBytes(cp437, terminal::Encoding::kLatin1),
              terminal::GlyphLatin1(cp437));
    EXPECT_EQ(terminal::GlyphBytes(cp437, terminal::Encoding::kUtf8), GlyphUtf8(cp437));
  }
}

TEST(Glyphs, Latin1ForTheProgramsOwnTextsAndTheBoxes) {
  struct Case {
    std::uint8_t byte;
    std::string_view latin1;
  };
  // clang-format off
  constexpr Case CASES[] = {
      {0x84, "\xE4"}, {0x81, "\xFC"}, {0xE1, "\xDF"}, {0xFF, "\xA0"}, {0x00, " "},
      {0x41, "A"},    {0x01, "?"},    {0x7F, "?"},    {0xCD, "?"},    {0xB0, "?"},
  };
  // clang-format on
  for (const Case& test : CASES) {
    SCOPED_TRACE("byte " + Hex(test.byte) + "h");
    EXPECT_EQ(Escaped(terminal::GlyphLatin1(test.byte)), Escaped(test.latin1));
  }
}

}  // namespace
