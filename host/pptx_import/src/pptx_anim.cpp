/*
 * Reads a slide's timing tree and lays its main-sequence entrances out on one continuous timeline
 * in milliseconds, with a web effect name for each. The walk gathers one effect at a time, from
 * the start of its cTn element to the matching end, and then places it. Placement depends on
 * running totals left by earlier effects, so effects must be closed in document order. What cannot
 * be reproduced is tallied by kind.
 */
#include "ovra/pptx_anim.h"

#include <array>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "ovra/pptx_reader.h"
#include "ovra/pptx_values.h"
#include "ovra/unicode_space.h"
#include "walk.h"

namespace ovra::pptx {
namespace {

constexpr uint32_t kAny = 0;
constexpr uint32_t kMostMs = 3600000;
constexpr uint32_t kDefaultMs = 500;

// Each row holds the preset id, subtype, effect name and fixed duration. The lookup takes the
// first match and a row without a subtype accepts any, so such a row placed before specific ones
// with the same id would hide them.
constexpr std::array<EntranceEffect, 22> kEntrances{{
    {1, std::nullopt, "fade-in", 0},
    {10, std::nullopt, "fade-in", std::nullopt},
    {2, 1, "fly-in-down", std::nullopt},
    {2, 2, "fly-in-right", std::nullopt},
    {2, 4, "fly-in-up", std::nullopt},
    {2, 8, "fly-in-left", std::nullopt},
    {22, 1, "wipe-in-down", std::nullopt},
    {22, 2, "wipe-in-left", std::nullopt},
    {22, 4, "wipe-in-up", std::nullopt},
    {22, 8, "wipe-in-right", std::nullopt},
    {12, 1, "wipe-in-down", std::nullopt},
    {12, 2, "wipe-in-left", std::nullopt},
    {12, 4, "wipe-in-up", std::nullopt},
    {12, 8, "wipe-in-right", std::nullopt},
    {16, 42, "split-in-h", std::nullopt},
    {16, 37, "split-in-v", std::nullopt},
    {23, 16, "zoom-in", std::nullopt},
    {50, std::nullopt, "zoom-in", std::nullopt},
    {53, std::nullopt, "zoom-in", std::nullopt},
    {42, std::nullopt, "rise", std::nullopt},
    {47, std::nullopt, "sink", std::nullopt},
    {17, std::nullopt, "stretch", std::nullopt},
}};

// Absent, malformed or too large reads as 0.
uint32_t preset_number(const std::optional<std::string>& text) {
  if (!text) return kAny;
  std::string_view s = *text;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] < '0' || s[0] > '9') return kAny;
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return kAny;
  return v;
}

const EntranceEffect* entrance_row(uint32_t id, uint32_t subtype) {
  for (const EntranceEffect& row : kEntrances) {
    if (row.preset_id == id && (!row.subtype || *row.subtype == subtype)) return &row;
  }
  return nullptr;
}

// A sum too large stays at the maximum instead of wrapping round to an early time.
uint32_t add_saturating(uint32_t a, uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

struct Effect {
  std::string cls, node_type;
  uint32_t preset_id = 0, subtype = 0;
  size_t depth = 0;
  bool main = false;
  bool by_paragraph = false;
  std::optional<std::string> target;
  uint32_t delay = 0, longest = 0;
};

// An entrance that could not be played has no counter of its own and falls under other.
void count_lost(AnimationsLost& lost, const std::string& cls) {
  if (cls == "exit") ++lost.exits;
  else if (cls == "emph") ++lost.emphasis;
  else if (cls == "path") ++lost.paths;
  else ++lost.other;
}

}  // namespace

std::span<const EntranceEffect> entrance_effects() { return kEntrances; }

// The flag tells a valid zero from an unusable value. Fractions are cut off, so 750.9 gives 750,
// and values from one hour up are capped before the cast.
std::pair<bool, uint32_t> parse_timing_ms(std::string_view value) {
  auto number = parse_number(detail::trim_unicode_space(value));
  if (!number || std::isnan(*number) || *number < 0) return {false, 0};
  if (*number >= kMostMs) return {true, kMostMs};
  return {true, static_cast<uint32_t>(*number)};
}

