// Key sequences as data: which sequence names which key (the PC codes of
// the keys are in pc_keys.h).
#include "terminal/vt/key_sequences.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "terminal/glyphs.h"
#include "terminal/pc_keys.h"
#include "terminal/utf8.h"
#include "terminal/vt/sequence_fields.h"

namespace terminal::vt {
namespace {

using namespace pc;  // NOLINT(google-build-using-namespace): the key tables

// The modifier parameter m of ESC [ n ; m ~ and ESC [ 1 ; m X.  An absent m
// is kPlain too; any other m has no PC code.
struct ModifierParameter {
  int m;
  Modifier modifier;
};
constexpr std::array<ModifierParameter, 4> MODIFIER_PARAMETERS = {{
    {1, kPlain},
    {2, kShift},
    {3, kAlt},
    {5, kCtrl},
}};

// The final letter X of ESC [ X, ESC O X and ESC [ 1 ; m X.
struct LetterKey {
  char final_byte;
  NamedKey key;
};
// clang-format off
constexpr std::array<LetterKey, 10> LETTER_KEYS = {{
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'P', kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},
}};
// clang-format on

// The Linux console's ESC [ [ X.
constexpr std::array<LetterKey, 5> LINUX_CONSOLE_KEYS = {{
    {'A', kF1},
    {'B', kF2},
    {'C', kF3},
    {'D', kF4},
    {'E', kF5},
}};

// The number n of ESC [ n ~ and ESC [ n ; m ~.
struct NumberKey {
  int n;
  NamedKey key;
};
// clang-format off
constexpr std::array<NumberKey, 20> TILDE_KEYS = {{
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn}, {7, kHome}, {8, kEnd},
    {11, kF1}, {12, kF2}, {13, kF3}, {14, kF4}, {15, kF5},
    {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9}, {21, kF10},
    {23, kF11}, {24, kF12},
}};
// clang-format on

static_assert(Distinct(MODIFIER_PARAMETERS, &ModifierParameter::m));
static_assert(Distinct(LETTER_KEYS, &LetterKey::final_byte));
static_assert(Distinct(LINUX_CONSOLE_KEYS, &LetterKey::final_byte));
static_assert(Distinct(TILDE_KEYS, &NumberKey::n));

// The key of the entry of `table` whose `field` is `wanted`, if there is one.
template <typename Table, typename Field, typename Value>
std::optional<NamedKey> KeyFor(const Table& table, Field field, Value wanted) {
  const auto found = std::ranges::find(table, wanted, field);
  if (found == table.end()) return std::nullopt;
  return found->key;
}

// The key text of `key` with the modifier parameter `m` (kNoField: none);
// empty for no key or an m without a PC code.
std::string NamedKeyText(std::optional<NamedKey> key, int m) {
  if (!key) return {};
  Modifier modifier = kPlain;
  if (m != Fields::kNoField) {
    const auto found = std::ranges::find(MODIFIER_PARAMETERS, m, &ModifierParameter::m);
    if (found == MODIFIER_PARAMETERS.end()) return {};
    modifier = found->modifier;
  }
  const ModdedCodes& codes = PC_CODES[static_cast<std::size_t>(*key)];
  return Extended(codes.codes[static_cast<std::size_t>(modifier)]);
}

// X with fields "" or "1;m".
std::string LetterKeyText(const Fields& fields, char final_byte) {
  if (!fields.ok) return {};
  const auto key = KeyFor(LETTER_KEYS, &LetterKey::final_byte, final_byte);
  if (fields.count == 1 && fields.values[0] == Fields::kNoField) {
    return NamedKeyText(key, Fields::kNoField);
  }
  if (fields.count != 2 || fields.values[0] != 1) return {};
  return NamedKeyText(key, fields.values[1]);
}

// n ~ or n ; m ~ (an empty m has no text).
std::string TildeKeyText(const Fields& fields) {
  const int m = fields.count == 2 ? fields.values[1] : Fields::kNoField;
  if (fields.count == 2 && m == Fields::kNoField) return {};
  return NamedKeyText(KeyFor(TILDE_KEYS, &NumberKey::n, fields.values[0]), m);
}

}  // namespace

std::string PlainKeyText(unsigned char byte) {
  if (byte == 0) return Extended(kCtrlAt);
  return std::string(1, byte == 0x7f ? '\x08' : static_cast<char>(byte));
}

std::string AltKeyText(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
  const auto found = std::ranges::find(ALT_KEYS, static_cast<char>(byte), &AltKey::key);
  return found == ALT_KEYS.end() ? std::string{} : Extended(found->code);
}

std::string Ss3KeyText(std::string_view params, char final_byte) {
  return LetterKeyText(ParseFields(params), final_byte);
}

std::string CsiKeyText(std::string_view params, char final_byte) {
  const Fields fields = ParseFields(params);
  if (!fields.ok) return {};
  if (final_byte == '~') return TildeKeyText(fields);
  if (final_byte == 'Z') return params.empty() ? Extended(kShiftTab) : std::string{};
  return LetterKeyText(fields, final_byte);
}

bool IsModifiedF3(std::string_view params) {
  constexpr int kLowestModifier = 2;    // Shift
  constexpr int kHighestModifier = 16;  // Shift, Alt, Ctrl and Meta
  const Fields fields = ParseFields(params);
  return fields.ok && fields.count == 2 && fields.values[0] == 1 &&
         fields.values[1] >= kLowestModifier && fields.values[1] <= kHighestModifier;
}

std::string LinuxConsoleKeyText(unsigned char byte) {
  const auto key = KeyFor(LINUX_CONSOLE_KEYS, &LetterKey::final_byte, static_cast<char>(byte));
  return NamedKeyText(key, Fields::kNoField);
}

std::string CharacterKeyText(std::string_view utf8) {
  const std::optional<char32_t> code_point = DecodeUtf8(utf8);
  if (!code_point) return {};
  const std::optional<std::uint8_t> byte = Cp437FromCodePoint(*code_point);
  return byte ? std::string(1, static_cast<char>(*byte)) : std::string{};
}

}  // namespace terminal::vt
