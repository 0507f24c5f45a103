// The deck's header and footer fields are decided once over every slide;
// then each slide's page is drawn without the field shapes the deck now
// draws itself, each element marked with where it came from.
#include <algorithm>
#include <unordered_set>

#include "ovra/pptx_actions.h"
#include "ovra/pptx_draw.h"
#include "ovra/pptx_page.h"
#include "ovra/pptx_reader.h"

namespace ovra::pptx {
namespace {

// A field counts only when the deck shows it and the slide has it, so a slide's date means nothing
// here while show_date is off.
bool carries_shown_field(const SlideFields& f, const DeckFieldChoice& deck) {
  return (deck.show_slide_number && f.slide_number) || (deck.show_date && f.date) || (deck.footer_text && f.footer);
}

bool shows_some_field(const DeckFieldChoice& deck) {
  return deck.show_slide_number || deck.show_date || deck.footer_text.has_value();
}

// A list in first-seen order, each value once; the set beside it keeps a
// slide of many shapes from searching the whole list for every one.
struct FirstSeen {
  // A reference to the caller's list, which must outlive this object and grow only through add, or
  // seen falls out of step.
  std::vector<std::string>& list;
  std::unordered_set<std::string> seen;
  explicit FirstSeen(std::vector<std::string>& l) : list(l), seen(l.begin(), l.end()) {}
  void add(const std::string& value) {
    if (seen.insert(value).second) list.push_back(value);
  }
};

// The shape's identity, group and action, as attributes of its element.
std::string identity_attributes(const Shape& s) {
  // Each attribute starts with its own space, so the result can go straight after a tag name. The
  // group and fallback marks are written only beside a pptx_id.
  std::string out;
  if (s.pptx_id) {
    out += " data-pptx=\"" + escape_markup(*s.pptx_id) + "\"";
    if (s.pptx_group) out += " data-pptx-group=\"" + escape_markup(*s.pptx_group) + "\"";
    if (s.from_fallback) out += " data-pptx-alt=\"1\"";
  }
  if (s.od_group) out += " data-od-group=\"" + escape_markup(*s.od_group) + "\"";
  if (s.entrance) out += " data-od-anim=\"" + escape_markup(s.entrance->effect) + "\"";
  out += action_attributes(s.action, s.click);
  return out;
}

}  // namespace

// On equal counts the text that first appeared later wins: for A, B, B, A both count two, and B is
// returned because it starts at 1, not 0. An empty list gives none.
std::optional<std::string> most_common_text(const std::vector<std::string>& texts) {
  std::map<std::string, std::pair<size_t, size_t>> seen;  // text to (count, first position)
  for (size_t i = 0; i < texts.size(); ++i) {
    // For a text already seen try_emplace changes nothing, so the first position stays and only
    // the count grows.
    auto [it, made] = seen.try_emplace(texts[i], 0, i);
    ++it->second.first;
  }
  const std::string* best = nullptr;
  std::pair<size_t, size_t> best_seen{0, 0};
  for (const auto& [text, counted] : seen) {
    if (!best || counted.first > best_seen.first || (counted.first == best_seen.first && counted.second > best_seen.second)) {
      best = &text;
      best_seen = counted;
    }
  }
  return best ? std::optional<std::string>(*best) : std::nullopt;
}

// A field needs a strict majority of the slides: with four slides, two carriers fail (4 > 4) and
// three pass (6 > 4).
DeckFieldChoice decide_deck_fields(const std::vector<SlideFields>& slides) {
  DeckFieldChoice out;
  const size_t n = slides.size();
  size_t numbers = 0;
  std::vector<std::string> footers, fixed_dates;
  size_t dates = 0, automatic = 0;
  for (const SlideFields& f : slides) {
    if (f.slide_number) ++numbers;
    if (f.footer) footers.push_back(f.footer->second);
    if (f.date) {
      ++dates;
      if (f.date->automatic) ++automatic;
      else fixed_dates.push_back(f.date->text);
    }
  }
  out.show_slide_number = 2 * numbers > n;
  out.show_date = 2 * dates > n;
  if (out.show_date) {
    // This majority is among the dated slides, not all slides: two automatic dates of three give
    // today's date, while an even split takes the most common fixed text.
    out.date_is_today = 2 * automatic > dates;
    if (!out.date_is_today) out.date_text = most_common_text(fixed_dates);
  }
  if (2 * footers.size() > n) out.footer_text = most_common_text(footers);
  // Must follow the choices above, since carries_shown_field reads them from out. The title slide
  // is skipped only when it has no shown field and some later slide has one; n >= 2 also keeps
  // front() off an empty list.
  if (n >= 2 && !carries_shown_field(slides.front(), out)) {
    out.skip_title_slide = std::any_of(slides.begin() + 1, slides.end(),
                                       [&](const SlideFields& f) { return carries_shown_field(f, out); });
  }
  return out;
}

std::string with_attributes(std::string fragment, const std::string& attributes) {
  if (attributes.empty()) return fragment;
  const size_t lt = fragment.find('<');
  if (lt == std::string::npos) return fragment;
  // Stopping at a slash as well as at space or > puts the attributes inside a self-closing tag,
  // before its slash. A fragment without a complete tag name comes back unchanged.
  const size_t end = fragment.find_first_of(" \t\n\r\f/>", lt + 1);
  if (end == std::string::npos) return fragment;
  fragment.insert(end, attributes);
  return fragment;
}

SlidePage assemble_slide(SlideToDraw slide, const DeckFieldChoice& deck, const std::string& import_id, double slide_width,
                         double slide_height) {
  SlidePage page;
  page.kept.part = slide.part;
  std::vector<Shape>& shapes = slide.shapes;
  const SlideFields& f = slide.fields;

  // Slide 1 is marked only if the deck does not already skip the title slide; any other slide
  // without a shown field is marked.
  if (shows_some_field(deck) && !carries_shown_field(f, deck)) {
    page.hide_fields = slide.number == 1 ? !deck.skip_title_slide : true;
  }

  // Taken before any shape is erased, so that the removed ids can be found by comparison further
  // down.
  std::vector<std::string> noted;
  for (const Shape& s : shapes) {
    if (s.id) noted.push_back(*s.id);
  }
  // The field positions index the list as it came in, so erasing runs from the highest down: with
  // 2 and 5, erasing 2 first would move the other to 4. Duplicates are dropped, or a second erase
  // would take the neighbouring shape.
  std::vector<size_t> taken_off;
  if (deck.show_slide_number && f.slide_number) taken_off.push_back(*f.slide_number);
  if (deck.show_date && f.date) taken_off.push_back(f.date->position);
  if (deck.footer_text && f.footer) taken_off.push_back(f.footer->first);
  std::sort(taken_off.begin(), taken_off.end());
  taken_off.erase(std::unique(taken_off.begin(), taken_off.end()), taken_off.end());
  for (auto at = taken_off.rbegin(); at != taken_off.rend(); ++at) {
    if (*at < shapes.size()) shapes.erase(shapes.begin() + static_cast<std::ptrdiff_t>(*at));
  }

  // Counted after the erasing, so a group's count covers only the shapes still to be drawn.
  std::vector<std::string> groups;
  FirstSeen group_list(groups);
  std::map<std::string, size_t> group_counts;
  for (const Shape& s : shapes) {
    if (!s.group) continue;
    group_list.add(*s.group);
    ++group_counts[*s.group];
  }
  const std::map<std::string, std::string> names = assign_group_ids(groups, group_counts);

  const std::string prefix = import_id + "/" + std::to_string(slide.number) + "/";
  FirstSeen drawn(page.kept.drawn);
  std::map<std::string, FirstSeen> members;
  std::unordered_set<std::string> still;
  for (Shape& s : shapes) {
    if (s.group) {
      if (auto name = names.find(*s.group); name != names.end()) s.od_group = name->second;
    }
    if (!s.id) continue;
    still.insert(*s.id);
    // For import "a", slide 3 and shape "7" this gives "a/3/7", which keeps equal shape ids on
    // different slides apart.
    s.pptx_id = prefix + *s.id;
    if (s.group) s.pptx_group = prefix + *s.group;
    // Grouped shapes share their group's key: shapes 5 and 6 of group 4 add "4" to drawn once, and
    // both their prefixed ids go under it in members.
    const std::string& key = s.group ? *s.group : *s.id;
    drawn.add(key);
    members.try_emplace(key, page.kept.members[key]).first->second.add(*s.pptx_id);
  }
  // An id that a remaining shape still carries is not listed, even if a removed shape had it too.
  for (const std::string& id : noted) {
    if (!still.contains(id)) page.kept.furniture.push_back(id);
  }

  // A slide-number field holds the number PowerPoint last wrote into it,
  // which is another slide's when the slide was copied: it shows its own.
  const std::string own_number = std::to_string(slide.number);
  for (Shape& s : shapes) {
    for (Paragraph& p : s.paragraphs) {
      for (TextRun& r : p.runs) {
        if (r.field && r.field->starts_with("slidenum")) r.text = own_number;
      }
    }
  }

  // Comes last because identity_attributes reads the ids and groups set above, and the runs must
  // already hold the slide's own number.
  for (const Shape& s : shapes) {
    page.body += with_attributes(draw_shape(s, slide_width, slide_height, slide.media), identity_attributes(s));
  }
  return page;
}

}  // namespace ovra::pptx
