// Feeds arbitrary bytes to the PowerPoint import as the one slide of a
// package; aborts when a property of the reading does not hold
// (tests/slide_fuzz_properties.h).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/slide_fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!ovra::pptx::testing::broken_slide(input).empty()) std::abort();
  return 0;
}
