#include "ovra/slide_fingerprints.h"

#include <cstdint>

#include "ovra/json/value.h"

namespace ovra {

namespace {

json::Value text_or_null(const std::optional<std::string>& v) { return v ? json::Value(*v) : json::Value(nullptr); }

}  // namespace

std::string text_fingerprint(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = hex[h & 15];
  return out;
}

std::string slide_props_text(const SlideEntry& entry) {
  // A sorted object: its keys come out in byte order ("hidden" before
  // "hideFields"), which is what makes the text canonical.
  json::Value o = json::Value::object();
  o["advance"] = entry.advance ? slide_advance_to_value(*entry.advance) : json::Value(nullptr);
  json::Value comments = json::Value::array();
  for (const Comment& c : entry.comments) comments.push_back(comment_to_value(c));
  o["comments"] = std::move(comments);
  o["hidden"] = entry.hidden;
  o["hideFields"] = entry.hide_fields;
  o["notes"] = text_or_null(entry.notes);
  o["section"] = text_or_null(entry.section);
  o["transition"] = text_or_null(entry.transition);
  return json::to_compact(o);
}

std::string slide_props(const SlideEntry& entry) { return text_fingerprint(slide_props_text(entry)); }

}  // namespace ovra
