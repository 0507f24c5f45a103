// Feeds arbitrary bytes to the compound file reader and the detector; a
// stream read must be exactly its stated size (tests/cfb_properties.h).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/cfb_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::testing::broken_cfb_property(input).empty()) std::abort();
  return 0;
}
