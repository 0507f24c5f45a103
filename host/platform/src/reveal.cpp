/*
 * Shows a file in the desktop's file manager by its file URI, and falls back to opening the parent
 * folder when the item cannot be shown.
 */
#include "ovra/platform/reveal.h"

#include "ovra/files.h"

namespace ovra::platform {

namespace {

bool is_uri_safe(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == '_' || c == '~';
}

std::string parent_folder(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // Trailing slashes are already skipped: for "/a/b/" the search starts at index 3, finds the
  // slash at 2 and gives "/a".
  size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string file_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : path) {
    // Unsigned, so that a byte above 0x7F shifts down to an index from 0 to 15: 0xC3 becomes %C3.
    auto c = static_cast<unsigned char>(ch);
    if (is_uri_safe(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

Status reveal(Opener& opener, const std::string& path) {
  if (path.empty() || path[0] != '/') return fail("The file's location is not known.");
  if (!path_exists(path)) return fail("The file is no longer there.");
  if (opener.show_item(file_uri(path))) return {};
  if (opener.open_address(file_uri(parent_folder(path)))) return {};
  return fail("The folder could not be opened (" + opener.folder_opener_name() + " did not run).");
}

}  // namespace ovra::platform
