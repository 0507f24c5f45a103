/*
 * Works out how long each PDF page stays up and which transition it opens with, from the deck's
 * manifest, and has the result applied to an exported PDF. A first walk over the slides puts the
 * start of each on a running show clock; a second turns each slide's own timing, measured from
 * that start, into a page duration. Transition names go through two fixed tables. The plans are
 * built in deck order and then, when the caller names the slides behind the pages, picked out in
 * that order.
 */
#include "ovra/pdf_presentation.h"

#include <array>
#include <cmath>
#include <string_view>

#include "ovra/unicode_space.h"

namespace ovra {

namespace {

// A column left empty stays empty in the PdfTransition made from the row, so a style without a
// direction carries no angle.
struct TransitionRow {
  std::string_view name;
  std::string_view style;
  std::optional<int> angle;
  std::optional<std::string_view> dimension;
  std::optional<std::string_view> motion;
};

constexpr std::optional<int> kNoAngle;
constexpr std::optional<std::string_view> kNone;

// zoom-in, zoom-out and flip have no true PDF counterpart.
constexpr std::array<TransitionRow, 22> kTransitions = {{
    {"fade", "Fade", kNoAngle, kNone, kNone},
    {"dissolve", "Dissolve", kNoAngle, kNone, kNone},
    {"push-left", "Push", 0, kNone, kNone},
    {"push-right", "Push", 180, kNone, kNone},
    {"push-top", "Push", 270, kNone, kNone},
    {"push-bottom", "Push", 90, kNone, kNone},
    {"wipe-left", "Wipe", 0, kNone, kNone},
    {"wipe-right", "Wipe", 180, kNone, kNone},
    {"wipe-top", "Wipe", 270, kNone, kNone},
    {"wipe-bottom", "Wipe", 90, kNone, kNone},
    {"cover-left", "Cover", 0, kNone, kNone},
    {"cover-right", "Cover", 180, kNone, kNone},
    {"cover-top", "Cover", 270, kNone, kNone},
    {"cover-bottom", "Cover", 90, kNone, kNone},
    {"split-h", "Split", kNoAngle, "H", "O"},
    {"split-v", "Split", kNoAngle, "V", "O"},
    {"blinds-h", "Blinds", kNoAngle, "H", kNone},
    {"blinds-v", "Blinds", kNoAngle, "V", kNone},
    {"box", "Box", kNoAngle, kNone, "O"},
    {"zoom-in", "Fly", kNoAngle, kNone, kNone},
    {"zoom-out", "Fly", kNoAngle, kNone, kNone},
    {"flip", "Fade", kNoAngle, kNone, kNone},
}};

// The right-hand names must be ones that kTransitions lists, since the lookup there is by exact
// match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kOlderNames = {{
    {"slide-left", "push-left"},
    {"slide-right", "push-right"},
    {"zoom", "zoom-in"},
    {"split-in", "split-h"},
    {"blinds", "blinds-h"},
}};

bool finite(double v) { return std::isfinite(v); }

// Zero, negative and non-finite defaults count as no default, so callers need only test whether
// there is a value.
std::optional<double> deck_default_of(const Manifest& m) {
  if (m.show && m.show->advance_seconds && finite(*m.show->advance_seconds) && *m.show->advance_seconds > 0)
    return *m.show->advance_seconds;
  return std::nullopt;
}

// A cue names a moment on the show clock, so zero is allowed; a dwell is a length of time and must
// be above zero.
bool is_cue(const SlideAdvance& a) { return finite(a.seconds) && a.seconds >= 0 && a.mode == "at"; }
bool is_dwell(const SlideAdvance& a) { return finite(a.seconds) && a.seconds > 0 && a.mode != "at"; }

}  // namespace

