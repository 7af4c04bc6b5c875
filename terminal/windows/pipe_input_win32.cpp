// The pipe's waiting thread and the program's side of it.
#include "terminal/windows/pipe_input_win32.h"

#include <windows.h>

#include <algorithm>

namespace terminal::windows {

// The thread touches the pipe only between a request (`wanted`) and its
// answer (`ready`); the program, only when no request is open.
struct PipeReader {
  HANDLE pipe = nullptr;
  HANDLE wanted = nullptr;  // auto-reset: a wait asked for
  HANDLE ready = nullptr;   // manual-reset: a byte there, or the pipe's end
};

namespace {

DWORD WINAPI WaitForBytes(void* parameter) {
  const PipeReader& reader = *static_cast<PipeReader*>(parameter);
  for (;;) {
    WaitForSingleObject(reader.wanted, INFINITE);
    char none = 0;
    DWORD got = 0;
    const bool ended = ReadFile(reader.pipe, &none, 0, &got, nullptr) == FALSE;
    SetEvent(reader.ready);
    if (ended) return 0;
  }
}

// How many bytes the pipe holds now; `at_end` set when it has ended.
DWORD Available(HANDLE pipe, bool& at_end) {
  DWORD available = 0;
  at_end = PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == FALSE;
  return available;
}

PipeReader* StartReader(HANDLE pipe) {
  auto* reader = new PipeReader{pipe, CreateEventW(nullptr, FALSE, FALSE, nullptr),
                                CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  const HANDLE thread = reader->wanted != nullptr && reader->ready != nullptr
                            ? CreateThread(nullptr, 0, WaitForBytes, reader, 0, nullptr)
                            : nullptr;
  if (thread != nullptr) {
    CloseHandle(thread);
    return reader;
  }
  if (reader->wanted != nullptr) CloseHandle(reader->wanted);
  if (reader->ready != nullptr) CloseHandle(reader->ready);
  delete reader;
  return nullptr;
}

}  // namespace

// Whether the thread's wait is over (or none was asked for).
bool PipeInput::TakeAnswer() {
  if (asked_ && WaitForSingleObject(reader_->ready, 0) == WAIT_OBJECT_0) {
    ResetEvent(reader_->ready);
    asked_ = false;
  }
  return !asked_;
}

bool PipeInput::Ready() {
  if (!TakeAnswer()) return false;
  bool at_end = false;
  return Available(pipe_, at_end) > 0 || at_end;
}

ReadResult PipeInput::Read(char* buffer, std::size_t capacity) {
  if (capacity == 0 || !TakeAnswer()) return {};
  bool at_end = false;
  const DWORD room = static_cast<DWORD>(std::min<std::size_t>(capacity, 1 << 16));
  const DWORD wanted = std::min(room, Available(pipe_, at_end));
  if (at_end) return {ReadStatus::kEnd, 0};
  if (wanted == 0) return {};
  DWORD got = 0;
  if (ReadFile(pipe_, buffer, wanted, &got, nullptr) == FALSE || got == 0) {
    return {ReadStatus::kEnd, 0};
  }
  return {ReadStatus::kData, got};
}

void* PipeInput::AskToWait() {
  if (reader_ == nullptr && !start_failed_) {
    reader_ = StartReader(pipe_);
    start_failed_ = reader_ == nullptr;
  }
  if (reader_ == nullptr) return nullptr;
  if (!asked_) {
    asked_ = true;
    SetEvent(reader_->wanted);
  }
  return reader_->ready;
}

}  // namespace terminal::windows
