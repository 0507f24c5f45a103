// Slide transitions between PowerPoint and the deck: the one table of deck
// transition names and the PowerPoint elements that stand for them (the
// import reads it backwards, the PowerPoint writer forwards), and the pass
// that reads a slide's transition, automatic advance and hidden flag.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::pptx {

struct TransitionElement {
  std::string_view name;     // the deck's transition name
  std::string_view element;  // PowerPoint's element, without its prefix
  std::string_view dir;      // empty: no dir attribute
  std::string_view orient;   // empty: no orient attribute
  bool read_back = true;     // false for names written as something else
};

std::span<const TransitionElement> transition_elements();

// The deck transition a PowerPoint element, dir and orient stand for.
std::optional<std::string> name_for_element(std::string_view effect, std::optional<std::string_view> dir,
                                            std::optional<std::string_view> orient);

// Whether an element lies inside an mc:Choice, from the local names of the
// open elements.
bool inside_choice(const std::vector<std::string_view>& open);

// What a slide's transition was in PowerPoint, kept so that the PowerPoint
// export can write it back while the slide's settings are unchanged.
struct PptxTransition {
  std::string effect;
  std::optional<std::string> rendered;
  std::optional<uint32_t> duration_ms;
  std::string speed;
  bool advance_on_click = true;
  bool unsupported = false;
  bool retained = false;
};

struct SlideTransition {
  std::optional<std::string> transition;
  std::optional<PptxTransition> record;
  std::optional<double> advance_after;  // seconds
  bool hidden = false;
  std::vector<std::string> notes;
};

// One pass over a slide part; malformed markup ends it with what was read.
SlideTransition read_slide_transition(std::string_view slide, size_t number);

}  // namespace ovra::pptx
