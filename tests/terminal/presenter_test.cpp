// The presenter: colours, the pointer cell, and frames sent as differences
// to a small virtual terminal that checks every byte it is given.
#include "terminal/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using terminal::Cell;
using terminal::CellGrid;
using terminal::CellIndex;
using terminal::ColorMode;
using terminal::kCellCount;
using terminal::kColumns;
using terminal::PresenterState;

// "\x1b" for ESC, so a failing case prints readably.
std::string Visible(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    if (byte == '\x1b') {
      text += "\\x1b";
    } else {
      text += byte;
    }
  }
  return text;
}

// ---------------------------------------------------------------------------
// The virtual terminal.  It understands exactly what the presenter may send:
// ESC [ row ; column H, ESC [ 0 ; ... m and UTF-8 glyphs.  Anything else (a
// control code, another sequence, a glyph without colours or position, a
// glyph that would rely on the autowrap after column 80) is a test failure.

constexpr int kUnset = -1;
constexpr std::string_view kNeverWritten = "✗";  // not a code page 437 glyph

// A cell starts with values that an expected picture does not contain, so one the presenter leaves
// out shows up as a difference in both glyph and colour.
struct VtCell {
  std::string glyph{kNeverWritten};
  int fg = kUnset;  // 0-31, 16-31 blinking
  int bg = kUnset;
};

// The VGA palette in PC colour order.
constexpr std::array<std::array<int, 3>, 16> VGA = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

// ANSI colour order to PC colour order: red and blue swap places.
int PcFromAnsi(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// Cursor, colours and cells carry over from one Apply to the next, as on a real terminal. A frame
// sent as a difference is therefore judged against what the earlier bytes left behind, and a
// presenter that assumes a wrong position or colour is caught.
class VirtualTerminal {
 public:
  // The row count only limits where the cursor may be moved. The cell array keeps its full size,
  // so with 24 rows a test can still look at row 25 and find it unwritten.
  explicit VirtualTerminal(ColorMode mode, int rows = terminal::kRows)
      : mode_(mode), rows_(rows) {}

  void Apply(std::string_view bytes);
  const VtCell& At(int index) const { return cells_[static_cast<std::size_t>(index)]; }
  // The cell the next glyph lands on; -1 when unknown or at a pending wrap.
  int CursorIndex() const { return pending_wrap_ ? -1 : cursor_; }

  // The counters go up before the checks, so a rejected move or glyph counts too. Apply does not
  // reset them; tests set them to zero to count a single frame.
  int moves = 0;
  int color_changes = 0;
  int glyphs = 0;

 private:
  std::size_t ApplyEscape(std::string_view bytes, std::size_t at);
  std::size_t ApplyGlyph(std::string_view bytes, std::size_t at);
  void MoveCursor(const std::vector<int>& params);
  void SetColors(const std::vector<int>& params);
  int TrueColor(const std::vector<int>& params, std::size_t& at);
  bool Check(bool holds, std::string_view what);

  ColorMode mode_;
  int rows_;
  std::array<VtCell, kCellCount> cells_{};
  int cursor_ = kUnset;
  bool pending_wrap_ = false;
  int fg_ = kUnset;
  int bg_ = kUnset;
  bool blink_ = false;
  bool failed_ = false;  // in the bytes given to the latest Apply
};

// Stops at the first byte sequence that breaks a rule, since everything after it would be read
// from a doubtful state. What was applied before it stays.
void VirtualTerminal::Apply(std::string_view bytes) {
  std::size_t at = 0;
  failed_ = false;
  while (at < bytes.size()) {
    // Plain char may be signed, and then the UTF-8 bytes from 80h up would be negative and count
    // as control codes below.
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      at = ApplyEscape(bytes, at + 1);
    } else if (!Check(byte >= 0x20 && byte != 0x7F, "control code")) {
      return;
    } else {
      at = ApplyGlyph(bytes, at);
    }
    // A bad glyph or a malformed sequence already ends the loop by returning the end of the bytes.
    // A well-formed sequence with bad parameters returns the index after it, and this line is what
    // stops there.
    if (failed_) return;
  }
}

