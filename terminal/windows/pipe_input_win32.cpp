// The pipe's reader thread and the program's side of it.
#include "terminal/windows/pipe_input_win32.h"

#include <windows.h>

#include <algorithm>

namespace terminal::windows {

// The byte and the end are handed over by the two events alone: the thread
// writes `byte` and `at_end` only between a request (`wanted`) and its
// answer (`ready`); the program reads them only once it has seen `ready`
// set, and asks again only after taking them.
struct PipeReader {
  HANDLE pipe = nullptr;
  HANDLE wanted = nullptr;  // auto-reset: one byte asked for
  HANDLE ready = nullptr;   // manual-reset: the byte read, or the pipe's end
  char byte = 0;
  bool at_end = false;
};

namespace {

DWORD WINAPI ReadBytes(void* parameter) {
  PipeReader& reader = *static_cast<PipeReader*>(parameter);
  for (;;) {
    WaitForSingleObject(reader.wanted, INFINITE);
    DWORD got = 0;
    reader.at_end = ReadFile(reader.pipe, &reader.byte, 1, &got, nullptr) == FALSE || got == 0;
    SetEvent(reader.ready);
    if (reader.at_end) return 0;
  }
}

// How many bytes the pipe holds now; `at_end` set when it has ended.
DWORD Available(HANDLE pipe, bool& at_end) {
  DWORD available = 0;
  at_end = PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == FALSE;
  return available;
}

}  // namespace

bool PipeInput::TakeAnswer() {
  if (asked_ && WaitForSingleObject(reader_->ready, 0) == WAIT_OBJECT_0) {
    ResetEvent(reader_->ready);
    asked_ = false;
    held_ = true;
  }
  return held_;
}

bool PipeInput::Ready() {
  if (TakeAnswer()) return true;
  if (asked_) return false;
  bool at_end = false;
  return Available(pipe_, at_end) > 0 || at_end;
}

ReadResult PipeInput::Read(char* buffer, std::size_t capacity) {
  if (capacity == 0) return {};
  DWORD given = 0;
  if (TakeAnswer()) {
    if (reader_->at_end) return {ReadStatus::kEnd, 0};
    buffer[given++] = reader_->byte;
    held_ = false;
  } else if (asked_) {
    return {};
  }
  bool at_end = false;
  const DWORD room = static_cast<DWORD>(std::min<std::size_t>(capacity - given, 1 << 16));
  const DWORD wanted = std::min(room, Available(pipe_, at_end));
  if (at_end && given == 0) return {ReadStatus::kEnd, 0};
  DWORD got = 0;
  if (wanted > 0 && ReadFile(pipe_, buffer + given, wanted, &got, nullptr) == FALSE) got = 0;
  if (given + got == 0) return wanted > 0 ? ReadResult{ReadStatus::kEnd, 0} : ReadResult{};
  return {ReadStatus::kData, given + got};
}

void* PipeInput::AskForByte() {
  if (reader_ == nullptr && !start_failed_) {
    auto* reader = new PipeReader{pipe_, CreateEventW(nullptr, FALSE, FALSE, nullptr),
                                  CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const HANDLE thread = reader->wanted != nullptr && reader->ready != nullptr
                              ? CreateThread(nullptr, 0, ReadBytes, reader, 0, nullptr)
                              : nullptr;
    if (thread != nullptr) {
      CloseHandle(thread);
      reader_ = reader;
    } else {
      if (reader->wanted != nullptr) CloseHandle(reader->wanted);
      if (reader->ready != nullptr) CloseHandle(reader->ready);
      delete reader;
      start_failed_ = true;
    }
  }
  if (reader_ == nullptr) return nullptr;
  if (!asked_ && !held_) {
    asked_ = true;
    SetEvent(reader_->wanted);
  }
  return reader_->ready;
}

}  // namespace terminal::windows
