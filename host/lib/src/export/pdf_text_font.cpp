/*
 * Finds a font file on the machine and returns it as base64 text. The candidates are fixed paths
 * for Linux and macOS, plus one under the Windows folder when the environment names it, and the
 * first that passes the checks wins, so their order is the order of preference.
 */
#include "ovra/pdf_text_font.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "ovra/base64.h"
#include "ovra/files.h"

namespace ovra {

std::vector<std::string> pdf_text_font_candidates() {
  std::vector<std::string> out = {
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/noto/NotoSans-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
      "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/System/Library/Fonts/Supplemental/Arial.ttf",
      "/Library/Fonts/Arial.ttf",
  };
  if (const char* windir = std::getenv("WINDIR")) {
    out.push_back((std::filesystem::path(windir) / "Fonts" / "arial.ttf").string());
  }
  return out;
}

std::optional<std::string> first_text_font(const std::vector<std::string>& candidates) {
  for (const std::string& path : candidates) {
    struct stat st {};
    // A missing path, a folder or an unreadable file moves on to the next candidate; no single one
    // is an error.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto size = static_cast<uint64_t>(st.st_size);
    // The size is tested before reading, so a file over the ceiling is not loaded into memory
    // first.
    if (size == 0 || size > kTextFontCeiling) continue;
    auto bytes = read_whole_file(path);
    if (!bytes) continue;
    return base64_encode(*bytes);
  }
  return std::nullopt;
}

std::optional<std::string> pdf_text_font() { return first_text_font(pdf_text_font_candidates()); }

}  // namespace ovra
