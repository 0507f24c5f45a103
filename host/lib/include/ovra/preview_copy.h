// The copy of a slide that goes on screen: sandboxed frames get a slide as
// text and can fetch nothing from the deck, so every picture and 3D model the
// slide names by a deck path is put into the copy as a data address, and the
// viewer's script goes in inline. Nothing here writes a file.
#pragma once

#include <string>
#include <string_view>

#include "ovra/app_state.h"

namespace ovra {

// The media type of a picture by the text after the last "." of its path,
// compared exactly: png, jpg and jpeg, gif, webp and svg; anything else is
// "application/octet-stream".
std::string_view picture_media_type(std::string_view path);

// The self-contained copy. Pictures are `src="./images/…"` (or
// `src="images/…"`, also as the end of a longer attribute name such as
// data-src); models are `data-od-model="models/…"` (or "./models/…"). A file
// that cannot be read (the name refused, outside the deck, missing) becomes
// `data-missing-img` or a `data-od-model-error` and a warning; a model over
// 24 MiB is left out with its own error text. The MODEL VIEWER block is
// removed, and the viewer's script is put before the last "</body>" when the
// copy has models or model errors. Never fails; the caller holds the lock.
std::string inline_assets(std::string_view slide, const DeckStore& store);

// The export's copy: the self-contained copy, except that each picture it
// would carry is named by an address, `picture_head` followed by the
// picture's deck name (percent-encoded but for letters, digits, "/", "-",
// ".", "_" and "~"), "?" and its media type as picture_media_type gives it,
// which is what the page would read off a data address. A picture that
// cannot be read becomes `data-missing-img` as in the copy; nothing is read
// of a folder's files. Never fails; the caller holds the lock.
std::string linked_assets(std::string_view slide, const DeckStore& store, std::string_view picture_head);

}  // namespace ovra
