// The decoder under hostile input: random and mutated byte streams, cut and
// doubled reports, huge numbers, bytes of 80h and more, streams split at every
// position.  Nothing may crash or grow without bound, and a well-formed report
// or key sequence that follows garbage must still come out as itself.
#include <gtest/gtest.h>

#include "tests/support/escaped.h"

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/vt/input_decoder.h"

namespace terminal::vt {
namespace {

using Events = std::vector<InputEvent>;

using test_support::Escaped;

std::string Describe(const InputEvent& event) {
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    return "Key(\"" + Escaped(key->text) + "\" raw \"" + Escaped(HandBackBytes(*key)) + "\")";
  }
  if (const auto* report = std::get_if<MouseReport>(&event)) {
    return "Mouse(kind " + std::to_string(static_cast<int>(report->kind)) + " button " +
           std::to_string(static_cast<int>(report->button)) +
           (report->names_button ? "" : " unnamed") + " at " + std::to_string(report->column) +
           "," + std::to_string(report->row) + ")";
  }
  const auto& cursor = std::get<CursorReport>(event);
  return "Cursor(" + std::to_string(cursor.row) + ";" + std::to_string(cursor.column) + ")";
}

std::string Describe(const Events& events) {
  std::string text;
  for (const InputEvent& event : events) text += Describe(event) + " ";
  return text;
}

// A well-formed input and the one event it decodes to.
struct Wellformed {
  std::string bytes;
  InputEvent event;
};

// Random streams, reproducible: the same seed gives the same streams.
class StreamMaker {
 public:
  explicit StreamMaker(unsigned seed) : random_(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  char Byte() { return static_cast<char>(Between(0, 255)); }

  // A valid SGR or old-style report anywhere on (and beyond) the screen.
  Wellformed Report() {
    const int column = Between(1, 300);
    const int row = Between(1, 300);
    const int button = Between(0, 2);
    MouseReport report{MouseReport::Kind::kPress, static_cast<Button>(button), true,
                       std::min(column, 80), std::min(row, 25)};
    const int modifiers = 4 * Between(0, 7);
    if (Between(0, 3) == 0 && column <= 223 && row <= 223) {
      const char b = static_cast<char>(32 + button + modifiers);
      return {
          "\x1b[M" + std::string{b, static_cast<char>(32 + column), static_cast<char>(32 + row)},
          report};
    }
    const int kind = Between(0, 2);
    int b = button + modifiers;
    char final_byte = 'M';
    if (kind == 1) {
      report.kind = MouseReport::Kind::kRelease;
      final_byte = 'm';
    } else if (kind == 2) {
      report.kind = MouseReport::Kind::kMotion;
      b += 32;
    }
    return {"\x1b[<" + std::to_string(b) + ";" + std::to_string(column) + ";" +
                std::to_string(row) + final_byte,
            report};
  }

  // A key sequence that starts with ESC and ends by its own last byte.
  Wellformed Key() {
    // clang-format off
    static const std::vector<std::pair<std::string, std::string>> KEYS = {
        {"\x1b[A", {'\0', 72}},        {"\x1bOP", {'\0', 59}},      {"\x1b[15~", {'\0', 63}},
        {"\x1b[24;5~", {'\0', '\x8a'}}, {"\x1b[1;3H", {'\0', '\x97'}}, {"\x1b[Z", {'\0', 15}},
        {"\x1bx", {'\0', 45}},         {"\x1b[[E", {'\0', 63}},     {"\x1b[3;5~", {'\0', '\x93'}},
    };
    // clang-format on
    const auto& [bytes, text] =
        KEYS[static_cast<std::size_t>(Between(0, static_cast<int>(KEYS.size()) - 1))];
    return {bytes, KeyEvent{text, bytes}};
  }

  // Garbage: random bytes, pieces of reports and keys (cut, doubled),
  // huge numbers, missing fields, bytes of 80h and more, interleaved.
  std::string Garbage(int pieces) {
    std::string out;
    for (int i = 0; i < pieces; ++i) out += GarbagePiece();
    return out;
  }

 private:
  std::string GarbagePiece() {
    switch (Between(0, 9)) {
      case 0: return std::string(1, Byte());
      case 1: return std::string(1, static_cast<char>(Between(0x80, 0xff)));
      case 2: return Cut(Report().bytes);
      case 3: return Cut(Key().bytes);
      case 4: {
        const std::string r = Report().bytes;
        return r + Cut(r);
      }
      case 5:
        return "\x1b[<" + std::string(static_cast<std::size_t>(Between(6, 40)), '9') + ";1;1M";
      case 6: return std::string(Between(0, 1) ? "\x1b[<;5;5M" : "\x1b[<0;;M");
      case 7: return "\x1b[" + std::string(static_cast<std::size_t>(Between(1, 100)), ';');
      case 8:
        return std::string(Between(0, 1) ? "\x1b" : "\x1b[") +
               static_cast<char>(Between(0x80, 0xff));
      default: return "\x1b[M" + std::string(1, static_cast<char>(Between(0x20, 0xff)));
    }
  }

  std::string Cut(const std::string& bytes) {
    return bytes.substr(0,
                        static_cast<std::size_t>(Between(1, static_cast<int>(bytes.size()) - 1)));
  }

  std::mt19937 random_;
};

// Feeds `pieces` at one moment and checks that the pending bytes stay bounded.
Events FeedPieces(InputDecoder& decoder, const std::vector<std::string_view>& pieces) {
  Events events;
  for (const std::string_view piece : pieces) {
    decoder.Feed(piece, 0, events);
    if (decoder.Pending().size() > InputDecoder::kMaxPendingBytes) {
      ADD_FAILURE() << "pending \"" << Escaped(decoder.Pending()) << "\" after \"" << Escaped(piece)
                    << "\"";
    }
  }
  return events;
}

Events FeedWhole(std::string_view stream) {
  InputDecoder decoder;
  return FeedPieces(decoder, {stream});
}

Events FeedByteByByte(std::string_view stream) {
  InputDecoder decoder;
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < stream.size(); ++i) pieces.push_back(stream.substr(i, 1));
  return FeedPieces(decoder, pieces);
}

// The last event equals `expected`, for the stream shown on failure.
::testing::AssertionResult EndsWith(const Events& events, const InputEvent& expected,
                                    std::string_view stream) {
  if (!events.empty() && events.back() == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stream \"" << Escaped(stream) << "\"\n  expected last "
                                       << Describe(expected) << "\n  got " << Describe(events);
}

// The three bytes after ESC [ M are the report's whatever they are, so
// garbage that stops among them takes the start of what follows: such
// garbage is given its missing bytes.
std::string Finished(std::string garbage) {
  InputDecoder decoder;
  Events events;
  decoder.Feed(garbage, 0, events);
  const std::string& pending = decoder.Pending();
  if (pending.starts_with("\x1b[M")) garbage.append(6 - pending.size(), '!');
  return garbage;
}

constexpr int kStreams = 100'000;

TEST(AHostileStream, EndsInTheWellformedReportOrKeyThatFollowsGarbage) {
  StreamMaker maker(20240601);
  int failures = 0;
  for (int i = 0; i < kStreams && failures < 5; ++i) {
    const Wellformed tail = maker.Between(0, 2) == 0 ? maker.Key() : maker.Report();
    const std::string stream = Finished(maker.Garbage(maker.Between(0, 8))) + tail.bytes;
    const Events whole = FeedWhole(stream);
    if (!EndsWith(whole, tail.event, stream)) {
      ADD_FAILURE() << EndsWith(whole, tail.event, stream).message();
      ++failures;
      continue;
    }
    // Pieces change nothing when no time passes between them.
    const Events split = FeedByteByByte(stream);
    if (split != whole) {
      ADD_FAILURE() << "stream \"" << Escaped(stream) << "\" byte by byte gave " << Describe(split)
                    << "\n  at once " << Describe(whole);
      ++failures;
    }
  }
}

TEST(AHostileStream, DecodesAlikeWhereverItIsSplit) {
  StreamMaker maker(7);
  for (int i = 0; i < 2'000; ++i) {
    const Wellformed tail = maker.Report();
    const std::string stream = maker.Garbage(maker.Between(1, 6)) + tail.bytes;
    const Events whole = FeedWhole(stream);
    for (std::size_t at = 1; at < stream.size(); ++at) {
      InputDecoder decoder;
      const std::string_view view = stream;
      const Events split = FeedPieces(decoder, {view.substr(0, at), view.substr(at)});
      ASSERT_TRUE(split == whole) << "stream \"" << Escaped(stream) << "\" split at " << at
                                  << " gave " << Describe(split) << "\n  at once "
                                  << Describe(whole);
    }
  }
}

TEST(AHostileStream, SettlesALoneEscAfterGarbageWhenItsTimeRunsOut) {
  StreamMaker maker(99);
  for (int i = 0; i < 10'000; ++i) {
    const std::string stream = Finished(maker.Garbage(maker.Between(0, 6))) + "\x1b";
    InputDecoder decoder;
    Events events;
    decoder.Feed(stream, 0, events);
    ASSERT_TRUE(decoder.Deadline().has_value()) << Escaped(stream);
    decoder.Expire(*decoder.Deadline(), events);
    ASSERT_TRUE(EndsWith(events, KeyEvent{"\x1b", "\x1b"}, stream));
    EXPECT_FALSE(decoder.Deadline().has_value());
  }
}

// Random bytes alone, a megabyte in all, in pieces of random length with
// time passing and running out between them.
TEST(AHostileStream, OfRandomBytesKeepsThePendingBytesBounded) {
  StreamMaker maker(4242);
  InputDecoder decoder;
  Events events;
  std::int64_t now = 0;
  for (int piece = 0; piece < 4'000; ++piece) {
    std::string bytes(static_cast<std::size_t>(maker.Between(1, 512)), '\0');
    for (char& byte : bytes) byte = maker.Byte();
    decoder.Feed(bytes, now, events);
    ASSERT_LE(decoder.Pending().size(), InputDecoder::kMaxPendingBytes);
    now += maker.Between(0, 40);
    decoder.Expire(now, events);
    for (const InputEvent& event : events) {
      if (const auto* report = std::get_if<MouseReport>(&event)) {
        ASSERT_TRUE(report->column >= 1 && report->column <= 80 && report->row >= 1 &&
                    report->row <= 25)
            << Describe(event);
      }
    }
    events.clear();
  }
}

// A sequence that never ends holds no more than the bound, however long.
TEST(AHostileStream, OfEndlessParametersHoldsNoMoreThanTheBound) {
  for (const std::string start : {"\x1b[", "\x1b[<", "\x1bO"}) {
    InputDecoder decoder;
    Events events;
    decoder.Feed(start, 0, events);
    const std::string parameters(1 << 20, '9');
    decoder.Feed(parameters, 0, events);
    EXPECT_LE(decoder.Pending().size(), InputDecoder::kMaxPendingBytes) << Escaped(start);
    decoder.Feed("\x1b[<0;7;8M", 0, events);
    ASSERT_FALSE(events.empty()) << Escaped(start);
    EXPECT_EQ(Describe(events.back()),
              Describe(MouseReport{MouseReport::Kind::kPress, Button::kLeft, true, 7, 8}))
        << Escaped(start);
  }
}

}  // namespace
}  // namespace terminal::vt
