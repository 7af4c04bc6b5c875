// Standard input from a pipe, made waitable: a pipe handle cannot be
// waited for, so a thread of its own, on request, blocks in a zero-byte
// ReadFile, which returns once the pipe holds a byte or has ended, and
// then sets an event (manual-reset) that the program waits for beside the
// console input.  The thread takes no byte: the pipe keeps every byte the
// program does not read, for whatever reads it next.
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
  // What is ready, never blocking: kData, kEnd at the pipe's end, kNothing
  // while none is there.
  ReadResult Read(char* buffer, std::size_t capacity);
  // Asks the thread to wait for a byte, unless it waits already; the event
  // (a HANDLE) set once a byte is there or the pipe has ended, or null
  // where the thread could not be started.
  void* AskToWait();

 private:
  bool TakeAnswer();

  void* pipe_;
  // Started by the first AskToWait and never freed: its thread may be
  // blocked in ReadFile until the process ends, which ends it with it.
  PipeReader* reader_ = nullptr;
  bool start_failed_ = false;
  // While the thread waits, the pipe is neither read nor peeked here: its
  // synchronous handle would wait for the thread's read.
  bool asked_ = false;
};

}  // namespace terminal::windows