// ADD_FAILURE does not leave the calling function, so each caller has to act on the result or go
// on knowingly. Returning the condition lets checks be chained with ||, where the first broken
// rule is the one reported.
bool VirtualTerminal::Check(bool holds, std::string_view what) {
  if (!holds) {
    ADD_FAILURE() << what;
    failed_ = true;
  }
  return holds;
}

// Reads "[ n ; n ... F" after an ESC; returns the index after F.
std::size_t VirtualTerminal::ApplyEscape(std::string_view bytes, std::size_t at) {
  if (!Check(at < bytes.size() && bytes[at] == '[', "ESC not followed by [")) return bytes.size();
  // The list starts with one parameter, and each semicolon adds the next; digits counts those of
  // the current one. An empty parameter, as in ESC [ H, or a fourth digit ends in the failure
  // below, although a real terminal may accept it.
  std::vector<int> params{0};
  std::size_t digits = 0;
  for (++at; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte >= '0' && byte <= '9' && digits < 3) {
      params.back() = params.back() * 10 + (byte - '0');
      ++digits;
    } else if (byte == ';' && digits > 0) {
      params.push_back(0);
      digits = 0;
    } else if ((byte == 'H' || byte == 'm') && digits > 0) {
      byte == 'H' ? MoveCursor(params) : SetColors(params);
      return at + 1;
    } else {
      break;
    }
  }
  Check(false, "unexpected sequence near byte " + std::to_string(at));
  return bytes.size();
}

void VirtualTerminal::MoveCursor(const std::vector<int>& params) {
  ++moves;
  // The range is checked before CellIndex, so the cursor is not set to an index outside the cells.
  // After a bad position it stays where it was.
  if (!Check(params.size() == 2 && params[0] >= 1 && params[0] <= rows_ && params[1] >= 1 &&
                 params[1] <= 80,
             "bad cursor position")) {
    return;
  }
  cursor_ = CellIndex(params[0], params[1]);
  // An explicit move is the one way out of a pending wrap.
  pending_wrap_ = false;
}

void VirtualTerminal::SetColors(const std::vector<int>& params) {
  ++color_changes;
  // With the reset first, the resulting colours do not depend on those in force before. A missing
  // reset is reported, but the parameters are still read.
  Check(params[0] == 0, "a colour change starts with a reset");
  for (std::size_t at = 0; at < params.size(); ++at) {
    const int param = params[at];
    // Each mode accepts its own colour parameters alone: 38 and 48 fail in indexed mode, and 30 to
    // 37 fail in 24-bit mode.
    const bool indexed = mode_ == ColorMode::kIndexed16;
    if (param == 0) {
      fg_ = bg_ = kUnset;
      blink_ = false;
    } else if (param == 5) {
      blink_ = true;
    } else if (indexed && param >= 30 && param <= 37) {
      // For example 34 is ANSI colour 4, blue, which becomes PC colour 1.
      fg_ = PcFromAnsi(param - 30);
    } else if (indexed && param >= 90 && param <= 97) {
      // The bright colours are the same eight moved up by 8: 93 is ANSI 3, which becomes 6 and
      // then 14, yellow.
      fg_ = 8 + PcFromAnsi(param - 90);
    } else if (indexed && param >= 40 && param <= 47) {
      bg_ = PcFromAnsi(param - 40);
    } else if (indexed && param >= 100 && param <= 107) {
      bg_ = 8 + PcFromAnsi(param - 100);
    } else if (!indexed && (param == 38 || param == 48)) {
      (param == 38 ? fg_ : bg_) = TrueColor(params, at);
    } else {
      Check(false, "unexpected SGR parameter " + std::to_string(param));
    }
  }
}

