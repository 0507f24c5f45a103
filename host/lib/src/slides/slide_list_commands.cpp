#include "ovra/slide_list_commands.h"

#include <algorithm>

#include "ovra/actions.h"
#include "ovra/deck_change.h"
#include "ovra/deck_files.h"
#include "ovra/deck_open.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_commands.h"
#include "ovra/slide_list.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

bool blank(std::string_view text) { return detail::trim_unicode_space(text).empty(); }

// A blank name opens no section, as the page's section rules count it, so
// host and page agree on a manifest written elsewhere.
bool opens_section(const SlideEntry& e) { return e.section && !blank(*e.section); }

std::string plain(std::string_view name) { return std::string(strip_dot_slash(name)); }

bool names_file(const SlideEntry& e, std::string_view name) {
  return plain(e.file) == name || (e.facilitator && plain(*e.facilitator) == name);
}

// A name no slide names and the deck does not hold: a drawn name that is
// taken would overwrite another slide's file.
std::string free_slide_file_name(const DeckChange& change) {
  while (true) {
    std::string name = new_slide_file_name();
    bool taken = resolve_in_deck(change.store(), name).ok();
    for (const SlideEntry& e : change.manifest().slides) taken = taken || names_file(e, name);
    if (!taken) return name;
  }
}

// An id no other slide has: two slides of one id would send links, and the
// links a delete takes off, to the wrong slide.
std::string free_slide_id(const Manifest& m) {
  while (true) {
    std::string id = random_alnum(8);
    bool taken = false;
    for (const SlideEntry& e : m.slides) taken = taken || e.id == id;
    if (!taken) return id;
  }
}

void renumber(std::vector<SlideEntry>& slides) {
  for (size_t i = 0; i < slides.size(); ++i) slides[i].index = i;
}

// The section of a slide about to leave its place goes to the slide after
// it, unless that one opens its own; otherwise it is gone.
void hand_on(std::vector<SlideEntry>& slides, size_t i) {
  if (!opens_section(slides[i])) return;
  std::string name = std::move(*slides[i].section);
  slides[i].section.reset();
  if (i + 1 < slides.size() && !opens_section(slides[i + 1])) slides[i + 1].section = std::move(name);
}

// Deletes a file the removed entry named, unless it is manifest.json or a
// remaining entry still names it (a foreign manifest can name one file
// twice).
void remove_unless_used(DeckChange& change, const std::string& file, const std::string& lead) {
  const std::string name = plain(file);
  bool used = name == "manifest.json";
  for (const SlideEntry& e : change.manifest().slides) used = used || names_file(e, name);
  if (used) {
    warn(lead + file + ": the deck still uses it");
    return;
  }
  change.remove(file, lead);
}

std::string decimal(uint64_t n) {
  return std::to_string(n);
}

// The open deck with the slide at `index`, or the frame's refusal.
Status check_deck_and_index(AppState& s, uint64_t index) {
  auto deck = loaded_deck(s);
  if (!deck) return deck.failure();
  if (index >= deck->manifest.slides.size()) return fail(slide_index_out_of_range(index));
  return {};
}

}  // namespace

// ---- Adding, deleting, duplicating, reordering ---------------------------------

Result<uint64_t> add_slide(int32_t after, const std::string& html, const std::string& title, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (auto deck = loaded_deck(**guard); !deck) return deck.failure();

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  const std::string file = free_slide_file_name(change);
  const std::string global_css = read_global_css(change.store());
  std::string text =
      apply_slide_css(html, {.global_css = global_css, .theme = m.theme ? &*m.theme : nullptr, .size = deck_size_css(m)});
  if (Status s = change.write(file, std::move(text)); !s) return s.failure();

  const uint64_t at = after < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(after) + 1, m.slides.size());
  SlideEntry entry;
  entry.file = file;
  entry.title = title;
  entry.transition = "fade";
  m.slides.insert(m.slides.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  renumber(m.slides);
  if (Status s = refresh_all_fields(change); !s) return s.failure();
  if (Status s = change.commit(); !s) return s.failure();
  return at;
}

Status delete_slide(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (deck->manifest.slides.size() < 2) return fail("Cannot delete the last slide");
  if (Status s = check_deck_and_index(**guard, index); !s) return s;

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  hand_on(m.slides, index);
  SlideEntry gone = std::move(m.slides[index]);
  m.slides.erase(m.slides.begin() + static_cast<std::ptrdiff_t>(index));
  remove_unless_used(change, gone.file, "failed to delete slide file ");
  if (gone.facilitator) remove_unless_used(change, *gone.facilitator, "failed to delete facilitator slide ");

  if (gone.id) {
    for (const SlideEntry& e : m.slides) {
      auto text = change.read(e.file);
      if (!text) return text.failure();
      std::string next = actions::strip_actions_to(*text, *gone.id);
      if (next == *text) continue;
      if (Status s = change.write(e.file, std::move(next)); !s) return s;
    }
  }
  renumber(m.slides);
  if (Status s = refresh_all_fields(change); !s) return s;
  return change.commit();
}

