/*
 * Stateless rules that choose UTF-8 or Latin-1 from a codeset name or the cursor column answered.
 */
#include "terminal/vt/encoding_probe.h"

namespace terminal::vt {

Encoding EncodingFromCodeset(const std::optional<std::string>& codeset) {
  if (!codeset) return Encoding::kUtf8;
  // The match is exact and case-sensitive: "iso-8859-1" gives UTF-8.
  const bool latin1 = *codeset == "ISO-8859-1" || *codeset == "ISO-8859-15";
  return latin1 ? Encoding::kLatin1 : Encoding::kUtf8;
}

bool EncodingProbeFits(WindowSize size) {
  // Both must be missing: 80x0 goes on and fails on its rows.
  if (size.columns <= 0 && size.rows <= 0) return true;
  return size.rows >= 2 && size.columns >= 3;
}

Encoding EncodingFromProbeColumn(int column) {
  return column == 2 ? Encoding::kUtf8 : Encoding::kLatin1;
}

}  // namespace terminal::vt
