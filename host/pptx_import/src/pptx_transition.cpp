/*
 * Finds a slide's transition and turns it into a transition name, a record of the PowerPoint
 * settings and notes for the user. A slide may hold several transition elements, one in a Choice
 * and another as its fallback, so read_slide_transition first gathers each closed one as a
 * Candidate and only then compares them. The candidate outside a Choice decides what can be shown
 * here, and the one inside a Choice, if it has an effect, decides what is recorded.
 * name_for_element matches both against the table, which transition_elements also gives to other
 * code.
 */
#include <array>
#include <charconv>

#include "ovra/pptx_reader.h"
#include "ovra/pptx_transitions.h"
#include "walk.h"

namespace ovra::pptx {
namespace {

// The cells are the name, element, dir, orient and whether the row may be read back. Four names
// share the element "fade", and only the first is read back, so a fade returns as "fade" and not
// "dissolve". The dir cell does not follow the name: push-left has "l" but wipe-left has "r", and
// the top rows have "d".
constexpr std::array<TransitionElement, 22> kElements{{
    {"fade", "fade", "", "", true},
    {"dissolve", "fade", "", "", false},
    {"push-left", "push", "l", "", true},
    {"push-right", "push", "r", "", true},
    {"push-top", "push", "d", "", true},
    {"push-bottom", "push", "u", "", true},
    {"wipe-left", "wipe", "r", "", true},
    {"wipe-right", "wipe", "l", "", true},
    {"wipe-top", "wipe", "d", "", true},
    {"wipe-bottom", "wipe", "u", "", true},
    {"cover-left", "cover", "l", "", true},
    {"cover-right", "cover", "r", "", true},
    {"cover-top", "cover", "d", "", true},
    {"cover-bottom", "cover", "u", "", true},
    {"split-h", "split", "out", "horz", true},
    {"split-v", "split", "out", "vert", true},
    {"blinds-h", "blinds", "horz", "", true},
    {"blinds-v", "blinds", "vert", "", true},
    {"box", "fade", "", "", false},
    {"zoom-in", "zoom", "in", "", true},
    {"zoom-out", "zoom", "out", "", true},
    {"flip", "fade", "", "", false},
}};

std::optional<uint32_t> read_u32(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // from_chars takes no plus sign, so one is removed above, and a second sign is refused here.
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be the number: "500ms" gives none, as does a value above 4294967295.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

struct Candidate {
  std::optional<uint32_t> advance_ms, dur_ms;
  std::string speed = "fast";
  std::optional<std::string> effect, dir, orient;
  // True when the effect has the "p:" prefix and does not pass through black; only then may it be
  // given a name from the table.
  bool plain = false;
  bool in_choice = false;
  bool advance_on_click = true;
};

Candidate open_candidate(std::string_view tag, bool in_choice) {
  Candidate c;
  c.advance_ms = read_u32(xml_attr(tag, "advTm"));
  c.dur_ms = read_u32(xml_attr(tag, "dur"));
  if (auto spd = xml_attr(tag, "spd")) c.speed = *spd;
  auto click = xml_attr(tag, "advClick");
  // Click-to-advance is on unless the attribute says "0" or "false", so a missing attribute leaves
  // it on.
  c.advance_on_click = !(click && (*click == "0" || *click == "false"));
  c.in_choice = in_choice;
  return c;
}

std::optional<std::string> named(const Candidate& c) {
  if (!c.effect) return std::nullopt;
  return name_for_element(*c.effect, c.dir ? std::optional<std::string_view>(*c.dir) : std::nullopt,
                          c.orient ? std::optional<std::string_view>(*c.orient) : std::nullopt);
}

}  // namespace

std::span<const TransitionElement> transition_elements() { return kElements; }

bool inside_choice(const std::vector<std::string_view>& open) {
  for (std::string_view e : open) {
    if (e == "Choice") return true;
  }
  return false;
}

std::optional<std::string> name_for_element(std::string_view effect, std::optional<std::string_view> dir,
                                            std::optional<std::string_view> orient) {
  // Missing attributes get their defaults before matching: a push without dir becomes "l" and
  // reads as "push-left", a wipe without dir also becomes "l" but reads as "wipe-right", and a
  // bare split reads as "split-h".
  if (!dir) {
    if (effect == "push" || effect == "wipe" || effect == "cover") dir = "l";
    else if (effect == "zoom" || effect == "split") dir = "out";
    else if (effect == "blinds") dir = "horz";
  }
  if (!orient && effect == "split") orient = "horz";
  auto matches = [](std::string_view cell, std::optional<std::string_view> value) {
    // An empty cell matches only an absent attribute, so a fade that carries a dir finds no row.
    return cell.empty() ? !value : value && *value == cell;
  };
  for (const TransitionElement& row : kElements) {
    if (!row.read_back || row.element != effect) continue;
    if (matches(row.dir, dir) && matches(row.orient, orient)) return std::string(row.name);
  }
  return std::nullopt;
}

SlideTransition read_slide_transition(std::string_view slide, size_t number) {
  SlideTransition out;
  std::vector<Candidate> done;
  std::optional<Candidate> open;
  Walker w(slide);
  while (w.next()) {
    if (w.start()) {
      if (w.local() == "sld" && w.stack().empty()) {
        out.hidden = xml_attr(w.tag(), "show") == std::optional<std::string>("0");
        continue;
      }
      if (w.local() == "transition") {
        Candidate c = open_candidate(w.tag(), inside_choice(w.stack()));
        // An empty element sends no end event, so it is finished at once.
        if (w.empty()) {
          done.push_back(std::move(c));
          open.reset();
        } else {
          open = std::move(c);
        }
        continue;
      }
      // Extension lists and sounds are not effects; skipping them keeps them from being taken as
      // the first child below.
      if (!open || w.local() == "extLst" || w.local() == "sndAc") continue;
      // Only the first remaining direct child names the effect; elements nested deeper are
      // ignored.
      if (w.parent() == "transition" && !open->effect) {
        open->effect = std::string(w.local());
        open->dir = xml_attr(w.tag(), "dir");
        open->orient = xml_attr(w.tag(), "orient");
        auto through = xml_attr(w.tag(), "thruBlk");
        open->plain = w.event().name.starts_with("p:") && (!through || *through == "0" || *through == "false");
      }
    } else if (w.end() && w.local() == "transition" && open) {
      done.push_back(std::move(*open));
      open.reset();
    }
  }
  if (done.empty()) return out;

  for (const Candidate& c : done) {
    // The first candidate with a delay sets it, whether in a Choice or not; 2500 milliseconds
    // become 2.5 seconds.
    if (c.advance_ms) {
      out.advance_after = *c.advance_ms / 1000.0;
      break;
    }
  }

  std::optional<std::string> rendered, unsupported;
  const Candidate* outside = nullptr;
  for (const Candidate& c : done) {
    if (!c.in_choice) {
      outside = &c;
      break;
    }
  }
  if (outside) {
    if (outside->effect) {
      auto name = outside->plain ? named(*outside) : std::nullopt;
      if (name) rendered = name;
      else unsupported = outside->effect;
    }
  } else if (done.front().effect) {
    // With every candidate inside a Choice there is no fallback to show, so the first one's effect
    // counts as not rendered even if the table could name it.
    unsupported = done.front().effect;
  }

  const Candidate* chosen = &done.front();
  for (const Candidate& c : done) {
    if (c.in_choice && c.effect) {
      chosen = &c;
      break;
    }
  }
  // The chosen effect replaces a fallback's as the unsupported one, since it is the one PowerPoint
  // would play.
  if (chosen->effect && !(chosen->plain && named(*chosen))) unsupported = chosen->effect;

  // A "morph" in the Choice with a plain fade as fallback gives "pptx:morph|fade", "morph" alone
  // gives "pptx:morph", and a plain fade alone gives "fade".
  if (unsupported) out.transition = "pptx:" + *unsupported + (rendered ? "|" + *rendered : "");
  else out.transition = rendered;

  if (chosen->effect) {
    PptxTransition r;
    r.effect = unsupported ? *unsupported : *chosen->effect;
    r.rendered = rendered;
    r.duration_ms = chosen->dur_ms;
    r.speed = chosen->speed;
    r.advance_on_click = chosen->advance_on_click;
    r.unsupported = unsupported.has_value();
    out.record = std::move(r);
  }

  const std::string n = std::to_string(number);
  if (unsupported) {
    out.notes.push_back("slide " + n + ": PowerPoint transition " + *unsupported + " is not rendered here; " +
                        (rendered ? "the file's " + *rendered + " fallback is shown" : "no preview effect is substituted") +
                        ". Its original XML and timing are retained for PowerPoint export when transition settings "
                        "are unchanged");
  }
  // This stands apart from the record, so the note is given even for a transition without an
  // effect.
  if (!chosen->advance_on_click) {
    out.notes.push_back("slide " + n +
                        ": PowerPoint disables click-to-advance; OvraDeck keeps manual navigation available. Original "
                        "click/advance settings are retained for PowerPoint export while unchanged");
  }
  return out;
}

}  // namespace ovra::pptx
