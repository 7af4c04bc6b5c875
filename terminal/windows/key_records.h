// Console key records as PC keystrokes: the character a record carries in
// code page 437, or 0 and the PC extended code for the keys without one,
// chosen by the same key x plain/Shift/Ctrl/Alt table the terminal build
// uses (terminal/pc_keys.h).  Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input_events.h"
#include "terminal/windows/console_records.h"

namespace terminal::windows {

// The PC key text of one press of the key in `record`, read as a key-down:
// empty for a key the PC keyboard has no text for (a character code page 437
// lacks, an Alt combination without a PC code); none for what is no
// keystroke at all: Shift, Ctrl, Alt, the Windows keys and the lock keys
// alone, and Ctrl+Break.
std::optional<std::string> KeyText(const KeyRecord& record);

// Key records, one after the other, as keystrokes.
class KeyRecords {
 public:
  // The keystrokes `record` gives, appended to `keys`: a key-down gives its
  // text repeat_count times; a key-up gives none, except the release of Alt
  // that ends a character typed as digits on the numeric keypad (Alt held
  // throughout, the digits giving no keystrokes), which carries it.  An Alt
  // release after any other key is no keystroke, whatever character it
  // carries (wine's carries the one typed with Alt).  Each keystroke carries
  // its record (TokenOf), so that it can be handed back as the key it came
  // as.
  void Append(const KeyRecord& record, std::vector<KeyEvent>& keys);

 private:
  // Since Alt went down, only keypad digits have: its release may carry
  // the character they typed.
  bool keypad_digits_ = false;
};

// Whether `record` is a key going down: any key, Shift, Ctrl, Alt and the
// lock keys included.
bool IsKeyDown(const InputRecord& record);

// A key record as the token its keystrokes carry (input_events.h), and the
// record it hands back: a key-down with a repeat count of 1.
constexpr KeyRecordToken TokenOf(const KeyRecord& record) {
  return {record.virtual_key, record.scan_code, record.unicode_char, record.control_keys};
}
constexpr KeyRecord RecordOf(const KeyRecordToken& token) {
  return {true, 1, token.virtual_key, token.scan_code, token.character, token.control_keys};
}

}  // namespace terminal::windows
