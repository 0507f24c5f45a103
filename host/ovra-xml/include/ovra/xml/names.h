// Names as written, their local parts, and namespace scopes for the callers
// that match by namespace rather than by prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/xml/reader.h"

namespace ovra::xml {

// After the first ":" ("a:b:c" gives "b:c"), or the whole name.
std::string_view local_after_first(std::string_view name);
// After the last ":" ("a:b:c" gives "c"), or the whole name.
std::string_view local_after_last(std::string_view name);
// Before the first ":", or empty when the name has none.
std::string_view prefix_of(std::string_view name);

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The "xmlns" and "xmlns:{p}" declarations in force, element by element:
// feed every start and empty-element tag to `enter` and every end tag (and
// every empty-element tag, after its use) to `leave`. "xml" is always bound.
class Namespaces {
 public:
  // Reads the tag's declarations into a new scope. False on malformed
  // attribute syntax (the scope is still entered, so `leave` stays paired).
  bool enter(std::string_view input, const Event& tag);
  void leave();

  struct Resolved {
    bool declared = false;  // false: the prefix is bound nowhere in scope
    std::string uri;        // empty: no namespace
  };
  // An element name: a prefix resolves through its binding, no prefix
  // through the default namespace (none when there is no default).
  Resolved element(std::string_view qname) const;
  // An attribute name: unprefixed attributes are in no namespace.
  Resolved attribute(std::string_view qname) const;
  // The URI bound to a prefix ("" for the default), or none.
  std::optional<std::string_view> uri_of(std::string_view prefix) const;

 private:
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  std::vector<Binding> bindings_;
  std::vector<size_t> scope_starts_;
};

}  // namespace ovra::xml
