// Every way out of the console that the program takes itself: the normal
// end in its two steps and the console going away.  The ends the console
// port takes on its own (the window closed, a crash) restore the same way.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "terminal/windows/console_terminal.h"

namespace terminal::windows {

void ConsoleTerminal::StopMouseReporting() {
  Present();
  mouse_reporting_ = false;
}

void ConsoleTerminal::Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                             int status) {
  SetPointer(std::nullopt);
  FollowWindow();
  Present();
  int x = window_.left + std::min(column, kColumns) - 1;
  int y = window_.top + row - 1;
  if (notice_shown_) {
    ClearWindow();
    x = window_.left;
    y = window_.top;
  }
  WriteBackKeys(unread_keys);
  console_.RestoreConsole(x, y);
  console_.Exit(status);
  std::abort();  // Exit does not return
}

// Each queued keystroke as a key-down and a key-up, oldest first; the
// records still waiting are read and written back behind them, so that the
// next program gets every key in the order it was typed.
void ConsoleTerminal::WriteBackKeys(std::span<const KeyEvent> unread_keys) {
  std::vector<KeyRecord> records;
  for (const KeyEvent& key : unread_keys) {
    const auto* token = std::get_if<KeyRecordToken>(&key.hand_back);
    if (token == nullptr) continue;
    KeyRecord record = RecordOf(*token);
    records.push_back(record);
    record.key_down = false;
    records.push_back(record);
  }
  if (records.empty()) return;
  records_.clear();
  if (console_.ReadRecords(records_)) {
    for (const InputRecord& waiting : records_) {
      if (const auto* key = std::get_if<KeyRecord>(&waiting)) records.push_back(*key);
    }
  }
  console_.WriteRecords(records);
}

// Reading the console input failed: what can be restored is (the pointer's
// cell in its own attribute, the cursor at the start of the picture's last
// row, as the ends the port takes itself leave it), and the program ends.
void ConsoleTerminal::ConsoleGone() {
  SetPointer(std::nullopt);
  Present();
  console_.RestoreConsole(window_.left, window_.top + std::clamp(window_.rows, 1, kRows) - 1);
  console_.Exit(1);
  std::abort();  // Exit does not return
}

}  // namespace terminal::windows
