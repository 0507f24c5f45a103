// Feeds arbitrary bytes to the XML reader, with every attribute walked and
// every namespace scope entered; aborts when a property of the reader does
// not hold (see tests/invariants.h).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../tests/invariants.h"
#include "ovra/xml/text.h"

namespace {

// A C0 control XML does not allow, or U+FFFE or U+FFFF.
bool forbidden_in(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) return true;
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::xml::testing::broken_invariant(input).empty()) std::abort();
  // The decoder takes any bytes; what it answers must escape and decode
  // back, less what XML does not allow, which the escape leaves out.
  if (auto decoded = ovra::xml::decode(input)) {
    const std::string escaped = ovra::xml::escape(*decoded);
    auto again = ovra::xml::decode(escaped);
    if (!again || ovra::xml::escape(*again) != escaped) std::abort();
    if (!forbidden_in(*decoded) && *again != *decoded) std::abort();
    if (forbidden_in(*again)) std::abort();
  }
  return 0;
}
