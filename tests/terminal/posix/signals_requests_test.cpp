// The requests signals leave for the program, and the wake descriptor that
// ends a wait for them: whenever the program has taken the requests and no
// signal comes, the descriptor must be quiet, else every wait would end at
// once and the idle program would spin.
#include "terminal/posix/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

bool WakeFdReadable() {
  pollfd entry{terminal::posix::SignalWakeFd(), POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

class SignalRequests : public ::testing::Test {
 protected:
  void SetUp() override { terminal::posix::EnableSignalHandling(-1, nullptr, -1); }
  void TearDown() override { terminal::posix::DisableSignalHandling(); }
};

TEST_F(SignalRequests, AResizeIsTakenOnceAndLeavesTheWakeDescriptorQuiet) {
  ASSERT_GE(terminal::posix::SignalWakeFd(), 0);
  EXPECT_FALSE(WakeFdReadable());
  std::raise(SIGWINCH);
  EXPECT_TRUE(WakeFdReadable());
  EXPECT_TRUE(terminal::posix::TakeSignalRequests().resized);
  EXPECT_FALSE(WakeFdReadable());
  EXPECT_FALSE(terminal::posix::TakeSignalRequests().resized);
}

// A second resize lands at a random moment while the first is being taken,
// many times over; afterwards one more take must leave nothing behind.  A
// take that empties the descriptor before it clears the flags loses the race
// when the signal comes in between: a byte stays with no flag to take it.
TEST_F(SignalRequests, ASignalDuringTheTakeNeverLeavesAWakeUpWithoutARequest) {
  const pthread_t main_thread = ::pthread_self();
  std::atomic<int> round{0};
  std::atomic<int> sent{0};
  std::atomic<bool> done{false};
  std::thread sender([&] {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    unsigned spin_seed = 1;
    for (int seen = 0; !done.load();) {
      if (round.load() == seen) continue;
      seen = round.load();
      spin_seed = spin_seed * 1103515245u + 12345u;
      for (unsigned spin = (spin_seed >> 16) % 3000; spin > 0; --spin)
        std::atomic_signal_fence(std::memory_order_seq_cst);
      ::pthread_kill(main_thread, SIGWINCH);
      sent.store(seen);
    }
  });
  constexpr int kRounds = 20000;
  int stranded = 0;
  for (int r = 1; r <= kRounds && stranded == 0; ++r) {
    std::raise(SIGWINCH);
    round.store(r);
    terminal::posix::TakeSignalRequests();
    while (sent.load() != r) {
    }
    (void)::getppid();  // a system call: the second signal is delivered by now
    terminal::posix::TakeSignalRequests();
    if (WakeFdReadable()) ++stranded;
  }
  done.store(true);
  sender.join();
  EXPECT_EQ(stranded, 0) << "a wake-up byte left with no request to take it";
}

// A parent may start the program with signals blocked: those the handlers
// take are open while they are in place, any other stays as inherited, and
// the mask is put back as it was afterwards.
TEST(InheritedSignalMask, IsOpenForTheHandledSignalsAndPutBackAfterwards) {
  sigset_t all, before, during, after;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  terminal::posix::EnableSignalHandling(-1, nullptr, -1);
  ::pthread_sigmask(SIG_BLOCK, nullptr, &during);
  terminal::posix::DisableSignalHandling();
  ::pthread_sigmask(SIG_SETMASK, &before, &after);
  for (const int handled : {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV}) {
    EXPECT_FALSE(sigismember(&during, handled)) << "signal " << handled;
    EXPECT_TRUE(sigismember(&after, handled)) << "signal " << handled << " blocked again";
  }
  EXPECT_TRUE(sigismember(&during, SIGCHLD)) << "a signal it does not handle";
}

}  // namespace