// Reads "2;r;g;b" after the 38 or 48 at params[at]; leaves `at` on b.
int VirtualTerminal::TrueColor(const std::vector<int>& params, std::size_t& at) {
  // Four more parameters must follow. For 38;2;0;0;170 at index 1 that means indices 2 to 5, so
  // the list needs at least six entries.
  if (!Check(at + 4 < params.size() && params[at + 1] == 2, "truncated 24-bit colour")) {
    // Moving to the end also stops the caller's loop, so the remains of a cut colour are not
    // reported again as unknown parameters.
    at = params.size();
    return kUnset;
  }
  const std::array<int, 3> rgb = {params[at + 2], params[at + 3], params[at + 4]};
  // The caller's loop adds one more and so continues after the blue value. Without this step the
  // colour's components would be read as parameters of their own, and a 0 among them as a reset.
  at += 4;
  // The match has to be exact; a shade that is off by one in a single component is a failure, not
  // the nearest colour.
  for (int colour = 0; colour < 16; ++colour) {
    if (VGA[static_cast<std::size_t>(colour)] == rgb) return colour;
  }
  Check(false, "not a VGA colour");
  return kUnset;
}

std::size_t VirtualTerminal::ApplyGlyph(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  // The lead byte gives the length: 41h is one byte, C3h starts two and E2h starts three.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  ++glyphs;
  // The length is checked here because substr would quietly return a shorter glyph when the bytes
  // run out.
  if (!Check(cursor_ != kUnset, "glyph written at an unknown position") ||
      !Check(!pending_wrap_, "glyph relies on the autowrap after column 80") ||
      !Check(fg_ != kUnset && bg_ != kUnset, "glyph written without both colours") ||
      !Check(at + length <= bytes.size(), "glyph cut short")) {
    return bytes.size();
  }
  VtCell& cell = cells_[static_cast<std::size_t>(cursor_)];
  // Blinking is stored the way Cell holds it, as 16 added to the foreground: blinking red is 4 +
  // 16 = 20. The expected and the shown colours can then be compared directly.
  cell = {std::string(bytes.substr(at, length)), fg_ + (blink_ ? 16 : 0), bg_};
  // After column 80 the cursor does not advance to the next row. It keeps its index, CursorIndex
  // reports -1, and a further glyph without a move is a failure.
  if (cursor_ % kColumns == kColumns - 1) {
    pending_wrap_ = true;
  } else {
    ++cursor_;
  }
  return at + length;
}

// ---------------------------------------------------------------------------
// Pictures as text: 25 lines of glyphs, and 25 lines of colours with two
// characters a cell (foreground 0-9A-V, background 0-F, ".." never written).

constexpr std::string_view COLOR_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// Foreground 28 on background 4 gives "S4", as S is the digit for 28. One character for each
// colour keeps every cell two characters wide, so columns can be counted in a failure message.
std::string ColorText(int fg, int bg) {
  if (fg == kUnset || bg == kUnset) return "..";
  return {COLOR_DIGITS[static_cast<std::size_t>(fg)], COLOR_DIGITS[static_cast<std::size_t>(bg)]};
}

// The line break after column 80 lets a failed comparison of two pictures be read row by row.
std::string GlyphPicture(const VirtualTerminal& vt) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    text += vt.At(index).glyph;
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

std::string ColorPicture(const VirtualTerminal& vt) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    text += ColorText(vt.At(index).fg, vt.At(index).bg);
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

// What the terminal must show for `frame` with the pointer over `pointer`.
CellGrid WithPointer(CellGrid frame, std::optional<int> pointer) {
  if (pointer && *pointer >= 0 && *pointer < kCellCount) {
    auto& cell = frame[static_cast<std::size_t>(*pointer)];
    cell = terminal::PointerCell(cell);
  }
  return frame;
}

// The expected glyphs come from terminal::GlyphUtf8, so comparing pictures checks where glyphs
// land rather than how characters are translated. The literal bytes in ONE_CELL_CASES check some
// of the translations themselves.
std::string GlyphPicture(const CellGrid& cells) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    text += terminal::GlyphUtf8(cells[static_cast<std::size_t>(index)].ch);
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

std::string ColorPicture(const CellGrid& cells) {
  std::string text;
  for (int index = 0; index < kCellCount; ++index) {
    const Cell cell = cells[static_cast<std::size_t>(index)];
    text += ColorText(cell.fg, cell.bg);
    if (index % kColumns == kColumns - 1) text += '\n';
  }
  return text;
}

