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
  // The keys the wait kept, as the look after it hands them on.
  std::string KeptKeys() {
    LookIdle();
    std::string keys;
    for (const auto& key : input.keys) keys += terminal::HandBackBytes(key);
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
  EXPECT_EQ(port.wake_bytes, 1);
  EXPECT_EQ(port.timed_waits, 0);
  EXPECT_EQ(KeptKeys() + port.terminal_unread,
            std::string(terminal::vt::VtPort::kMostWakeBytes, 'a') + "c");
}

// A terminal that never answers the encoding question: its answer is
// looked for only until 2 s after the question.
class KeyDownWaitOnASilentTerminal : public test_support::MemoryTerminalTest {
 protected:
  void SetUp() override { Start(); }
};

// After the 2 s the wait reads nothing: the key stays for whatever reads
// next, also where the system refuses to take keys back.  It woke on a
// timer at most twice: the end of the 200 ms, and the 2 s mark.
TEST_F(KeyDownWaitOnASilentTerminal, ReadsNoKeyTypedAfterTheAnswersTime) {
  port.Type("y", 2500);
  terminal.WaitForKeyDown();
  EXPECT_EQ(port.now_ms, 2500);
  EXPECT_EQ(port.terminal_unread, "y");
  EXPECT_TRUE(input.keys.empty());
  EXPECT_LE(port.timed_waits, 2);
}

// A lone Esc typed just before the 2 s are over is a new key all the
// same: it ends the wait once its 25 ms are up, not the key after it.
TEST_F(KeyDownWaitOnASilentTerminal, ALoneEscAtTheEndOfTheTwoSecondsEndsIt) {
  port.Type("\x1b", 1990);
  port.Type("z", 1000);
  terminal.WaitForKeyDown();
  EXPECT_LT(port.now_ms, 2990) << "ended on the key after the Esc";
  EXPECT_EQ(port.terminal_unread, "");
}

// Within the 2 s, what is read is kept back and handed back whole at the
// end, however much it is, with what was never read behind it.
TEST_F(KeyDownWaitOnASilentTerminal, HandsBackAPasteThatEndedItWhole) {
  for (const std::size_t length : {std::size_t{600}, std::size_t{10000}}) {
    SCOPED_TRACE(length);
    test_support::MemoryTerminal t;
    t.Start();
    std::string paste;
    for (std::size_t at = 0; at < length; ++at) paste += static_cast<char>('a' + at % 26);
    t.port.Type(paste, 1000);
    t.terminal.WaitForKeyDown();
    EXPECT_TRUE(t.input.keys.empty()) << "kept back, not handed on";
    EXPECT_EQ(t.End("q"), 0);
    const std::string next_reader_gets = t.port.handed_back + t.port.terminal_unread;
    EXPECT_EQ(next_reader_gets.size(), paste.size() + 1);
    EXPECT_TRUE(next_reader_gets == "q" + paste) << "the queued key first, all in order";
  }
}

// The program goes on after the wait: the next look takes what the wait
// kept, in order and once, the answer dropped; the end hands none of it
// back again.
TEST_F(KeyDownWaitOnASilentTerminal, WhatItKeptIsTakenByTheNextLook) {
  port.terminal_unread = "ab";
  port.Type("\x1b[2;2R", 500);
  port.Type("cd", 500);
  terminal.WaitForKeyDown();
  ASSERT_TRUE(input.keys.empty());
  LookIdle();
  std::string keys;
  for (const auto& key : input.keys) keys += terminal::HandBackBytes(key);
  EXPECT_EQ(keys, "abcd");
  EXPECT_EQ(End(), 0);
  EXPECT_EQ(port.handed_back, "");
}

}  // namespace
