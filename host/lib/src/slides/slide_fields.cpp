/*
 * Builds the header, footer, date and slide number of a deck as one marked block of HTML and puts
 * it into a slide's text. fields_for picks the settings that apply to a slide, and inject_fields
 * takes that result, null included. Injection first strips the block between the markers and then
 * adds a fresh one, so repeating it replaces the fields instead of stacking them. No state is kept
 * between calls.
 */
#include "ovra/slide_fields.h"

#include <array>
#include <charconv>

#include "ovra/slide_blocks.h"
#include "ovra/unicode_space.h"

namespace ovra {

namespace {

// Shared by the header and the footer row, followed by the row's placement.
constexpr std::string_view kRowStyle =
    "position:absolute;left:5vmin;right:5vmin;display:flex;gap:2vmin;align-items:baseline;"
    "font-size:1.7vmin;line-height:1.4;color:var(--od-muted);";

// Shows the viewer's own date, in the viewer's locale, whenever the slide is
// opened; the block's date text stands until then.
constexpr std::string_view kDateScript =
    "document.querySelectorAll('[data-od-field=\"date\"]').forEach(function(n){n.textContent="
    "new Date().toLocaleDateString(undefined,{year:'numeric',month:'long',day:'numeric'});});";

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string number_text(uint64_t n) {
  // The largest uint64_t has 20 digits, so the conversion cannot run out of room and its error
  // code can be ignored.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  (void)ec;
  return std::string(buf, end);
}

// Absent and blank text both come out empty, so callers need a single empty() test.
std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(detail::trim_unicode_space(*text)) : std::string();
}

// An empty result means the slide gets no block at all, and inject_fields then leaves the stripped
// text alone. The index counts from zero.
std::string fields_block(const DeckFields& f, uint64_t index, uint64_t count,
                         std::chrono::system_clock::time_point now) {
  if (f.skip_first_slide && index == 0) return {};
  const std::string header = trimmed(f.header);
  const std::string footer = trimmed(f.footer);
  const bool footer_row = !footer.empty() || f.show_date || f.show_slide_number;
  if (header.empty() && !footer_row) return {};

  std::string b;
  b.append(blocks::kFieldsStart).append("\n");
  b.append("<div data-od-generated=\"fields\" aria-hidden=\"false\" "
           "style=\"position:absolute;inset:0;pointer-events:none;\">\n");
  if (!header.empty()) {
    b.append("  <div data-od-field=\"header\" style=\"").append(kRowStyle);
    b.append("top:3vmin;justify-content:center;\">").append(escape_html(header)).append("</div>\n");
  }
  if (footer_row) {
    std::string date;
    if (f.show_date) {
      // A fixed date of nothing but spaces counts as none, and the date is then taken from now.
      const bool fixed = f.fixed_date && !detail::trim_unicode_space(*f.fixed_date).empty();
      date = escape_html(fixed ? *f.fixed_date : fields_date_text(now));
    }
    std::string number;
    if (f.show_slide_number) {
      // Index 0 in a deck of 12 reads "1 / 12", or just "1" with number_only.
      number = number_text(index + 1);
      if (!f.number_only) number.append(" / ").append(number_text(count));
    }
    b.append("  <div data-od-field=\"footer\" style=\"").append(kRowStyle);
    b.append("bottom:3vmin;justify-content:space-between;\">\n");
    // All three spans are written even when empty: space-between places them by their count, so
    // dropping one would shift the others.
    b.append("    <span data-od-field=\"footer-text\">").append(escape_html(footer)).append("</span>\n");
    b.append("    <span data-od-field=\"date\">").append(date).append("</span>\n");
    b.append("    <span data-od-field=\"slide-number\">").append(number).append("</span>\n");
    b.append("  </div>\n");
  }
  b.append("</div>\n");
  // The script follows the row because it looks up the date span as soon as it runs. It sits
  // inside the markers, so it goes when the block is stripped.
  if (f.show_date && f.date_mode && *f.date_mode == "today") {
    b.append("<script data-od-generated=\"fields\">").append(kDateScript).append("</script>\n");
  }
  b.append(blocks::kFieldsEnd).append("\n");
  return b;
}

}  // namespace

// The pointer refers into the manifest and must not outlive its fields. An index past the last
// slide is accepted and gets the deck's settings.
const DeckFields* fields_for(const Manifest& manifest, uint64_t index) {
  if (index < manifest.slides.size() && manifest.slides[index].hide_fields) return nullptr;
  return manifest.fields ? &*manifest.fields : nullptr;
}

std::string fields_date_text(std::chrono::system_clock::time_point now) {
  // The day is counted in UTC, so near midnight it can differ from the local date. Rounding down
  // also keeps times before 1970 on their proper day.
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(now)};
  std::string out = number_text(static_cast<unsigned>(day.day()));
  // Months count from 1 and the table from 0, so March, month 3, is entry 2.
  out.append(" ").append(kMonths[static_cast<unsigned>(day.month()) - 1]).append(" ");
  const int year = static_cast<int>(day.year());
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, year);
  (void)ec;
  // "%Y" pads a year below 1000 to four digits.
  if (year >= 0 && year < 1000) out.append(4 - static_cast<size_t>(end - buf), '0');
  out.append(buf, end);
  return out;
}

std::string inject_fields(std::string_view slide, const DeckFields* fields, uint64_t index, uint64_t count,
                          std::chrono::system_clock::time_point now) {
  // Stripping comes before the null check, so a slide whose fields were turned off loses its old
  // block.
  std::string text = strip_marked_block(slide, blocks::kFieldsStart, blocks::kFieldsEnd);
  if (!fields) return text;
  const std::string block = fields_block(*fields, index, count, now);
  if (block.empty()) return text;
  // After all of the slide's own content: the canvas finds an element by its
  // place among its siblings, so nothing may be written ahead of them.
  const size_t at = text.rfind("</body>");
  // A slide without a closing body tag gets the block at its very end.
  if (at == std::string::npos) return text.append("\n").append(block);
  text.insert(at, "\n" + block);
  return text;
}

std::string inject_fields(std::string_view slide, const DeckFields* fields, uint64_t index, uint64_t count) {
  return inject_fields(slide, fields, index, count, std::chrono::system_clock::now());
}

}  // namespace ovra
