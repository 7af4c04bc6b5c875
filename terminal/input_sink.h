// Where a back end hands its decoded input, in the order it came.
#pragma once

#include "terminal/input_events.h"

namespace terminal {

// Keys with an empty text are delivered too.  Both bodies do nothing, so a
// listener names only what it takes.
class InputSink {
 public:
  virtual void OnKey(const KeyEvent&) {}
  virtual void OnMouse(const MouseReport&) {}

 protected:
  ~InputSink() = default;
};

}  // namespace terminal
