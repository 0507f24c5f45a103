// Feeds arbitrary bytes as a package to the directory check and the counted
// reads under small limits: no part over its limit may be handed out
// (tests/fuzz_properties.h).
#include <cstdint>
#include <cstdlib>

#include "../tests/fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::testing::broken_bounds(input).empty()) std::abort();
  return 0;
}
