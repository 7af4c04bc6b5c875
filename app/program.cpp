#include "app/mausmenu.h"

namespace app {

std::int16_t has_mouse = 0;
mouse::MouseState current_mouse;
std::int16_t cell_column = 0;
std::int16_t cell_row = 0;
std::int16_t chosen_row = 0;
std::string last_key;

void ResetProgramState() {
  has_mouse = 0;
  current_mouse = {};
  cell_column = cell_row = chosen_row = 0;
  last_key.clear();
}

}  // namespace app
