#include "ovra/window/page_files.h"

#include <algorithm>

#include <brotli/decode.h>

namespace ovra::window {

const PageFile* find_page_file(PageTable table, std::string_view path) {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const PageFile& f, std::string_view p) { return f.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

Result<std::string> decompress_page_file(const PageFile& file) {
  std::string out(file.plain_size, '\0');
  size_t written = out.size();
  auto* dest = reinterpret_cast<uint8_t*>(out.data());
  // An empty file still has a (tiny) stream; the decoder wants a non-null
  // destination even for zero bytes.
  uint8_t none = 0;
  BrotliDecoderResult r =
      BrotliDecoderDecompress(file.brotli_size, file.brotli, &written, out.empty() ? &none : dest);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || written != file.plain_size)
    return fail("The page file " + std::string(file.path) + " could not be decompressed");
  return out;
}

}  // namespace ovra::window
