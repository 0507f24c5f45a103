/*
 * Reports how a deck runs as a show and edits its cues, advance timings, rehearsed durations and
 * loop setting. The setters hold the state lock throughout, check the deck and whatever index and
 * values they refuse, and only then open a DeckChange, edit the manifest through it and commit. A
 * refused call thus leaves the manifest untouched. The reader builds its reply from the same
 * manifest and also answers when there is none.
 */
#include "ovra/show_setup.h"

#include <cmath>
#include <utility>

#include "ovra/deck_change.h"
#include "ovra/deck_records.h"
#include "ovra/json/value.h"

namespace ovra {

// Durations and advances have one entry per slide, null where nothing is set, so their positions
// match the slide indexes; hidden lists only the indexes of hidden slides. With three slides, the
// first timed at 12 seconds and the second hidden, hidden is [1] and durations is [12, null,
// null].
std::string show_setup_reply(const Manifest* manifest) {
  using json::OrderedValue;
  OrderedValue o = OrderedValue::object();
  const ShowSetup* show = manifest && manifest->show ? &*manifest->show : nullptr;
  o["loop_show"] = show ? show->loop_show : false;
  o["advance"] = show && show->advance ? *show->advance : std::string("manual");
  OrderedValue hidden = OrderedValue::array();
  OrderedValue durations = OrderedValue::array();
  OrderedValue advances = OrderedValue::array();
  if (manifest) {
    for (size_t i = 0; i < manifest->slides.size(); ++i) {
      const SlideEntry& slide = manifest->slides[i];
      if (slide.hidden) hidden.push_back(static_cast<uint64_t>(i));
      durations.push_back(slide.duration_seconds ? OrderedValue(*slide.duration_seconds) : OrderedValue());
      advances.push_back(slide.advance ? slide_advance_to_reply(*slide.advance) : OrderedValue());
    }
  }
  o["hidden"] = std::move(hidden);
  o["durations"] = std::move(durations);
  o["advances"] = std::move(advances);
  o["default_seconds"] = show && show->advance_seconds ? OrderedValue(*show->advance_seconds) : OrderedValue();
  return json::to_compact(o);
}

Result<JsonText> get_show_setup(AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  const AppState& s = **guard;
  return JsonText{show_setup_reply(s.manifest ? &*s.manifest : nullptr)};
}

}  // namespace ovra

namespace ovra {

namespace {

bool finite(double v) { return std::isfinite(v); }

std::string index_text(uint64_t index) { return std::to_string(index); }

// The open deck for the cue commands, which speak of a deck that is open.
Status check_open(const AppState& s) {
  if (!s.manifest || s.store.none()) return fail(kNoPresentationOpen);
  return {};
}

// Reads through the manifest without testing it, so the callers make sure a deck is loaded first.
Status check_slide(const AppState& s, uint64_t index) {
  if (index >= s.manifest->slides.size()) return fail("Slide index " + index_text(index) + " out of range");
  return {};
}

}  // namespace

Status set_slide_cue(uint64_t index, std::optional<double> seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok;
  // NaN compares false with everything, so "below zero" alone would let it through; the finite
  // test catches it and infinity. No value at all is accepted and clears the cue.
  if (seconds && (!finite(*seconds) || *seconds < 0)) return fail("A cue is a position in the track, in seconds");
  if (index >= s.manifest->slides.size()) return fail("No slide at " + index_text(index));
  DeckChange change(s);
  // The end stays, even past a moved cue: the two are set apart.
  change.manifest().slides[index].cue_seconds = seconds;
  return change.commit();
}

Status set_slide_cue_end(uint64_t index, std::optional<double> seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (Status ok = check_open(s); !ok) return ok;
  if (index >= s.manifest->slides.size()) return fail("No slide at " + index_text(index));
  if (seconds) {
    if (!finite(*seconds) || *seconds < 0) return fail("An end is a position in the track, in seconds");
    const std::optional<double>& cue = s.manifest->slides[index].cue_seconds;
    if (!cue) return fail("Give the slide a cue before saying where it ends");
    // Strictly greater: with a cue at 10, an end of 10 is refused and 10.5 is taken. This holds
    // only at the moment the end is set, since moving the cue later does not test it again.
    if (!(*seconds > *cue)) return fail("A section has to end after it starts");
  }
  DeckChange change(s);
  change.manifest().slides[index].cue_end_seconds = seconds;
  return change.commit();
}

Status set_slide_advance(uint64_t index, const std::optional<std::string>& mode,
                         std::optional<double> seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (auto deck = loaded_deck(s); !deck) return deck.failure();
  if (Status ok = check_slide(s, index); !ok) return ok;
  std::optional<SlideAdvance> advance;
  // No mode, an empty one and "manual" all leave the advance empty, which clears what the slide
  // had; the seconds are then not looked at.
  if (mode && !mode->empty() && *mode != "manual") {
    if (*mode != "at" && *mode != "after") return fail("Unknown advance mode: " + *mode);
    // Missing seconds count as 0, which "at" accepts as the start of the show and "after" refuses
    // below.
    const double value = seconds.value_or(0);
    if (!finite(value) || value < 0) return fail("A timing must be zero or more seconds");
    // A cue at the very start of the show is a real position; a dwell of
    // no length is not a dwell.
    if (*mode == "after" && value <= 0) return fail("A slide has to be held for longer than that");
    advance = SlideAdvance{*mode, value, {}};
  }
  DeckChange change(s);
  change.manifest().slides[index].advance = std::move(advance);
  return change.commit();
}

Status set_slide_duration(uint64_t index, double seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (auto deck = loaded_deck(s); !deck) return deck.failure();
  if (Status ok = check_slide(s, index); !ok) return ok;
  DeckChange change(s);
  // Zero and below clear it: the editor clears every rehearsed time that way.
  change.manifest().slides[index].duration_seconds =
      finite(seconds) && seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
  return change.commit();
}

Status set_show_setup(bool loop_show, const std::string& advance,
                      std::optional<double> advance_seconds, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  AppState& s = **guard;
  if (auto deck = loaded_deck(s); !deck) return deck.failure();
  std::optional<double> stored;
  // A default time that is zero, negative or not finite is dropped without an error, and the rest
  // of the setup is still stored.
  if (advance_seconds && finite(*advance_seconds) && *advance_seconds > 0) stored = advance_seconds;
  DeckChange change(s);
  // A setup that says nothing beyond the defaults is kept as no record at all. The reply gives the
  // same answer for a missing record: no loop, "manual" and null seconds.
  if (advance == "manual" && !loop_show && !stored) {
    change.manifest().show.reset();
  } else {
    change.manifest().show = ShowSetup{loop_show, advance, stored, {}};
  }
  return change.commit();
}

}  // namespace ovra
