#include "ovra/squeeze.h"

#include <zlib.h>

#include <string>

namespace ovra {

namespace {

// Kinds of file that hold compressed data already.
constexpr std::string_view kCompressed[] = {
    "jpg", "jpeg", "png", "gif", "webp", "avif", "heic", "glb", "mp3", "m4a", "aac", "ogg", "oga", "opus",
    "weba", "webm", "mp4", "m4v", "mov", "woff", "woff2", "zip", "pptx", "docx", "xlsx", "odp", "gz", "xz",
};

std::string lower_extension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(file.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// Whether `bytes` lose at least 3% of their size at the fastest level.
bool shrinks(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  const uLong packed = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) return true;
  return packed * 100 < bytes.size() * 97;
}

}  // namespace

bool worth_deflating(std::string_view name, std::string_view bytes) {
  const std::string ext = lower_extension(name);
  for (std::string_view kind : kCompressed) {
    if (ext == kind) return false;
  }
  // A large entry of another kind is tried on its first part.
  constexpr size_t kSample = 64 * 1024;
  if (bytes.size() < 2 * kSample) return true;
  return shrinks(bytes.substr(0, kSample));
}

}  // namespace ovra
