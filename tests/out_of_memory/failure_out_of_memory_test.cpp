// Exhausted memory ends with the console failure report, and the report
// allocates nothing (failing_allocation.h).
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "console/failure.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "tests/out_of_memory/failing_allocation.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // What the in-memory terminal records must not count as the program's.
    run.port.written.reserve(1 << 20);
    run.port.terminal_unread.reserve(1024);
    run.port.handed_back.reserve(1024);
    run.Connect();
    console::InstallMemoryFailureHandlers();
  }
  void TearDown() override {
    std::set_new_handler(nullptr);
    test_support::ResetAllocationFailure();
  }
  // Called at once after the report: allocations made since the failure.
  void ExpectReport() {
    const int allocations = test_support::AllocationsSinceFailure();
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ProgramRun::Row(2).substr(0, 25), "Nicht genuegend Speicher ");
    EXPECT_TRUE(ProgramRun::Blank(3, 3));
    EXPECT_EQ(ProgramRun::Row(4).substr(0, 28), "Weiter mit beliebiger Taste ");
    EXPECT_EQ(run.port.handed_back, "") << "queued keys discarded, the awaited key taken";
    EXPECT_NE(run.port.written.find("Nicht genuegend Speicher"), std::string::npos);
    EXPECT_EQ(allocations, 0) << "the report allocated";
  }
  ProgramRun run;
};

TEST_F(OutOfMemory, AFailedAllocationInTheProgramsFlowEndsWithTheReport) {
  console::PrintText("vorher", console::PrintEnd::Stay);
  run.port.terminal_unread = "qq";
  console::PollKey();  // one key stays queued
  run.port.Type("k");
  EXPECT_FALSE(run.Call([] {
    test_support::FailNextAllocation();
    const std::string wanted(1000, 'x');
  }));
  ExpectReport();
}

// A key whose bytes are too many to be kept in place needs memory while
// the terminal's input is decoded.
TEST_F(OutOfMemory, AFailedAllocationWhileInputIsDecodedEndsWithTheReport) {
  console::PrintText("vorher", console::PrintEnd::Stay);
  run.port.terminal_unread = std::string("\x1b[1;2;3;4;5;6;7;8;9;10~", 23);
  run.port.Type("k");
  test_support::FailNextAllocation();
  EXPECT_FALSE(run.Call([] {
    for (;;) console::PollKey();
  }));
  ExpectReport();
}

// The key wait keeps what it reads to look for the terminal's late
// answer; memory for that running out ends with the report, whose key is
// then read as any look reads it.
TEST_F(OutOfMemory, AFailedAllocationWhileTheKeyWaitKeepsInputEndsWithTheReport) {
  console::PrintText("vorher", console::PrintEnd::Stay);
  run.port.terminal_unread = "a";
  run.port.Type("k");
  test_support::FailNextAllocation();
  EXPECT_FALSE(run.Call([] { console::WaitKeyPress(); }));
  ExpectReport();
}

}  // namespace
