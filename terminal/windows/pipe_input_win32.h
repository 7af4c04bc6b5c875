// Standard input from a pipe, made waitable: a pipe handle cannot be
// waited for, so a thread of its own reads one byte from it on request and
// then sets an event (manual-reset) the program waits for beside the
// console input.  It reads one byte, and only while the program waits for
// one, so that the pipe keeps every byte the program never asks for.
#pragma once

#include <cstddef>

#include "terminal/port.h"

namespace terminal::windows {

struct PipeReader;

class PipeInput {
 public:
  // `pipe` is the pipe's HANDLE, read only through this object.
  explicit PipeInput(void* pipe) : pipe_(pipe) {}
  PipeInput(const PipeInput&) = delete;
  PipeInput& operator=(const PipeInput&) = delete;

  // Whether a byte is ready or the pipe has ended.  Never blocks.
  bool Ready();
  // What is ready, the thread's byte first, never blocking: kData, kEnd
  // at the pipe's end, kNothing while none is there.
  ReadResult Read(char* buffer, std::size_t capacity);
  // Asks the thread for a byte, unless one is asked for or ready; the
  // event (a HANDLE) set when it is there or the pipe has ended, or null
  // where the thread could not be started.
  void* AskForByte();

 private:
  bool TakeAnswer();

  void* pipe_;
  // Started by the first AskForByte and never freed: its thread may be
  // blocked in ReadFile until the process ends, which ends it with it.
  PipeReader* reader_ = nullptr;
  bool start_failed_ = false;
  // While a byte is asked for, the pipe is neither read nor peeked here:
  // its synchronous handle would wait for the thread's read, and that byte
  // comes first.
  bool asked_ = false;
  bool held_ = false;  // the thread's answer, taken from it, not yet read
};

}  // namespace terminal::windows
