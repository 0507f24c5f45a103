// Fingerprints of a slide's state, kept when a deck is imported from a
// PowerPoint file and computed again later: equal texts mean the slide is
// still the one that was imported. A fingerprint is the 64-bit FNV-1a hash
// of a canonical text, written as 16 lowercase hexadecimal digits. Stored
// fingerprints are compared with new ones, so any change to a canonical
// text below changes what a later export decides for decks made earlier.
#pragma once

#include <string>
#include <string_view>

#include "ovra/deck_records.h"

namespace ovra {

// FNV-1a (64-bit) of the bytes, zero-padded to 16 digits.
std::string text_fingerprint(std::string_view text);

// The compact JSON, keys in byte order, of the slide's own properties:
// advance, comments, hidden, hideFields, notes, section, transition.
std::string slide_props_text(const SlideEntry& entry);

// The fingerprint of `slide_props_text`.
std::string slide_props(const SlideEntry& entry);

}  // namespace ovra
