// Fingerprints of a slide's state, kept when a deck is imported from a
// PowerPoint file and computed again later: equal texts mean the slide is
// still the one that was imported. A fingerprint is the 64-bit FNV-1a hash
// of a canonical text, written as 16 lowercase hexadecimal digits. Stored
// fingerprints are compared with new ones, so any change to a canonical
// text below changes what a later export decides for decks made earlier.
//
// The canonical texts are compact JSON: keys in byte order (the deck
// fields' object aside, which keeps its members' order), fractions in their
// shortest form with ".0" on whole values. The slide markup's fingerprints
// are in "ovra/pptx_keep/slide_html.h".
#pragma once

#include <string>
#include <string_view>

#include "ovra/deck_records.h"
#include "ovra/manifest.h"

namespace ovra {

// FNV-1a (64-bit) of the bytes, zero-padded to 16 digits.
std::string text_fingerprint(std::string_view text);

// The slide's own properties: advance, comments, hidden, hideFields, notes,
// section, transition.
std::string slide_props_text(const SlideEntry& entry);
std::string slide_props(const SlideEntry& entry);

// What times the whole show: the narration, the show setup and, when there
// is a narration or any cue, every slide's [cue, cue end] in deck order.
std::string deck_show_settings_text(const Manifest& manifest);
std::string deck_show_settings(const Manifest& manifest);

// The slide's show properties under the deck's show settings fingerprint
// (`clock`): advance, cue, cue end, duration, the "pptxTransitionEdited"
// mark and the transition.
std::string slide_show_props_text(const SlideEntry& entry, std::string_view clock);
std::string slide_show_props(const SlideEntry& entry, std::string_view clock);

// "null" without header and footer fields, else their object.
std::string deck_fields_text(const Manifest& manifest);
std::string deck_fields_json(const Manifest& manifest);

}  // namespace ovra
