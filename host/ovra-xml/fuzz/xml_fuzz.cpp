// Feeds arbitrary bytes to the XML reader, with every attribute walked and
// every namespace scope entered; aborts when a property of the reader does
// not hold (see tests/invariants.h).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/invariants.h"
#include "ovra/xml/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::xml::testing::broken_invariant(input).empty()) std::abort();
  // The decoder takes any bytes; what it answers must escape and decode back.
  if (auto decoded = ovra::xml::decode(input)) {
    auto again = ovra::xml::decode(ovra::xml::escape(*decoded));
    if (!again || *again != *decoded) std::abort();
  }
  return 0;
}
