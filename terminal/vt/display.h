// What the terminal shows: the cell grid presented with the pointer over it,
// the notice in a window too small for it, and every other byte the terminal
// layer sends, gathered so that one present makes one write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "terminal/cell_grid.h"
#include "terminal/presenter.h"
#include "terminal/vt/control_sequences.h"
#include "terminal/vt/vt_port.h"

namespace terminal::vt {

class Display {
 public:
  // The colours are chosen from COLORTERM, TERM, STY and TMUX, asked of
  // `port` (ColorModeFromEnvironment).
  explicit Display(VtPort& port);

  // The grid to present and its version, which grows whenever a cell changes.
  void ShowScreen(const CellGrid* cells, const std::uint64_t* version);
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  void SetPointer(std::optional<int> cell_index);

  // Queues bytes that neither move the cursor nor set colours.
  void Send(std::string_view bytes) { out_ += bytes; }
  // Queues bytes that may move the cursor or set colours: the next frame
  // places both afresh.
  void SendMovingCursor(std::string_view bytes);
  // Queues the restore (control_sequences.h), without allocating.
  void SendRestore(bool mouse_reporting, CursorPlace cursor);

  // How the terminal decodes glyphs (UTF-8 until told otherwise).  A change
  // once something was shown erases the screen and sends it again.
  void SetEncoding(Encoding encoding);
  Encoding CurrentEncoding() const { return presenter_.encoding; }

  // Forgets what the terminal shows and erases it, so that the next present
  // sends every cell; in a window below 80x24 queues the notice instead.
  // `after_erase` (the start's reset and question, which leave nothing
  // drawn but may move the cursor) goes right after the erase, before
  // anything is drawn.
  void RepaintAll(std::initializer_list<std::string_view> after_erase = {});

  // Sends what changed, and everything queued, in one write.  Returns
  // whether something of the screen was sent.  While the notice stands,
  // changed cells wait, count as no change, and are sent once the window is
  // large enough.
  bool Present();
  // Whether Present would send anything.
  bool HasChange() const;

  // What an end must put right on the screen as the last present left it:
  // the pointer's cell in its own colours, or the notice.  Valid until the
  // next present.
  EndPicture ShownEndPicture() const { return {pointer_cell_bytes_, notice_shown_}; }
  // Whether ShownEndPicture changed since this was last asked.
  bool TakeEndPictureChange() { return std::exchange(end_picture_changed_, false); }

 private:
  void UpdateEndPicture();
  bool ScreenChanged() const;

  VtPort& port_;
  PresenterState presenter_;
  ColorMode color_mode_ = ColorMode::kIndexed16;
  const CellGrid* cells_ = nullptr;
  const std::uint64_t* version_ = nullptr;
  std::uint64_t presented_version_ = ~std::uint64_t{0};
  std::optional<int> pointer_;
  bool pointer_changed_ = true;
  bool small_window_ = false;
  std::string out_;
  // The pointer as the terminal shows it: its cell and that cell's own
  // contents, and the bytes that draw them; rebuilt only when they change.
  bool end_picture_stale_ = true;
  std::optional<int> shown_pointer_;
  Cell shown_pointer_own_{};
  bool notice_shown_ = false;
  Encoding end_picture_encoding_ = Encoding::kUtf8;  // the glyph in pointer_cell_bytes_
  std::string pointer_cell_bytes_;
  bool end_picture_changed_ = false;
};

}  // namespace terminal::vt
