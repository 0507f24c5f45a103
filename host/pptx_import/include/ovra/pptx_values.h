// How the PowerPoint reader turns attribute texts into numbers, fractions
// and kept texts: each reader has one default and one way of failing, so an
// unreadable value never stops an import. Also the one number printer every
// piece of generated markup goes through.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra::pptx {

using ColourTable = std::map<std::string, std::string, std::less<>>;

// A 64-bit float in the usual decimal syntax (sign, digits, point, exponent,
// or inf, infinity, nan in any case), nothing around it; none otherwise.
std::optional<double> parse_number(std::string_view text);
std::optional<double> number_of(const std::optional<std::string>& text);

// Readers over one start tag: the attribute is found with xml_attr.
double attr_number(std::string_view tag, std::string_view name);                  // 0 when absent or unreadable
std::pair<double, double> attr_number_pair(std::string_view tag, std::string_view a, std::string_view b);
std::pair<uint32_t, double> column_gap(std::string_view tag, uint32_t count);     // (count, spcCol)
uint32_t attr_count(std::string_view tag, std::string_view name);                 // at least 1
std::optional<double> attr_percent(std::string_view tag, std::string_view name);  // trimmed; "50%" or 50000
std::optional<double> parse_percent(std::string_view text);
double attr_unit_fraction(std::string_view tag, std::string_view name);           // /100000, within -1..1

std::optional<std::string> keep_hex_text(const std::optional<std::string>& text);
std::optional<std::string> keep_scheme_name(const std::optional<std::string>& text);
std::optional<std::string> keep_vertical(const std::optional<std::string>& text);
inline std::string default_line_end() { return "none"; }
inline std::string default_end_size() { return "med"; }
inline std::string default_auto_number() { return "arabicPeriod"; }
std::optional<std::string> colour_table_get(const ColourTable& table, std::string_view key);

// The one character of a text that is exactly one known reference, else the
// text unchanged.
std::string decode_single_entity(std::string_view text);
// Every reference replaced; the text unchanged when one is malformed.
std::string unescape_text(std::string_view text);
std::optional<size_t> find_tag_end(std::string_view text);

// The N of the innermost open element named lvl{N}pPr (outermost first).
std::optional<uint64_t> list_level_on_stack(const std::vector<std::string_view>& open);

// A typeface trimmed, or the theme's typeface for a "+" reference; none
// when blank, over 64 characters or a reference the table lacks.
std::optional<std::string> resolve_typeface(std::string_view typeface, const ColourTable& theme_fonts);

// A number with exactly `decimals` decimals, never an exponent and never
// "-0" (a negative that rounds to zero prints as zero).
std::string fixed(double value, int decimals);

}  // namespace ovra::pptx