// One byte fills one cell, and nothing is clipped: the caller has to keep the text within its row.
void Put(CellGrid& frame, int row, int column, std::string_view cp437, std::uint8_t fg,
         std::uint8_t bg) {
  for (const char ch : cp437) {
    const auto index = static_cast<std::size_t>(CellIndex(row, column++));
    frame[index] = {static_cast<std::uint8_t>(ch), fg, bg};
  }
}

// A menu screen: white on blue, a framed box, a highlighted line, a blinking
// word, the glyphs that need care (00h, 01h, 7Fh, 81h, FFh) and a character in
// the very last cell.
CellGrid MenuFrame() {
  CellGrid frame;
  // Every cell gets a value first, because the lines below set just a few of them.
  frame.fill(Cell{' ', 15, 1});
  // A hex escape takes in all hex digits that follow it, so in these literals each one is followed
  // by another escape, a space or the closing quote.
  Put(frame, 1, 1, "Hauptmen\x81", 14, 1);
  Put(frame, 5, 20, "\xC9\xCD\xCD\xCD\xCD\xBB", 15, 1);
  Put(frame, 6, 20, "\xBA Ja \xBA", 15, 1);
  // Overwrites the middle of the line just drawn, so it has to come after it. The spaces at
  // columns 21 and 24 stay white on blue.
  Put(frame, 6, 22, "Ja", 0, 7);
  Put(frame, 7, 20, "\xC8\xCD\xCD\xCD\xCD\xBC", 15, 1);
  // Foreground 28 is 16 + 12, blinking light red.
  Put(frame, 10, 5, "Achtung", 28, 4);
  // The length is given because the text begins with 00h, where a string_view made from the bare
  // literal would end.
  Put(frame, 12, 1, std::string_view("\x00\x01\x7F\xFF", 4), 7, 0);
  // A whole frame ends with this cell, so its colours and place are the starting point of the byte
  // strings in ONE_CELL_CASES. Changing it changes them.
  Put(frame, 25, 80, "X", 0, 3);
  return frame;
}

// ---------------------------------------------------------------------------

class Presenting : public ::testing::Test {
 protected:
  // Presents `frame`, gives the bytes to the virtual terminal and returns them.
  std::string Present(std::optional<int> pointer = std::nullopt) {
    std::string out;
    // PresentFrame updates state as if its bytes had reached the terminal, so they are applied
    // right away. A test that calls PresentFrame itself has to expect no output, or state and vt
    // drift apart.
    sent = terminal::PresentFrame(frame, pointer, mode, state, out);
    vt.Apply(out);
    return out;
  }
  // A first frame sent whole, then `frame` free for changes.
  void ShowFirstFrame(std::optional<int> pointer = std::nullopt) {
    Present(pointer);
    // Later counts then cover just the frames that follow.
    vt.moves = vt.color_changes = vt.glyphs = 0;
  }
  // Compares three views with the expected grid: what the bytes drew, what state believes is
  // shown, with the pointer cell included, and where state believes the cursor is. A wrong belief
  // would do no harm in this frame but spoil a later difference.
  void ExpectTerminalShows(std::optional<int> pointer) {
    const CellGrid expected = WithPointer(frame, pointer);
    EXPECT_EQ(GlyphPicture(vt), GlyphPicture(expected));
    EXPECT_EQ(ColorPicture(vt), ColorPicture(expected));
    EXPECT_TRUE(state.shown == expected) << "state.shown is not what the terminal shows";
    EXPECT_EQ(state.cursor_index, vt.CursorIndex());
  }
  void Set(int row, int column, Cell cell) {
    frame[static_cast<std::size_t>(CellIndex(row, column))] = cell;
  }

  // Declared before vt, which is initialised from it. A test that changes the mode has to build a
  // new vt and a new state as well.
  ColorMode mode = ColorMode::kIndexed16;
  CellGrid frame = MenuFrame();
  PresenterState state;
  VirtualTerminal vt{mode};
  bool sent = false;
};

