// The PC keyboard's extended codes: each key without a character, per
// modifier, and Alt with a letter or digit.  Shared by every back end; how a
// back end learns which key went down is its own business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace terminal::pc {

// The keys that have a PC extended code but no character, before any
// modifier; in the order of PC_CODES.
// clang-format off
enum class NamedKey : std::uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel,
};
// clang-format on
using enum NamedKey;

// The columns of PC_CODES.
enum Modifier : std::uint8_t { kPlain, kShift, kCtrl, kAlt };

// The PC extended code of each named key, per modifier.  Shift on a cursor
// or editing key gives the plain key's code.
struct ModdedCodes {
  NamedKey key;
  std::array<std::uint8_t, 4> codes;  // by Modifier
};
// clang-format off
inline constexpr std::array<ModdedCodes, 22> PC_CODES = {{
    //        plain shift ctrl alt
    {kF1,    {59,   84,   94, 104}},
    {kF2,    {60,   85,   95, 105}},
    {kF3,    {61,   86,   96, 106}},
    {kF4,    {62,   87,   97, 107}},
    {kF5,    {63,   88,   98, 108}},
    {kF6,    {64,   89,   99, 109}},
    {kF7,    {65,   90,  100, 110}},
    {kF8,    {66,   91,  101, 111}},
    {kF9,    {67,   92,  102, 112}},
    {kF10,   {68,   93,  103, 113}},
    {kF11,   {133, 135,  137, 139}},
    {kF12,   {134, 136,  138, 140}},
    {kHome,  {71,   71,  119, 151}},
    {kUp,    {72,   72,  141, 152}},
    {kPgUp,  {73,   73,  132, 153}},
    {kLeft,  {75,   75,  115, 155}},
    {kRight, {77,   77,  116, 157}},
    {kEnd,   {79,   79,  117, 159}},
    {kDown,  {80,   80,  145, 160}},
    {kPgDn,  {81,   81,  118, 161}},
    {kIns,   {82,   82,  146, 162}},
    {kDel,   {83,   83,  147, 163}},
}};
// clang-format on

// Alt with a key that has a PC code: letters as capitals, digits, - = and [.
struct AltKey {
  char key;
  std::uint8_t code;
};
// clang-format off
inline constexpr std::array<AltKey, 39> ALT_KEYS = {{
    {'Q', 16}, {'W', 17}, {'E', 18}, {'R', 19}, {'T', 20}, {'Y', 21}, {'U', 22}, {'I', 23},
    {'O', 24}, {'P', 25}, {'[', 26},
    {'A', 30}, {'S', 31}, {'D', 32}, {'F', 33}, {'G', 34}, {'H', 35}, {'J', 36}, {'K', 37},
    {'L', 38},
    {'Z', 44}, {'X', 45}, {'C', 46}, {'V', 47}, {'B', 48}, {'N', 49}, {'M', 50},
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126},
    {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},
}};
// clang-format on

inline constexpr std::uint8_t kShiftTab = 15;  // Shift+Tab
inline constexpr std::uint8_t kCtrlAt = 3;     // Ctrl+@ (NUL)

// Whether no two entries of `table` share the field `member`.
template <typename Table, typename Member>
constexpr bool Distinct(const Table& table, Member member) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (table[i].*member == table[j].*member) return false;
    }
  }
  return true;
}

constexpr bool InKeyOrder() {
  for (std::size_t i = 0; i < PC_CODES.size(); ++i) {
    if (static_cast<std::size_t>(PC_CODES[i].key) != i) return false;
  }
  return true;
}

static_assert(InKeyOrder(), "PC_CODES lists every named key once, in NamedKey order");
static_assert(Distinct(ALT_KEYS, &AltKey::key) && Distinct(ALT_KEYS, &AltKey::code));

// The PC key text "\0" followed by the extended `code`.
inline std::string Extended(std::uint8_t code) {
  return std::string{'\0', static_cast<char>(code)};
}

// Alt with `key` (a letter of either case, a digit, - = or [): its PC key
// text, or the empty text for a key ALT_KEYS lacks.
inline std::string AltText(char32_t key) {
  if (key >= U'a' && key <= U'z') key -= U'a' - U'A';
  for (const AltKey& alt : ALT_KEYS) {
    if (static_cast<char32_t>(static_cast<unsigned char>(alt.key)) == key) {
      return Extended(alt.code);
    }
  }
  return {};
}

}  // namespace terminal::pc
