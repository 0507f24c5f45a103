// The list marker rules of imported bullets. A list item whose PowerPoint
// marker has its own colour or size gets the class `pptx-bu-{n}`, and one
// rule per item, aimed at that item's `::marker` inside its shape (the
// shape's `data-pptx` id), goes into a `<style data-pptx-style>` element.
// Every save of a slide prunes those elements: rules whose shape or item is
// gone from the page are dropped, anything that is not such a rule is
// dropped, the rest is written again in its one standard form, and an
// element left empty goes. Pure text functions; they never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct MarkerRule {
  std::string shape_id;
  std::optional<std::string> colour;
  std::optional<uint32_t> size_percent;
  uint64_t item = 0;
};

// Exactly "#" and six ASCII hexadecimal digits, either case.
bool is_hex_colour(std::string_view text);

// `[data-pptx="{id}"] li.pptx-bu-{n}::marker { {declarations} }`, or none
// when the id is empty, over 200 bytes or holds a character other than
// ASCII letters, digits, "-", ".", "/" and "_", when the item is 0, or when
// neither a hex colour nor a size from 1 to 1000 is given.
std::optional<std::string> bullet_marker_rule(const MarkerRule& rule);

// The fields of a rule text in exactly the form `bullet_marker_rule`
// writes (white space around it ignored), or none.
std::optional<MarkerRule> parse_bullet_marker_rule(std::string_view text);

// The rules of one element's inside that still have their shape and item in
// the page, rewritten, one after another.
std::string kept_marker_rules(std::string_view inside, std::string_view page);

// The page with each marker style element rebuilt from its kept rules.
std::string prune_pptx_style(std::string_view page);

}  // namespace ovra