TEST_F(Presenting, AnUnknownTerminalGetsEveryCellInBothColourModes) {
  for (const ColorMode each_mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
    SCOPED_TRACE(each_mode == ColorMode::kIndexed16 ? "indexed" : "truecolor");
    mode = each_mode;
    vt = VirtualTerminal(mode);
    state = PresenterState{};
    Present();
    EXPECT_TRUE(sent);
    // An exact count shows that no cell is left out, blanks included, and that none is sent twice.
    EXPECT_EQ(vt.glyphs, kCellCount);
    EXPECT_TRUE(state.shown_valid);
    ExpectTerminalShows(std::nullopt);
  }
}

TEST_F(Presenting, ForgettingWhatIsShownSendsEverythingAgain) {
  ShowFirstFrame();
  // These three fields together hold what the presenter knows: the cells, the cursor and the
  // colours in force.
  state.shown_valid = false;
  state.cursor_index = -1;
  state.sgr.reset();
  // The new terminal has no position and no colours, so output that still relied on the old ones
  // would fail in its checks.
  vt = VirtualTerminal(mode);
  Present();
  EXPECT_TRUE(sent);
  EXPECT_EQ(vt.glyphs, kCellCount);
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, NothingChangedAppendsNothing) {
  // Both ends of row 1, the start of row 2, a highlighted cell and the last cell, where the cursor
  // handling differs.
  const std::optional<int> POINTERS[] = {std::nullopt,     0,  kColumns - 1,
                                         kColumns,         CellIndex(6, 22),
                                         kCellCount - 1};
  for (const std::optional<int> pointer : POINTERS) {
    SCOPED_TRACE("pointer " + (pointer ? std::to_string(*pointer) : std::string("hidden")));
    state = PresenterState{};
    ShowFirstFrame(pointer);
    // Text already in the string shows that PresentFrame neither clears it nor adds to it.
    std::string out = "before";
    EXPECT_FALSE(terminal::PresentFrame(frame, pointer, mode, state, out));
    EXPECT_EQ(out, "before");
  }
}

struct OneCellCase {
  const char* name;
  int row;
  int column;
  Cell cell;
  std::string_view bytes;
};

// After the first frame the colours in force are those of the last cell (0 on 3)
// and the cursor stands at the pending wrap of row 25.
constexpr OneCellCase ONE_CELL_CASES[] = {
    {"same colours as in force", 12, 40, {'Z', 0, 3}, "\x1b[12;40HZ"},
    {"new colours", 12, 40, {'Z', 15, 1}, "\x1b[12;40H\x1b[0;97;44mZ"},
    {"blinking", 3, 7, {'!', 20, 0}, "\x1b[3;7H\x1b[0;5;31;40m!"},
    {"only the colour differs", 1, 1, {'H', 0, 3}, "\x1b[1;1HH"},
    {"a glyph beyond ASCII", 2, 80, {0x84, 0, 3}, "\x1b[2;80H\xC3\xA4"},
    {"the last cell", 25, 80, {0xDB, 0, 3}, "\x1b[25;80H\xE2\x96\x88"},
    {"01h", 9, 9, {0x01, 0, 3}, "\x1b[9;9H\xE2\x98\xBA"},
};

// Each expected string is exact, so it also shows what is saved: {'Z', 0, 3} has the colours in
// force and needs a move and a glyph, while {'Z', 15, 1} adds 0;97;44.
TEST_F(Presenting, OneChangedCellCostsAMoveAndMaybeColoursAndItsGlyph) {
  for (const OneCellCase& test : ONE_CELL_CASES) {
    SCOPED_TRACE(test.name);
    // Everything is rebuilt for each case, because the expected bytes depend on the colours and
    // cursor that a first frame leaves.
    frame = MenuFrame();
    state = PresenterState{};
    vt = VirtualTerminal(mode);
    ShowFirstFrame();
    Set(test.row, test.column, test.cell);
    EXPECT_EQ(Visible(Present()), Visible(test.bytes));
    EXPECT_TRUE(sent);
    ExpectTerminalShows(std::nullopt);
  }
}

