/*
 * Turns a file extension into a glob that matches it in either letter case: "Png" becomes
 * "*.[pP][nN][gG]".
 */
#include "ovra/window/dialog_patterns.h"

namespace ovra::window {

std::string any_case_pattern(std::string_view extension) {
  std::string out = "*.";
  for (char c : extension) {
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (lower != upper) {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // A glob character in an extension stands for itself.
      out += '[';
      out += c;
      out += ']';
    } else {
      // Digits and bytes outside ASCII have no second case here and pass through unchanged.
      out += c;
    }
  }
  return out;
}

}  // namespace ovra::window
