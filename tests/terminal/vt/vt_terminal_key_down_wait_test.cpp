// The wait for a key going down, with bytes already waiting at the terminal:
// it sleeps until one more byte than those has come and reads none of them;
// where the port cannot count bytes so, it keeps the waiting ones instead.
#include <gtest/gtest.h>

#include <string>

#include "terminal/vt/vt_port.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/memory_port.h"
#include "tests/support/memory_terminal.h"

namespace {

using test_support::MemoryPort;

// A started terminal whose encoding question is answered already.
class KeyDownWait : public test_support::MemoryTerminalTest {
 protected:
  void SetUp() override {
    Start();
    port.terminal_unread = "\x1b[1;2R";
    LookIdle();
    port.waits = port.timed_waits = 0;
  }
  std::string KeptKeys() const {
    std::string keys;
    for (const auto& key : input.keys) keys += key.raw;
    return keys;
  }
};

TEST_F(KeyDownWait, SleepsUntilTheNextByteAndReadsNothing) {
  port.terminal_unread = "ab";
  port.Type("c");
  terminal.WaitForKeyDown();
  EXPECT_EQ(port.terminal_unread, "abc") << "every byte left for whatever reads next";
  EXPECT_EQ(port.most_wake_bytes, 3) << "two waiting: woken at the third";
  EXPECT_EQ(port.wake_bytes, 1) << "back as in raw mode";
  EXPECT_EQ(port.waits, 1);
  EXPECT_EQ(port.timed_waits, 0);
}

TEST_F(KeyDownWait, WherePollCannotCountBytesTheWaitingOnesAreKept) {
  port.wake_bytes_supported = false;
  port.terminal_unread = "ab";
  port.Type("c");
  terminal.WaitForKeyDown();
  EXPECT_EQ(KeptKeys() + port.terminal_unread, "abc") << "all three, in order";
  EXPECT_EQ(port.timed_waits, 0);
}

TEST_F(KeyDownWait, MoreBytesWaitingThanPollCanCountAreKept) {
  port.terminal_unread = std::string(terminal::vt::VtPort::kMostWakeBytes, 'a');
  port.Type("c");
  terminal.WaitForKeyDown();
  EXPECT_EQ(KeptKeys().substr(0, 3), "aaa");
  EXPECT_EQ(port.wake_bytes, 1);
  EXPECT_EQ(port.timed_waits, 0);
}

}  // namespace