TEST_F(Presenting, CellsInARowFollowOneMoveButColumn80EndsTheRun) {
  ShowFirstFrame();
  Put(frame, 4, 78, "abc", 15, 1);  // 4;78 to 4;80
  // This cell comes right after 4;80 in the grid, yet it cannot join the run, as the cursor is
  // held at column 80.
  Set(5, 1, {'d', 15, 1});
  Present();
  EXPECT_EQ(vt.moves, 2) << "one for the run, one after the pending wrap of column 80";
  EXPECT_EQ(vt.glyphs, 4);
  ExpectTerminalShows(std::nullopt);
}

// The unchanged blank at 3;11 already has the right colours and costs one byte, while the move ESC
// [ 3 ; 12 H would cost seven.
TEST_F(Presenting, AShortGapIsSentAgainInsteadOfAMove) {
  ShowFirstFrame();
  Set(3, 10, {'a', 15, 1});
  Set(3, 12, {'b', 15, 1});
  EXPECT_EQ(Visible(Present()), Visible("\x1b[3;10H\x1b[0;97;44ma b"));
  ExpectTerminalShows(std::nullopt);
}

// The gap at 6;22 is a single cell, but sending it again would need two colour changes. Between
// 8;10 and 8;20 lie nine blanks, more than the seven bytes of a move.
TEST_F(Presenting, AGapInOtherColoursOrLongerThanAMoveGetsAMove) {
  ShowFirstFrame();
  Set(6, 21, {'a', 15, 1});  // (6,22) is black on light grey
  Set(6, 23, {'b', 15, 1});
  Set(8, 10, {'c', 15, 1});
  Set(8, 20, {'d', 15, 1});
  EXPECT_EQ(Visible(Present()),
            Visible("\x1b[6;21H\x1b[0;97;44ma\x1b[6;23Hb\x1b[8;10Hc\x1b[8;20Hd"));
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, UnknownCursorAndColoursAreSentAgain) {
  ShowFirstFrame();
  Set(3, 10, {'a', 0, 3});
  Present();  // the cursor now stands on (3,11), colours 0 on 3
  // Without forgetting these two, a lone "b" would be enough, since both the place and the colours
  // are already right.
  state.cursor_index = -1;
  state.sgr.reset();
  Set(3, 11, {'b', 0, 3});
  EXPECT_EQ(Visible(Present()), Visible("\x1b[3;11H\x1b[0;30;46mb"));
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, ThePointerInvertsItsCellAndLeavesItRestored) {
  ShowFirstFrame();
  const int start = CellIndex(6, 22);  // 'J' black on light grey
  Present(start);
  EXPECT_TRUE(sent);
  // One glyph, because the pointer was hidden before and there is no old cell to restore.
  EXPECT_EQ(vt.glyphs, 1);
  ExpectTerminalShows(start);
  EXPECT_EQ(ColorText(vt.At(start).fg, vt.At(start).bg), "70");
  Present(CellIndex(10, 5));  // 'A' blinking light red on red
  ExpectTerminalShows(CellIndex(10, 5));
  EXPECT_EQ(ColorText(vt.At(start).fg, vt.At(start).bg), "07") << "restored";
  // The inversion works on the low three bits of each colour: 28 and 4 both have 4 there, which
  // gives 3 on 3.
  EXPECT_EQ(ColorText(vt.At(CellIndex(10, 5)).fg, vt.At(CellIndex(10, 5)).bg), "33");
  Present(std::nullopt);
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, APointerOffTheScreenDrawsNothing) {
  ShowFirstFrame();
  // The first two values lie directly beside the valid range, the third far beyond it.
  for (const int outside : {-1, kCellCount, 100000}) {
    SCOPED_TRACE(outside);
    std::string out;
    EXPECT_FALSE(terminal::PresentFrame(frame, outside, mode, state, out));
    EXPECT_EQ(Visible(out), "");
  }
}