ImportedAnimations read_pptx_timing(std::string_view slide) {
  ImportedAnimations out;
  const size_t at = slide.find("<p:timing");
  if (at == std::string_view::npos) return out;

  std::unordered_set<std::string> played;
  std::optional<Effect> open;
  bool in_main = false;
  size_t main_depth = 0;
  size_t effects = 0;
  uint32_t end_all = 0, group_end = 0, previous_base = 0;

  auto close = [&](const Effect& e) {
    if (!e.main) {
      count_lost(out.lost, e.cls);
      return;
    }
    // A click effect waits for everything before it, a with effect shares the previous one's base,
    // and an after effect follows the group's end. A click lasting 500 runs 0 to 500, a with
    // effect delayed 200 and lasting 1000 ends at 1200, and an after effect then starts at 1200.
    uint32_t base = end_all, floor = end_all;
    if (e.node_type == "withEffect") base = previous_base, floor = group_end;
    else if (e.node_type == "afterEffect") base = floor = group_end;
    const uint32_t start = add_saturating(base, e.delay);
    uint32_t duration = e.longest ? e.longest : kDefaultMs;
    const EntranceEffect* row = e.cls == "entr" ? entrance_row(e.preset_id, e.subtype) : nullptr;
    if (row && row->fixed_ms) duration = *row->fixed_ms;
    const uint32_t end = add_saturating(start, duration);
    // A short with effect must not pull the group's end back before effects already running in it.
    group_end = floor > end ? floor : end;
    previous_base = base;
    if (end > end_all) end_all = end;
    // Only the first playable entrance of a target is kept; a repeat is counted as lost. The
    // totals above have already moved on, so lost effects still take up their time.
    if (row && e.target && played.insert(*e.target).second) {
      out.played.push_back({*e.target, std::string(row->effect), start, duration});
      // The effect is played but also counted here, because it no longer waits for its click or
      // goes paragraph by paragraph.
      if (e.node_type == "clickEffect" || e.by_paragraph) ++out.lost.restarted;
      return;
    }
    count_lost(out.lost, e.cls);
  };

  Walker w(slide.substr(at));
  while (w.next()) {
    const size_t depth = w.stack().size();
    if (w.start()) {
      const std::string_view tag = w.tag();
      if (w.local() == "cTn") {
        if (xml_attr(tag, "nodeType") == std::optional<std::string>("mainSeq")) {
          in_main = true;
          main_depth = depth;
        } else if (open) {
          if (auto dur = xml_attr(tag, "dur")) {
            auto [valid, ms] = parse_timing_ms(*dur);
            if (valid && ms > open->longest) open->longest = ms;
          }
        } else if (auto cls = xml_attr(tag, "presetClass")) {
          // Reaching the limit ends the walk; effects placed so far are still returned.
          if (++effects > kMostTimedEffects) break;
          Effect e;
          e.cls = *cls;
          e.preset_id = preset_number(xml_attr(tag, "presetID"));
          e.subtype = preset_number(xml_attr(tag, "presetSubtype"));
          e.node_type = xml_attr(tag, "nodeType").value_or("");
          e.depth = depth;
          e.main = in_main;
          open = std::move(e);
        }
      } else if (open && w.local() == "spTgt") {
        // The first target named inside the effect is the one used.
        if (!open->target) open->target = xml_attr(tag, "spid");
      } else if (open && w.local() == "txEl") {
        open->by_paragraph = true;
      } else if (open && w.local() == "cond" && depth == open->depth + 2) {
        // Two levels below the effect's own node means a condition list directly inside it. Deeper
        // conditions belong to nested nodes and must not change the effect's delay.
        if (auto delay = xml_attr(tag, "delay")) {
          auto [valid, ms] = parse_timing_ms(*delay);
          if (valid) open->delay = ms;
        }
      }
    } else if (w.end() && w.local() == "cTn") {
      // Nested time nodes end with the same tag name, so depth is what identifies the effect's own
      // end.
      if (open && depth == open->depth) {
        Effect e = std::move(*open);
        open.reset();
        close(e);
      } else if (in_main && depth == main_depth) {
        in_main = false;
      }
    }
  }
  return out;
}

}  // namespace ovra::pptx
