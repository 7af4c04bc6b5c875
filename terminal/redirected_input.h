// Standard input when it is not the terminal: taken one byte at a time.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/input_events.h"
#include "terminal/port.h"

namespace terminal {

class RedirectedInput {
 public:
  explicit RedirectedInput(Port& port) : port_(port) {}

  using Byte = InputByte;
  // The next byte into `byte` (kByte), none ready now (kNone), or the end.
  Byte Take(std::uint8_t& byte);
  // Whether a byte is ready or the input is at its end.
  bool Ready();

 private:
  Port& port_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
};

}  // namespace terminal
