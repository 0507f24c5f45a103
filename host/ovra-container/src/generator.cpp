#include "ovra/generator.h"

#include "ovra/unicode_space.h"

namespace ovra {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string generator_name(std::string_view app, std::string_view version) {
  std::string_view name = detail::trim_unicode_space(app);
  // "OvraDeck" names the app inside the family; the family word is already
  // the first word of the result.
  if (name.size() > 4 && name.substr(0, 4) == "Ovra" && name[4] >= 'A' && name[4] <= 'Z') {
    name.remove_prefix(4);
  }
  std::string kept_name;
  for (char c : name) {
    if (is_ascii_alnum(c)) kept_name.push_back(c);
  }
  std::string kept_version;
  for (char c : detail::trim_unicode_space(version)) {
    if (is_ascii_alnum(c) || c == '.' || c == '+' || c == '-') kept_version.push_back(c);
  }
  std::string out = "OvraOffice";
  if (kept_name.empty()) return out;
  out += ' ';
  out += kept_name;
  if (!kept_version.empty()) {
    out += ' ';
    out += kept_version;
  }
  return out;
}

}  // namespace ovra
