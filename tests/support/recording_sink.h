// A listener for the terminal's input that keeps everything it is given.
#pragma once

#include <vector>

#include "terminal/input_sink.h"

namespace test_support {

struct RecordingSink final : terminal::InputSink {
  std::vector<terminal::KeyEvent> keys;
  std::vector<terminal::MouseReport> reports;

  void OnKey(const terminal::KeyEvent& key) override { keys.push_back(key); }
  void OnMouse(const terminal::MouseReport& report) override { reports.push_back(report); }
};

}  // namespace test_support
