// The numeric fields of a control sequence, as key sequences, mouse reports
// and cursor reports carry them: "12;5" in ESC [ 12 ; 5 ~.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace terminal::vt {

// Up to three fields separated by ';', each of 0-5 decimal digits; an empty
// field is kNoField.  `ok` is false when the text holds any other byte, a
// field of six digits or more, or more than three fields.
struct Fields {
  static constexpr int kNoField = -1;
  static constexpr int kMaxDigits = 5;
  std::array<int, 3> values{};
  int count = 0;
  bool ok = false;
};

constexpr Fields ParseFields(std::string_view text) {
  Fields fields;
  int value = Fields::kNoField;
  int digits = 0;
  for (const char ch : text) {
    if (ch == ';') {
      if (fields.count == 2) return fields;
      fields.values[static_cast<std::size_t>(fields.count++)] = value;
      value = Fields::kNoField;
      digits = 0;
    } else if (ch >= '0' && ch <= '9' && digits < Fields::kMaxDigits) {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
      ++digits;
    } else {
      return fields;
    }
  }
  fields.values[static_cast<std::size_t>(fields.count++)] = value;
  fields.ok = true;
  return fields;
}

}  // namespace terminal::vt
