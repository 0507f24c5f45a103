/*
 * Splits the last name off a slash-separated path, and that name into stem and extension, by text
 * alone. The results are views into the caller's text, which must outlive them.
 */
#include "ovra/path_name.h"

namespace ovra {

std::optional<std::string_view> path_file_name(std::string_view path) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A trailing "." is dropped and the search goes on, so "a/b/." gives "b", while "a/.." gives
    // nothing.
    if (last == "." && slash != std::string_view::npos) {
      path = path.substr(0, slash);
      continue;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
  }
}

namespace {

// Where the extension's dot is, or npos.
size_t extension_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  // A leading dot belongs to the name: ".profile" has no extension. "a.tar.gz" splits into "a.tar"
  // and "gz", and "a." has an empty extension rather than none.
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::optional<std::string_view> path_file_stem(std::string_view path) {
  auto name = path_file_name(path);
  if (!name) return std::nullopt;
  size_t dot = extension_dot(*name);
  return dot == std::string_view::npos ? *name : name->substr(0, dot);
}

std::optional<std::string_view> path_extension(std::string_view path) {
  auto name = path_file_name(path);
  if (!name) return std::nullopt;
  size_t dot = extension_dot(*name);
  if (dot == std::string_view::npos) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace ovra
