/*
 * Splits names at their colons and resolves prefixes against one flat stack of declarations.
 * `enter` notes the stack's height before adding a tag's declarations, and `leave` cuts back to
 * it, so the calls must pair up.
 */
#include "ovra/xml/names.h"

#include "ovra/xml/attributes.h"
#include "ovra/xml/text.h"

namespace ovra::xml {

std::string_view local_after_first(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view local_after_last(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view prefix_of(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool Namespaces::enter(std::string_view input, const Event& tag) {
  scope_starts_.push_back(bindings_.size());
  Attributes walk(input, tag);
  Attribute a;
  while (walk.next(a)) {
    std::string_view prefix;
    if (a.name == "xmlns") {
      prefix = "";
    } else if (a.name.starts_with("xmlns:")) {
      prefix = a.name.substr(6);
    } else {
      continue;
    }
    // A value that does not decode is kept as written rather than dropped,
    // so the prefix stays declared.
    auto uri = decode(a.value);
    bindings_.push_back({std::string(prefix), uri ? std::move(*uri) : std::string(a.value)});
  }
  return !walk.failed();
}

void Namespaces::leave() {
  if (scope_starts_.empty()) return;
  // With two outer bindings and one inner, the noted height is 2, and only the inner one goes.
  bindings_.resize(scope_starts_.back());
  scope_starts_.pop_back();
}

std::optional<std::string_view> Namespaces::uri_of(std::string_view prefix) const {
  if (prefix == "xml") return kXmlNamespace;
  // Searching from the back lets an inner declaration hide an outer one.
  for (size_t i = bindings_.size(); i-- > 0;) {
    // The view points into `bindings_`, so it must not be kept across `enter` or `leave`.
    if (bindings_[i].prefix == prefix) return bindings_[i].uri;
  }
  return std::nullopt;
}

Namespaces::Resolved Namespaces::element(std::string_view qname) const {
  std::string_view prefix = prefix_of(qname);
  auto uri = uri_of(prefix);
  // Without any binding, "x" is in no namespace and counts as declared, while "p:x" is undeclared.
  if (!uri) return {prefix.empty(), ""};
  return {true, std::string(*uri)};
}

Namespaces::Resolved Namespaces::attribute(std::string_view qname) const {
  std::string_view prefix = prefix_of(qname);
  if (prefix.empty()) return {true, ""};
  auto uri = uri_of(prefix);
  if (!uri) return {false, ""};
  return {true, std::string(*uri)};
}

}  // namespace ovra::xml
