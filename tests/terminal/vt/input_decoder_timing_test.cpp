// What the decoder settles by time, and ESC [ r ; c R with and without an
// answer awaited.
#include "terminal/vt/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/terminal/vt/decoder_events.h"

namespace terminal::vt {
namespace {

using namespace decoder_test;
using test_support::Escaped;

// Input that leaves a sequence unfinished: what Feed gives at once, and what
// Expire adds once the time has run out.
struct SettleCase {
  std::string input;
  Events fed;
  Events expired;
};

// Only ESC, ESC O and ESC [ are ever settled by time.
TEST(InputDecoderTimeout, UnfinishedSequencesSettleOnlyOnExpire) {
  // clang-format off
  const std::vector<SettleCase> cases = {
      {"\x1b", {}, {Key("\x1b", "\x1b")}},
      {"\x1bO", {}, {Key(Ext(24), "\x1bO")}},
      {"\x1b[", {}, {Key(Ext(26), "\x1b[")}},
      {"\x1b\x1b", {Key("\x1b", "\x1b")}, {Key("\x1b", "\x1b")}},
      {"\x1b[\x1b", {Key(Ext(26), "\x1b[")}, {Key("\x1b", "\x1b")}},
      {"\x9b", {}, {Key("", "\x9b")}},
      {"\xc2\x9b", {}, {Key("", "\xc2\x9b")}},
      {"\x1b\x9b", {Key("\x1b", "\x1b")}, {Key("", "\x9b")}},
  };
  // clang-format on
  for (const SettleCase& c : cases) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    InputDecoder decoder;
    Events events;
    decoder.Feed(c.input, 100, events);
    EXPECT_EQ(events, c.fed);
    ASSERT_EQ(decoder.Deadline(), std::optional<std::int64_t>(125));
    events.clear();
    decoder.Expire(124, events);
    EXPECT_EQ(events, Events{});
    decoder.Expire(125, events);
    EXPECT_EQ(events, c.expired);
    EXPECT_EQ(decoder.Pending(), "");
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
  }
}

// A sequence split where it has gone further than ESC, ESC O or ESC [, with
// a long pause before its rest: the rest still finishes it.
struct SplitCase {
  std::string head;
  std::string rest;
  Events events;
};

TEST(InputDecoderTimeout, SequencesThatWentFurtherWaitForTheirFinalByte) {
  // clang-format off
  const std::vector<SplitCase> cases = {
      {"\x1b[<", "0;10;6M", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\x1b[<0;1", "0;6M", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\x1b[<0;10;6", "m", {Mouse(Kind::kRelease, 0, 10, 6)}},
      {"\x1b[<35;3;4", "M", {Mouse(Kind::kMotion, 3, 3, 4)}},
      {"\x1b[M", " *&", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\x1b[M *", "&", {Mouse(Kind::kPress, 0, 10, 6)}},
      {"\x1b[M\x01", "*&", {}},
      {"\x1b[12;40", "R", {}},
      {"\x1b[1;", "5A", {Key(Ext(141), "\x1b[1;5A")}},
      {"\x1b[15", "~", {Key(Ext(63), "\x1b[15~")}},
      {"\x1b[[", "A", {Key(Ext(59), "\x1b[[A")}},
      {"\x1bO1;", "2P", {Key(Ext(84), "\x1bO1;2P")}},
      {"\xc3", "\xa4", {Key("\x84", "\xc3\xa4")}},
      {"\x1b\xe2\x82", "\xac", {Key("", "\x1b\xe2\x82\xac")}},
  };
  // clang-format on
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("\"" + Escaped(c.head) + "\", a pause, \"" + Escaped(c.rest) + "\"");
    InputDecoder decoder;
    Events events;
    decoder.Feed(c.head, 100, events);
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
    decoder.Expire(130, events);
    decoder.Expire(1'000'000, events);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(decoder.Pending(), c.head);
    decoder.Feed(c.rest, 1'000'001, events);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(decoder.Pending(), "");
  }
}

// While the caller holds ESC (an answer may be on its way in pieces), ESC
// and ESC [ alone, in either form, settle at the hold's end or by their own
// 25 ms if that is later; ESC O keeps its 25 ms.
TEST(InputDecoderHold, EscAndEscBracketSettleNotBeforeTheHoldsEnd) {
  struct Case {
    std::string input;
    std::int64_t fed_ms;
    std::int64_t deadline;
    Events expired;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"\x1b", 100, 300, {Key("\x1b", "\x1b")}},
      {"\x1b[", 100, 300, {Key(Ext(26), "\x1b[")}},
      {"\x9b", 100, 300, {Key("", "\x9b")}},
      {"\xc2\x9b", 100, 300, {Key("", "\xc2\x9b")}},
      {"\x1b", 290, 315, {Key("\x1b", "\x1b")}},
      {"\x1bO", 100, 125, {Key(Ext(24), "\x1bO")}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + Escaped(c.input) + "\" at " + std::to_string(c.fed_ms));
    InputDecoder decoder;
    decoder.HoldEscUntil(300);
    Events events;
    decoder.Feed(c.input, c.fed_ms, events);
    EXPECT_EQ(decoder.Deadline(), std::optional<std::int64_t>(c.deadline));
    decoder.Expire(c.deadline - 1, events);
    EXPECT_EQ(events, Events{});
    decoder.Expire(c.deadline, events);
    EXPECT_EQ(events, c.expired);
  }
}

// The hold ended (the answer came, or the window is over): a pending ESC
// has its 25 ms again.
TEST(InputDecoderHold, OnceClearedEscHasItsOwnTimeAgain) {
  InputDecoder decoder;
  decoder.HoldEscUntil(300);
  Events events;
  decoder.Feed("\x1b", 100, events);
  decoder.HoldEscUntil(std::nullopt);
  EXPECT_EQ(decoder.Deadline(), std::optional<std::int64_t>(125));
  decoder.Expire(125, events);
  EXPECT_EQ(events, (Events{Key("\x1b", "\x1b")}));
}

// The awaited answer split after its ESC or its ESC [ (7-bit or 8-bit), its
// rest 150 ms later while the hold lasts: the answer, no key.
TEST(InputDecoderHold, AnswerSplitAfterItsIntroducerIsStillTheAnswer) {
  const std::vector<std::pair<std::string, std::string>> splits = {
      {"\x1b", "[2;2R"}, {"\x1b[", "2;2R"}, {"\x9b", "2;2R"}, {"\xc2\x9b", "2;2R"}};
  for (const auto& [head, rest] : splits) {
    SCOPED_TRACE("\"" + Escaped(head) + "\", a pause, \"" + Escaped(rest) + "\"");
    InputDecoder decoder;
    decoder.ExpectCursorReport(true);
    decoder.HoldEscUntil(300);
    Events events;
    decoder.Feed(head, 100, events);
    decoder.Expire(250, events);
    EXPECT_EQ(events, Events{});
    decoder.Feed(rest, 250, events);
    EXPECT_EQ(events, (Events{CursorReport{2, 2}}));
    EXPECT_EQ(decoder.Pending(), "");
  }
}

TEST(InputDecoderTimeout, EscInsideASequenceSettlesItAndStartsAnew) {
  EXPECT_EQ(Decode("\x1b\x1bOP"), (Events{Key("\x1b", "\x1b"), Key(Ext(59), "\x1bOP")}));
  EXPECT_EQ(Decode("\x1bO\x1bOP"), (Events{Key(Ext(24), "\x1bO"), Key(Ext(59), "\x1bOP")}));
  EXPECT_EQ(Decode("\x1b[15\x1b[A"), (Events{Key("", "\x1b[15"), Key(Ext(72), "\x1b[A")}));
  EXPECT_EQ(Decode("\x1b[<0;1\x1b[A"), (Events{Key(Ext(72), "\x1b[A")}));
}

TEST(InputDecoderTimeout, DeadlineCountsFromTheLastByteAndFeedIgnoresTime) {
  InputDecoder decoder;
  Events events;
  decoder.Feed("\x1b", 100, events);
  EXPECT_EQ(decoder.Pending(), "\x1b");
  decoder.Feed("O", 120, events);
  EXPECT_EQ(decoder.Deadline(), std::optional<std::int64_t>(145));
  decoder.Expire(130, events);
  // Even long after the deadline, a byte that arrives before Expire finishes it.
  decoder.Feed("P", 5000, events);
  EXPECT_EQ(events, (Events{Key(Ext(59), "\x1bOP")}));
}

TEST(InputDecoderTimeout, AltOAfterTimeoutThenPIsTwoKeys) {
  InputDecoder decoder;
  Events events;
  decoder.Feed("\x1bO", 100, events);
  decoder.Expire(200, events);
  decoder.Feed("P", 201, events);
  EXPECT_EQ(events, (Events{Key(Ext(24), "\x1bO"), Key("P", "P")}));
}

TEST(InputDecoderCursorReport, OnlyWhenExpectedAndValid) {
  // clang-format off
  const std::vector<MouseCase> expected_cases = {
      {"\x1b[12;40R", {CursorReport{12, 40}}},
      {"\x1b[1;5R", {CursorReport{1, 5}}},
      {"\x1b[1;1R", {CursorReport{1, 1}}},
      {"\x1b[1;2R", {CursorReport{1, 2}}},
      {"\x1b[25;99999R", {CursorReport{25, 99999}}},
      {"\x1b[0;5R", {}},
      {"\x1b[1;0R", {}},
      {"\x1b[12R", {Key("", "\x1b[12R")}},
      {"\x1b[123456;1R", {}},
      {"\x1b[<0;2;3M", {Mouse(Kind::kPress, 0, 2, 3)}},
  };
  // clang-format on
  for (const MouseCase& c : expected_cases) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    InputDecoder decoder;
    decoder.ExpectCursorReport(true);
    EXPECT_EQ(Decode({c.input}, decoder), c.events);
  }
  InputDecoder decoder;
  decoder.ExpectCursorReport(true);
  decoder.ExpectCursorReport(false);
  EXPECT_EQ(Decode({"\x1b[1;5R"}, decoder), (Events{Key(Ext(96), "\x1b[1;5R")}));
}

// With no answer awaited, ESC [ r ; c R is a key only in the forms F3 with a
// modifier takes (r = 1, c from 2 to 16); any other is dropped, so a late
// answer never acts as a key.
TEST(InputDecoderCursorReport, WithoutAnAnswerAwaitedOnlyAKeysFormIsAKey) {
  // clang-format off
  const std::vector<MouseCase> cases = {
      {"\x1b[1;2R", {Key(Ext(86), "\x1b[1;2R")}},
      {"\x1b[1;3R", {Key(Ext(106), "\x1b[1;3R")}},
      {"\x1b[1;5R", {Key(Ext(96), "\x1b[1;5R")}},
      {"\x1b[1;4R", {Key("", "\x1b[1;4R")}},
      {"\x1b[1;16R", {Key("", "\x1b[1;16R")}},
      {"\x1b[1;1R", {}},
      {"\x1b[1;17R", {}},
      {"\x1b[1;0R", {}},
      {"\x1b[1;R", {}},
      {"\x1b[;5R", {}},
      {"\x1b[2;5R", {}},
      {"\x1b[12;40R", {}},
      {"\x1b[24;80R", {}},
      {"\x1b[0;5R", {}},
      {"\x1b[123456;1R", {}},
      {"\x1b[1;123456R", {}},
  };
  // clang-format on
  for (const MouseCase& c : cases) {
    SCOPED_TRACE("input \"" + Escaped(c.input) + "\"");
    InputDecoder decoder;
    EXPECT_EQ(Decode({c.input + "a"}, decoder), [&] {
      Events events = c.events;
      events.push_back(Key("a", "a"));
      return events;
    }());
  }
}

}  // namespace
}  // namespace terminal::vt
