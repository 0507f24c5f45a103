// Feeds arbitrary text to the core and app properties rewrites: an answer
// must read without error and rewrite to itself (tests/fuzz_properties.h).
#include <cstdint>
#include <cstdlib>

#include "../tests/fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::testing::broken_rewrite(input).empty()) std::abort();
  return 0;
}
