// UTF-8 as the terminal sends it and as the glyph table holds it: one decoder
// for both.  Constant-evaluable, so the glyph table is checked when compiled.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace terminal {

// The number of continuation bytes the lead byte of a character beyond ASCII
// announces: C2h-DFh 1, E0h-EFh 2, F0h-F4h 3.  0 for any other byte (ASCII,
// a continuation byte, C0h, C1h, F5h-FFh): it starts no character.
constexpr int Utf8Continuations(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 1;
  if (lead >= 0xe0 && lead <= 0xef) return 2;
  if (lead >= 0xf0 && lead <= 0xf4) return 3;
  return 0;
}

// The code point of `text` if it is exactly one well-formed UTF-8 character:
// one ASCII byte, or a lead byte followed by the continuation bytes it
// announces, in shortest form, no surrogate (D800h-DFFFh), at most 10FFFFh.
constexpr std::optional<char32_t> DecodeUtf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return text.size() == 1 ? std::optional<char32_t>(lead) : std::nullopt;
  const int continuations = Utf8Continuations(lead);
  if (continuations == 0 || text.size() != static_cast<std::size_t>(continuations) + 1) {
    return std::nullopt;
  }
  char32_t code_point = lead & (0x3fu >> continuations);
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3fu);
  }
  constexpr std::array<char32_t, 4> SMALLEST = {0, 0x80, 0x800, 0x10000};
  if (code_point < SMALLEST[static_cast<std::size_t>(continuations)] || code_point > 0x10ffff) {
    return std::nullopt;
  }
  if (code_point >= 0xd800 && code_point <= 0xdfff) return std::nullopt;
  return code_point;
}

}  // namespace terminal
