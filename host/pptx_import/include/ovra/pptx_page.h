// Putting an imported deck's slides on their pages: which header and
// footer fields the deck shows itself (so the slides' own field shapes are
// not drawn twice), the names of groups, where every drawn element came
// from, and the record of what each slide drew.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ovra/pptx_draw.h"
#include "ovra/pptx_keep/index.h"
#include "ovra/pptx_shape.h"

namespace ovra::pptx {

struct DeckFieldChoice {
  std::optional<std::string> date_text{}, footer_text{};
  bool show_slide_number = false;
  bool show_date = false;
  bool date_is_today = false;
  bool skip_title_slide = false;
};

// The text seen most often; of equal counts the one first seen last.
std::optional<std::string> most_common_text(const std::vector<std::string>& texts);
DeckFieldChoice decide_deck_fields(const std::vector<SlideFields>& slides);

// The attribute text right after the first tag's name; a fragment with no
// tag, or whose tag name never ends, stays as it is.
std::string with_attributes(std::string fragment, const std::string& attributes);

struct SlidePage {
  std::string body;  // the drawn elements, one after another
  bool hide_fields = false;
  KeptSlide kept;
};

struct SlideToDraw {
  const std::string& part;
  size_t number = 0;  // among the slides read, from 1
  std::vector<Shape>& shapes;  // given import ids and group names here
  const SlideFields& fields;
  const MediaMap& media;  // picture relationship id to deck file
};

// One slide's page body: the deck's own fields taken off, groups named,
// ids given, every remaining shape drawn with its identity attributes.
SlidePage assemble_slide(SlideToDraw slide, const DeckFieldChoice& deck, const std::string& import_id, double slide_width,
                         double slide_height);

}  // namespace ovra::pptx
