// Standard input from a pipe, built for Windows and run under wine: the
// waits end on a byte and on the pipe's end, the bytes are read in order,
// and the waiting thread takes none of them.
#include "terminal/windows/pipe_input_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

using terminal::ReadResult;
using terminal::ReadStatus;
using terminal::windows::PipeInput;

class PipeInputWin32 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(CreatePipe(&read_end_, &write_end_, nullptr, 0), FALSE); }
  // The read end is left open: the reader's thread may still be blocked in
  // it when a test ends.
  void TearDown() override { CloseWriteEnd(); }

  void Send(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_NE(
        WriteFile(write_end_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
        FALSE);
  }
  void CloseWriteEnd() {
    if (write_end_ != nullptr) CloseHandle(write_end_);
    write_end_ = nullptr;
  }
  // What one Read gives, as text; "<end>" at the end, "" for none.
  std::string ReadText(PipeInput& input) {
    char buffer[64];
    const ReadResult result = input.Read(buffer, sizeof buffer);
    if (result.status == ReadStatus::kEnd) return "<end>";
    return std::string(buffer, result.status == ReadStatus::kData ? result.count : 0);
  }
  // Waits as the console port does, for at most `ms`; whether it was woken.
  static bool Woken(void* event, DWORD ms) {
    return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
  }
  DWORD Waiting() {
    DWORD available = 0;
    PeekNamedPipe(read_end_, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }

  HANDLE read_end_ = nullptr;
  HANDLE write_end_ = nullptr;
};

TEST_F(PipeInputWin32, BytesAlreadyThereAreReadyAndReadWithoutTheThread) {
  PipeInput input(read_end_);
  EXPECT_FALSE(input.Ready());
  EXPECT_EQ(ReadText(input), "");
  Send("abc");
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(ReadText(input), "abc");
  EXPECT_FALSE(input.Ready());
}

TEST_F(PipeInputWin32, AByteWakesTheWaitAndStaysInThePipeUntilRead) {
  PipeInput input(read_end_);
  void* answer = input.AskToWait();
  ASSERT_NE(answer, nullptr);
  EXPECT_FALSE(Woken(answer, 100));
  EXPECT_FALSE(input.Ready());
  EXPECT_EQ(ReadText(input), "");  // the pipe untouched while the thread waits
  std::thread writer([this] {
    Sleep(50);
    Send("xyz");
  });
  EXPECT_TRUE(Woken(answer, 5000));
  writer.join();
  EXPECT_EQ(Waiting(), 3u);  // the thread took none of them
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(ReadText(input), "xyz");
  EXPECT_FALSE(input.Ready());
  // Asked again, the same event: reset, and set by the next byte.
  EXPECT_EQ(input.AskToWait(), answer);
  EXPECT_FALSE(Woken(answer, 50));
  Send("q");
  EXPECT_TRUE(Woken(answer, 5000));
  EXPECT_EQ(ReadText(input), "q");
}

TEST_F(PipeInputWin32, BytesUnreadAreLeftInThePipe) {
  PipeInput input(read_end_);
  void* answer = input.AskToWait();
  ASSERT_NE(answer, nullptr);
  Send("12345");
  ASSERT_TRUE(Woken(answer, 5000));
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(input.AskToWait(), answer);  // ready at once: bytes there
  EXPECT_TRUE(Woken(answer, 5000));
  EXPECT_EQ(Waiting(), 5u);
}

TEST_F(PipeInputWin32, ThePipesEndWakesTheWaitAndStays) {
  PipeInput input(read_end_);
  void* answer = input.AskToWait();
  ASSERT_NE(answer, nullptr);
  CloseWriteEnd();
  EXPECT_TRUE(Woken(answer, 5000));
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(ReadText(input), "<end>");
  EXPECT_EQ(ReadText(input), "<end>");
  EXPECT_TRUE(input.Ready());
}

TEST_F(PipeInputWin32, TheEndAfterBytesComesOnceTheyAreRead) {
  PipeInput input(read_end_);
  Send("ab");
  CloseWriteEnd();
  EXPECT_EQ(ReadText(input), "ab");
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(ReadText(input), "<end>");
}

}  // namespace
