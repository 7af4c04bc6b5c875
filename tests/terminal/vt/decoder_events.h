// The decoder's events as the decoder tests write and print them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "terminal/vt/input_decoder.h"
#include "tests/support/escaped.h"

// Printed as the types' own namespace finds them.
namespace terminal {

inline void PrintTo(const KeyEvent& key, std::ostream* out) {
  *out << "Key(\"" << test_support::Escaped(key.text) << "\" raw \""
       << test_support::Escaped(HandBackBytes(key)) << "\")";
}

inline void PrintTo(const MouseReport& report, std::ostream* out) {
  // Indexed by the numeric value of the kind, so the order here must match the enumerators.
  static const char* const KIND_NAMES[] = {"press", "release", "motion"};
  *out << "Mouse(" << KIND_NAMES[static_cast<int>(report.kind)] << " button "
       << static_cast<int>(report.button) << (report.names_button ? "" : " (none named)") << " at "
       << report.column << "," << report.row << ")";
}

// Row comes first here, while the mouse printer above puts the column first.
inline void PrintTo(const CursorReport& report, std::ostream* out) {
  *out << "Cursor(" << report.row << ";" << report.column << ")";
}

}  // namespace terminal

namespace terminal::vt {
namespace decoder_test {

using Events = std::vector<InputEvent>;
using Kind = MouseReport::Kind;

// The braces build a string of exactly two chars, so the leading NUL counts: Ext(72) is NUL
// followed by 'H', size 2.
inline std::string Ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

inline InputEvent Key(std::string text, std::string raw) {
  return KeyEvent{std::move(text), std::move(raw)};
}

inline InputEvent Mouse(Kind kind, int button, int column, int row, bool names_button = true) {
  return MouseReport{kind, static_cast<Button>(button), names_button, column, row};
}

// The events of `pieces` fed one after another, 1 ms apart, without Expire.
inline Events Decode(const std::vector<std::string>& pieces, InputDecoder& decoder) {
  Events events;
  // The clock restarts at 1000 on each call: three pieces arrive at 1000, 1001 and 1002.
  std::int64_t now = 1000;
  for (const std::string& piece : pieces) decoder.Feed(piece, now++, events);
  return events;
}

// Uses a fresh decoder per call, so bytes left pending by one input cannot leak into the next.
inline Events Decode(const std::string& bytes) {
  InputDecoder decoder;
  return Decode({bytes}, decoder);
}

// A complete sequence and the events it is.
struct MouseCase {
  std::string input;
  Events events;
};

}  // namespace decoder_test
}  // namespace terminal::vt