// Gives one start per slide, hidden ones included, so that the result can be indexed by deck
// position. For a dwell of 5, a hidden slide, a cue at 12 and a duration of 3, the starts are 0,
// 5, 5 and 12. The order of the branches matters: a slide's advance wins over its duration, and
// that over the deck default.
std::vector<double> show_clock_starts(const Manifest& manifest) {
  const std::optional<double> deck_default = deck_default_of(manifest);
  std::vector<double> starts;
  double clock = 0;
  for (const SlideEntry& slide : manifest.slides) {
    starts.push_back(clock);
    if (slide.hidden) continue;
    if (slide.advance && is_cue(*slide.advance)) {
      // The clock never runs backwards: a cue at 4 reached when the clock stands at 10 leaves it
      // at 10.
      clock = std::max(clock, slide.advance->seconds);
    } else if (slide.advance && is_dwell(*slide.advance)) {
      clock += slide.advance->seconds;
    } else if (slide.duration_seconds && finite(*slide.duration_seconds) && *slide.duration_seconds > 0) {
      clock += *slide.duration_seconds;
    } else if (deck_default) {
      clock += *deck_default;
    }
  }
  return starts;
}

// Turns a cue into the time left from `start`: a cue at 12 on a slide that starts at 5 gives 7. A
// cue already reached gives nothing at all, and does not fall through to the slide's duration or
// the deck default.
std::optional<double> slide_advance_seconds(const SlideEntry& slide, double start,
                                            std::optional<double> deck_default) {
  if (slide.advance && is_cue(*slide.advance)) {
    const double left = slide.advance->seconds - start;
    if (left > 0) return left;
    return std::nullopt;
  }
  // Cues have returned above, so the mode needs no second test here.
  if (slide.advance && finite(slide.advance->seconds) && slide.advance->seconds > 0) return slide.advance->seconds;
  if (slide.duration_seconds && finite(*slide.duration_seconds) && *slide.duration_seconds > 0)
    return *slide.duration_seconds;
  return deck_default;
}

std::optional<PdfTransition> pdf_transition_for(const std::optional<std::string>& name) {
  std::string key(detail::trim_unicode_space(name ? *name : std::string()));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The loop goes on after a replacement, so a new name that also stood further down on the left
  // would be replaced again; as the table stands, none does.
  for (const auto& [older, now] : kOlderNames) {
    if (key == older) key = now;
  }
  for (const TransitionRow& row : kTransitions) {
    if (row.name != key) continue;
    PdfTransition t{std::string(row.style), row.angle, std::nullopt, std::nullopt};
    if (row.dimension) t.dimension = std::string(*row.dimension);
    if (row.motion) t.motion = std::string(*row.motion);
    return t;
  }
  return std::nullopt;
}

// The slide's own time wins; `auto_advance` fills in when there is none, which includes a cue that
// has already passed.
PdfPagePlan pdf_page_plan(const SlideEntry& slide, std::optional<double> dwell, std::optional<float> auto_advance) {
  PdfPagePlan plan;
  plan.transition = pdf_transition_for(slide.transition);
  plan.duration = dwell ? std::optional<float>(static_cast<float>(*dwell)) : auto_advance;
  return plan;
}

Result<Bytes> add_pdf_presentation_features(Bytes data, std::optional<float> auto_advance,
                                            std::optional<std::vector<uint64_t>> slides, AppStateLock& state) {
  // The guard is held to the end of the function because `s` and `m` refer into the locked state.
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  if (!s.manifest) return fail(kNoPresentationLoaded);
  const Manifest& m = *s.manifest;
  const std::vector<double> starts = show_clock_starts(m);
  const std::optional<double> deck_default = deck_default_of(m);
  std::vector<PdfPagePlan> by_slide;
  // Hidden slides get a plan too, which keeps the index into `by_slide` equal to the deck
  // position.
  for (size_t i = 0; i < m.slides.size(); ++i) {
    by_slide.push_back(pdf_page_plan(m.slides[i], slide_advance_seconds(m.slides[i], starts[i], deck_default),
                                     auto_advance));
  }
  PdfPresentationPlan plan;
  if (slides) {
    // A page whose deck position is not in the deck is left as it is.
    for (uint64_t at : *slides) plan.pages.push_back(at < by_slide.size() ? by_slide[at] : PdfPagePlan{});
  } else {
    // Without a list of slides, the first page takes the first slide's plan and so on, hidden
    // slides counted.
    plan.pages = std::move(by_slide);
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return apply_pdf_presentation(bytes, plan);
}

}  // namespace ovra
