// Walking the attributes of one tag in written order, over the raw bytes the
// reader gives, in time linear in the tag's size.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ovra/xml/reader.h"

namespace ovra::xml {

struct Attribute {
  std::string_view name;   // as written, prefix and all
  std::string_view value;  // raw, between the quotes; references not expanded
  size_t name_start = 0;   // offsets into the reader's input
  size_t value_start = 0;
  // The name was seen earlier on the same tag. An error some callers pass
  // over (they keep the first or the last) and others refuse.
  bool repeated = false;
};

class Attributes {
 public:
  // Over a tag event from a reader whose input is `input`.
  Attributes(std::string_view input, const Event& tag);
  // Over raw attribute bytes that begin at `offset` in some input.
  Attributes(std::string_view raw, size_t offset) : raw_(raw), base_(offset) {}

  // The next attribute into `a`. False at the end and on malformed syntax;
  // `failed()` tells the two apart, and the walk then stays ended.
  bool next(Attribute& a);

  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }

 private:
  bool fail(size_t at, const char* reason);
  bool seen_before(std::string_view name);

  std::string_view raw_;
  size_t base_ = 0;
  size_t pos_ = 0;
  bool done_ = false;
  std::optional<Error> error_;
  // Names so far: a short list for ordinary tags, a set once it grows, so
  // the walk stays linear.
  std::vector<std::string_view> few_;
  std::unordered_set<std::string_view> many_;
};

// The raw value of the first attribute whose name satisfies `match`, or none;
// a malformed list ends the search with none.
template <class Match>
std::optional<std::string_view> find_attribute(std::string_view input, const Event& tag, Match match) {
  Attributes walk(input, tag);
  Attribute a;
  while (walk.next(a)) {
    if (match(a.name)) return a.value;
  }
  return std::nullopt;
}

}  // namespace ovra::xml
