// The two small stamps that record which software last wrote a file: the
// save record inside a deck's manifest, and the generator tag of markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"

namespace ovra {

// Stamps the manifest object just before it is written. With a non-empty
// string `modified`: "generator" becomes the text and "lastSaved" becomes
// {"at": modified, "by": last_saver}, "by" only for a saver that is not
// blank (kept exactly as given). Otherwise "generator" is set and
// "lastSaved" removed. A value that is not an object is left as it is.
// Stamping twice gives what stamping once gives.
void stamp_last_saved(json::Value& manifest, std::string_view generator,
                      const std::optional<std::string>& last_saver);

// The document with one <meta name="generator" content="..."> in its head:
// the first generator tag there is replaced, further ones removed; without
// one, the tag goes right behind the head start tag, or at the very start
// when the document has none. Everything else is copied unchanged.
std::string set_html_generator(std::string_view document, std::string_view generator);

}  // namespace ovra
