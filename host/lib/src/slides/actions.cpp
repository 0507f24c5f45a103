#include "ovra/actions.h"

#include "ovra/unicode_space.h"

namespace ovra::actions {

namespace {

bool is_id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '#';
}

bool starts_without_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

bool is_link_address(std::string_view address) {
  if (address.size() < 7) return false;
  if (!starts_without_case(address, "http://") && !starts_without_case(address, "https://") &&
      !starts_without_case(address, "mailto:"))
    return false;
  for (size_t i = 0; i < address.size();) {
    auto [cp, len] = detail::code_point_at(address, i);
    // A byte that starts no character is not something a link may carry.
    if (len == 0) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || detail::is_unicode_space(cp) || cp == '"' || cp == '<' ||
        cp == '>')
      return false;
    i += len;
  }
  return true;
}

}  // namespace

bool is_valid(std::string_view value) {
  if (value == "next" || value == "previous" || value == "first" || value == "last") return true;
  if (value.starts_with("slide:")) {
    std::string_view id = value.substr(6);
    if (id.empty()) return false;
    for (char c : id)
      if (!is_id_char(c)) return false;
    return true;
  }
  if (value.starts_with("url:")) return is_link_address(value.substr(4));
  return false;
}

}  // namespace ovra::actions