TEST_F(Presenting, ATerminalOf24RowsNeverGetsRow25) {
  // Both sides have to be told: state so that the presenter leaves row 25 out, and vt so that a
  // move to that row is a failure.
  state.rows = 24;
  vt = VirtualTerminal(mode, 24);
  const int on_row_25 = CellIndex(25, 40);
  Present(on_row_25);
  EXPECT_EQ(vt.glyphs, kCellCount - kColumns);
  EXPECT_EQ(vt.At(CellIndex(25, 80)).glyph, kNeverWritten);
  Set(24, 1, {'a', 15, 1});
  Set(25, 1, {'b', 15, 1});
  // No colours are sent, as the last cell drawn was 24;80, also white on blue. The change on row
  // 25 and the pointer there leave no trace.
  EXPECT_EQ(Visible(Present(on_row_25)), Visible("\x1b[24;1Ha"));
  std::string out;
  Set(25, 2, {'c', 15, 1});
  // A changed cell and a pointer step, both on row 25, do not count as something sent.
  EXPECT_FALSE(terminal::PresentFrame(frame, CellIndex(25, 3), mode, state, out));
  EXPECT_EQ(Visible(out), "");
}

// Pointer steps over a screen that stays otherwise unchanged, in indexed colours.
TEST_F(Presenting, APointerStepCostsFewBytes) {
  const int start = CellIndex(6, 23);
  ShowFirstFrame(start);
  // Right, left, down, up, and a long jump from 6;23 to 3;73.
  for (const int step : {1, -1, kColumns, -kColumns, -2 * kColumns - 30}) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int next = start + step;
    const std::size_t length = Present(next).size();
    // Two cells are sent, each with at most 8 bytes of move, 13 of colours and 3 of glyph, 48
    // together.
    EXPECT_LT(length, 64u);
    EXPECT_EQ(vt.glyphs, 2);
    ExpectTerminalShows(next);
    // Puts the pointer back for the next step. state is still valid, so this sends a difference
    // and not a whole frame.
    ShowFirstFrame(start);
  }
}

// Random changes of all kinds, pointer anywhere or hidden, in both modes: the
// terminal always ends up showing the frame, and only changes are sent.
TEST_F(Presenting, RandomChangesAlwaysLeaveTheFrameShown) {
  // The fixed seed makes a failing round come again on the next run.
  std::mt19937 random(437);
  // Returns 0 to limit - 1; limit must be above zero. A plain remainder gives the same numbers
  // with every standard library, which a standard distribution does not promise.
  auto below = [&random](int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
  };
  for (const ColorMode each_mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
    mode = each_mode;
    vt = VirtualTerminal(mode);
    state = PresenterState{};
    std::optional<int> pointer;
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Taken before the changes and with the old pointer, this is what the terminal shows from
      // the last round.
      const CellGrid before = WithPointer(frame, pointer);
      // About a quarter of the rounds change no cell, so that rounds with nothing to send occur as
      // well.
      for (int change = below(4) == 0 ? 0 : below(40); change > 0; --change) {
        frame[static_cast<std::size_t>(below(kCellCount))] = {
            static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(32)),
            static_cast<std::uint8_t>(below(16))};
      }
      if (below(3) == 0) {
        pointer = below(5) == 0 ? std::nullopt : std::optional<int>(below(kCellCount));
      }
      vt.glyphs = 0;
      Present(pointer);
      // The grids are compared because a random change may write the value a cell already had, and
      // then nothing may be sent. Round 0 sends the whole frame even when nothing changed.
      EXPECT_EQ(sent, !(WithPointer(frame, pointer) == before) || round == 0);
      ExpectTerminalShows(pointer);
    }
  }
}

// ---------------------------------------------------------------------------

struct ColorCase {
  Cell cell;
  std::string_view indexed;
  std::string_view truecolor;
};