Result<uint64_t> duplicate_slide(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_deck_and_index(**guard, index); !s) return s.failure();

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  auto text = change.read(m.slides[index].file);
  if (!text) return text.failure();
  const std::string file = free_slide_file_name(change);
  if (Status s = change.write(file, std::move(*text)); !s) return s.failure();

  SlideEntry copy = m.slides[index];
  copy.file = file;
  copy.title += " (copy)";
  copy.id.reset();
  copy.section.reset();
  copy.comments.clear();
  copy.facilitator.reset();
  copy.cue_seconds.reset();
  copy.cue_end_seconds.reset();
  m.slides.insert(m.slides.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
  renumber(m.slides);
  if (Status s = refresh_all_fields(change); !s) return s.failure();
  if (Status s = change.commit(); !s) return s.failure();
  return index + 1;
}

Status reorder_slides(const std::vector<uint64_t>& new_order, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  const uint64_t n = deck->manifest.slides.size();
  if (new_order.size() != n) return fail("New order length doesn't match slide count");
  for (uint64_t v : new_order) {
    if (v >= n) return fail("Invalid index " + decimal(v) + " in new_order");
  }
  // An order naming one slide twice would leave two entries on one file and
  // drop another slide from the deck.
  std::vector<bool> seen(n, false);
  for (uint64_t v : new_order) {
    if (seen[v]) return fail("Index " + decimal(v) + " appears twice in new_order");
    seen[v] = true;
  }

  DeckChange change(**guard);
  Manifest& m = change.manifest();
  bool identity = true;
  for (uint64_t k = 0; k < n; ++k) identity = identity && new_order[k] == k;
  // A slide that opens a section, dragged by itself, leaves its section
  // where it was; a whole section moved takes its name along.
  if (!identity) {
    for (size_t k = 0; k < n; ++k) {
      const uint64_t s = new_order[k];
      if (!opens_section(m.slides[s])) continue;
      std::vector<uint64_t> rest = values_except_at(new_order, k);
      bool increasing = true;
      for (size_t i = 1; i < rest.size(); ++i) increasing = increasing && rest[i - 1] < rest[i];
      if (!increasing) continue;
      hand_on(m.slides, s);
      break;
    }
  }
  std::vector<SlideEntry> reordered;
  reordered.reserve(n);
  for (uint64_t v : new_order) reordered.push_back(m.slides[v]);
  m.slides = std::move(reordered);
  renumber(m.slides);
  if (Status s = refresh_all_fields(change); !s) return s;
  return change.commit();
}

// ---- One slide's settings -------------------------------------------------------

Result<bool> set_slide_hidden(uint64_t index, bool hidden, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  auto deck = loaded_deck(**guard);
  if (!deck) return deck.failure();
  if (hidden) {
    bool other_showing = false;
    const auto& slides = deck->manifest.slides;
    for (size_t i = 0; i < slides.size(); ++i) other_showing = other_showing || (i != index && !slides[i].hidden);
    if (!other_showing) return fail("That is the last slide still showing");
  }
  if (Status s = check_deck_and_index(**guard, index); !s) return s.failure();
  DeckChange change(**guard);
  change.manifest().slides[index].hidden = hidden;
  if (Status s = change.commit(); !s) return s.failure();
  return hidden;
}

Result<std::optional<std::string>> set_slide_section(uint64_t index,
                                                     const std::optional<std::string>& name, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (auto deck = loaded_deck(**guard); !deck) return deck.failure();
  std::optional<std::string> stored;
  if (name) {
    std::string_view trimmed = detail::trim_unicode_space(*name);
    if (!trimmed.empty()) stored = std::string(trimmed);
  }
  if (stored) {
    size_t code_points = 0;
    for (unsigned char c : *stored) code_points += (c & 0xC0) != 0x80;
    if (code_points > 200) return fail("A section name can be at most 200 characters");
  }
  if (Status s = check_deck_and_index(**guard, index); !s) return s.failure();
  DeckChange change(**guard);
  change.manifest().slides[index].section = stored;
  if (Status s = change.commit(); !s) return s.failure();
  return stored;
}

Result<std::string> ensure_slide_id(uint64_t index, AppStateLock& state) {
  auto guard = state.lock();
  if (!guard) return guard.failure();
  if (Status s = check_deck_and_index(**guard, index); !s) return s.failure();
  if (const auto& id = (*guard)->manifest->slides[index].id) return *id;
  DeckChange change(**guard);
  std::string id = free_slide_id(change.manifest());
  change.manifest().slides[index].id = id;
  if (Status s = change.commit(); !s) return s.failure();
  return id;
}

}  // namespace ovra
