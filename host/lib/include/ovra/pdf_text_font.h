// The font the PDF export's invisible text layer is drawn in: the page's
// PDF writer only has fonts for Latin text, so the host hands it a
// wide-coverage TrueType font from the machine, the first of a fixed list
// of common system fonts that is there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

// The largest font taken: 12 MiB.
inline constexpr uint64_t kTextFontCeiling = 12582912;

// The nine fixed paths (DejaVu, Noto, Liberation, Arial), then
// "$WINDIR/Fonts/arial.ttf" when WINDIR is set.
std::vector<std::string> pdf_text_font_candidates();

// The first candidate that is a file of 1 byte to 12 MiB and reads whole,
// as base64; none when there is none. Missing, empty, oversized and
// unreadable files are passed over without a word.
std::optional<std::string> first_text_font(const std::vector<std::string>& candidates);

// pdf_text_font: the font of this machine, or null. Never fails.
std::optional<std::string> pdf_text_font();

}  // namespace ovra