// Taking {'x', 20, 0}: 20 is 16 + 4, so 5 is sent for blinking; PC red 4 is ANSI 1 and gives 31,
// and black gives 40. In 24-bit mode the same 4 selects 170, 0, 0 from the palette.
constexpr ColorCase COLOR_CASES[] = {
    {{'x', 15, 1}, "\x1b[0;97;44m", "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
    {{'x', 7, 0}, "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
    {{'x', 1, 4}, "\x1b[0;34;41m", "\x1b[0;38;2;0;0;170;48;2;170;0;0m"},
    {{'x', 6, 3}, "\x1b[0;33;46m", "\x1b[0;38;2;170;85;0;48;2;0;170;170m"},
    {{'x', 2, 5}, "\x1b[0;32;45m", "\x1b[0;38;2;0;170;0;48;2;170;0;170m"},
    {{'x', 8, 9}, "\x1b[0;90;104m", "\x1b[0;38;2;85;85;85;48;2;85;85;255m"},
    {{'x', 12, 14}, "\x1b[0;91;103m", "\x1b[0;38;2;255;85;85;48;2;255;255;85m"},
    {{'x', 11, 13}, "\x1b[0;96;105m", "\x1b[0;38;2;85;255;255;48;2;255;85;255m"},
    {{'x', 10, 15}, "\x1b[0;92;107m", "\x1b[0;38;2;85;255;85;48;2;255;255;255m"},
    {{'x', 16, 7}, "\x1b[0;5;30;47m", "\x1b[0;5;38;2;0;0;0;48;2;170;170;170m"},
    {{'x', 20, 0}, "\x1b[0;5;31;40m", "\x1b[0;5;38;2;170;0;0;48;2;0;0;0m"},
    {{'x', 31, 1}, "\x1b[0;5;97;44m", "\x1b[0;5;38;2;255;255;255;48;2;0;0;170m"},
    {{'x', 25, 12}, "\x1b[0;5;94;101m", "\x1b[0;5;38;2;85;85;255;48;2;255;85;85m"},
};

TEST(ColorSequence, SelectsForegroundBlinkAndBackgroundInOneReset) {
  for (const ColorCase& test : COLOR_CASES) {
    SCOPED_TRACE("fg " + std::to_string(test.cell.fg) + " bg " + std::to_string(test.cell.bg));
    EXPECT_EQ(Visible(terminal::ColorSequence(test.cell, ColorMode::kIndexed16)),
              Visible(test.indexed));
    EXPECT_EQ(Visible(terminal::ColorSequence(test.cell, ColorMode::kTrueColor)),
              Visible(test.truecolor));
  }
}

TEST(ColorModeFromColorterm, OnlyTruecolorAnd24bitGiveTrueColour) {
  struct Case {
    const char* colorterm;
    ColorMode mode;
  };
  // The name has to match as a whole: "24bits" begins with an accepted name and still gives
  // indexed colours. The null pointer stands for an unset variable.
  constexpr Case CASES[] = {
      {nullptr, ColorMode::kIndexed16},     {"", ColorMode::kIndexed16},
      {"truecolor", ColorMode::kTrueColor}, {"24bit", ColorMode::kTrueColor},
      {"yes", ColorMode::kIndexed16},       {"truecolour", ColorMode::kIndexed16},
      {"24bits", ColorMode::kIndexed16},    {"256color", ColorMode::kIndexed16},
  };
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.colorterm ? test.colorterm : "(unset)");
    EXPECT_EQ(terminal::ColorModeFromColorterm(test.colorterm), test.mode);
  }
}

TEST(PointerCell, KeepsTheCharacterAndInvertsTheLowColourBits) {
  struct Case {
    Cell cell;
    Cell pointer;
  };
  // The colours are inverted, not swapped: 20 on 10 has the low bits 4 and 2, which become 3 and
  // 5. In the first and third case the result merely looks like a swap.
  constexpr Case CASES[] = {
      {{'A', 7, 0}, {'A', 0, 7}},     // 07h -> 70h
      {{0xDB, 15, 1}, {0xDB, 0, 6}},  // 1Fh -> 60h, black on brown
      {{'b', 0, 7}, {'b', 7, 0}},     // 70h -> 07h
      {{'c', 31, 15}, {'c', 0, 0}},   // blinking white on white: brightness and blink dropped
      {{0x00, 20, 10}, {0x00, 3, 5}},
  };
  for (const Case& test : CASES) {
    SCOPED_TRACE("fg " + std::to_string(test.cell.fg) + " bg " + std::to_string(test.cell.bg));
    EXPECT_EQ(terminal::PointerCell(test.cell), test.pointer);
  }
}

}  // namespace
