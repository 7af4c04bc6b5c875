// Bytes shown as C source in test messages.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// Printable ASCII as is, everything else (ESC included) as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace test_support
