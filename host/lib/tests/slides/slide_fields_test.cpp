/*
 * Checks the block of header, footer, date and slide number that inject_fields writes into a
 * slide's HTML, and the helpers that pick the fields for a slide and word the date. The expected
 * HTML is put together from the constants and row builders at the top, so a change in markup is
 * made there once. block_of cuts a result down to the bare block, which one test compares by
 * content and another reuses to check placement and removal. The clock is passed in as kNow, so
 * results don't depend on the day of the run.
 */
#include "ovra/slide_fields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace ovra;
using namespace std::chrono;

namespace {

// 14 December 2026, 23:30 UTC: late enough that a local clock east of UTC is
// already on the 15th.
const system_clock::time_point kNow = sys_days{year{2026} / December / 14} + hours{23} + minutes{30};

// Both rows append their own declarations to this, so it has to end with a semicolon.
const std::string kRow =
    "position:absolute;left:5vmin;right:5vmin;display:flex;gap:2vmin;align-items:baseline;"
    "font-size:1.7vmin;line-height:1.4;color:var(--od-muted);";
const std::string kOpen =
    "<!-- === OVRADECK FIELDS === -->\n"
    "<div data-od-generated=\"fields\" aria-hidden=\"false\" style=\"position:absolute;inset:0;pointer-events:none;\">\n";
// The first 7 characters are the closing div and its newline. The case with a script splits the
// string there, because the script goes after the div but before the end marker.
const std::string kClose = "</div>\n<!-- === END FIELDS === -->\n";

// The three spans are written even when empty, so space-between keeps the date in the middle and
// the number at the right.
std::string footer_row(const std::string& text, const std::string& date, const std::string& number) {
  return "  <div data-od-field=\"footer\" style=\"" + kRow + "bottom:3vmin;justify-content:space-between;\">\n" +
         "    <span data-od-field=\"footer-text\">" + text + "</span>\n" + "    <span data-od-field=\"date\">" +
         date + "</span>\n" + "    <span data-od-field=\"slide-number\">" + number + "</span>\n" + "  </div>\n";
}

std::string header_row(const std::string& text) {
  return "  <div data-od-field=\"header\" style=\"" + kRow + "top:3vmin;justify-content:center;\">" + text +
         "</div>\n";
}

// The block `inject_fields` writes into a slide without "</body>".
std::string block_of(const DeckFields& f, uint64_t index, uint64_t count) {
  // An empty slide comes back as a newline followed by the block, so one character is dropped.
  // When nothing is drawn the result is empty, and substr(1) would throw on it.
  std::string out = inject_fields("", &f, index, count, kNow);
  return out.empty() ? out : out.substr(1);
}

DeckFields numbers_only() {
  DeckFields f;
  f.show_slide_number = true;
  return f;
}

}  // namespace

TEST(SlideFields, BlockLinesFollowTheRecord) {
  struct Case {
    const char* what;
    DeckFields fields;
    uint64_t index, count;
    std::string block;
  };
  DeckFields header;
  header.header = "  <a & \"b\"> it's ";
  DeckFields number_only = numbers_only();
  number_only.number_only = true;
  DeckFields skip = numbers_only();
  skip.skip_first_slide = true;
  DeckFields blank;
  // A no-break space and an ideographic space count as blank too, so trimming must go beyond
  // ASCII.
  blank.header = " \t\u00a0";
  blank.footer = "\u3000";
  DeckFields fixed;
  fixed.show_date = true;
  fixed.fixed_date = "  1 May  ";
  fixed.date_mode = "fixed";
  DeckFields today;
  today.show_date = true;
  today.fixed_date = "   ";
  today.date_mode = "today";
  DeckFields not_today = today;
  not_today.date_mode = "Today ";
  DeckFields script_without_date;
  script_without_date.footer = "F";
  script_without_date.date_mode = "today";
  const std::string script =
      "<script data-od-generated=\"fields\">document.querySelectorAll('[data-od-field=\"date\"]').forEach("
      "function(n){n.textContent=new Date().toLocaleDateString(undefined,{year:'numeric',month:'long',"
      "day:'numeric'});});</script>\n";

  // Indexes start at 0 and printed numbers at 1, so index 2 of 10 reads "3 / 10".
  const Case cases[] = {
      {"number of ten", numbers_only(), 2, 10, kOpen + footer_row("", "", "3 / 10") + kClose},
      {"number alone", number_only, 2, 10, kOpen + footer_row("", "", "3") + kClose},
      {"first slide skipped", skip, 0, 3, ""},
      {"second slide after a skip", skip, 1, 3, kOpen + footer_row("", "", "2 / 3") + kClose},
      {"header escaped and trimmed", header, 0, 1, kOpen + header_row("&lt;a &amp; &quot;b&quot;&gt; it's") + kClose},
      {"white space only draws nothing", blank, 0, 1, ""},
      {"fixed date kept with its spaces", fixed, 0, 1, kOpen + footer_row("", "  1 May  ", "") + kClose},
      {"blank fixed date is today in UTC", today, 0, 1, kOpen + footer_row("", "14 December 2026", "") + kClose.substr(0, 7) + script + kClose.substr(7)},
      {"only the exact word today", not_today, 0, 1, kOpen + footer_row("", "14 December 2026", "") + kClose},
      {"no script without a date", script_without_date, 0, 1, kOpen + footer_row("F", "", "") + kClose},
  };
  for (const Case& c : cases) EXPECT_EQ(block_of(c.fields, c.index, c.count), c.block) << c.what;
}

TEST(SlideFields, PlacementBeforeTheLastBodyAndStrippedAgain) {
  const DeckFields f = numbers_only();
  const std::string block = block_of(f, 0, 1);
  struct Case {
    const char* what;
    std::string slide, expected;
  };
  const Case cases[] = {
      {"before the last of two", "<body>a</body>b</body>", "<body>a</body>b\n" + block + "</body>"},
      {"at the end without one", "<p>x</p>", "<p>x</p>\n" + block},
  };
  for (const Case& c : cases) {
    const std::string once = inject_fields(c.slide, &f, 0, 1, kNow);
    EXPECT_EQ(once, c.expected) << c.what;
    // Injecting again must first take out the old block together with the newline put before it,
    // or each save would make the slide longer.
    EXPECT_EQ(inject_fields(once, &f, 0, 1, kNow), once) << c.what << ": twice is once";
    EXPECT_EQ(inject_fields(once, nullptr, 0, 1, kNow), c.slide) << c.what << ": removed to the byte";
  }
  // A start marker without its end marker doesn't delimit a block, so the slide stays as it is.
  const std::string unmatched = "<body><!-- === OVRADECK FIELDS === -->x</body>";
  EXPECT_EQ(inject_fields(unmatched, nullptr, 0, 1, kNow), unmatched);
}

TEST(SlideFields, FieldsForTheSlide) {
  Manifest m;
  m.slides.resize(2);
  m.slides[1].hide_fields = true;
  EXPECT_EQ(fields_for(m, 0), nullptr) << "fields off";
  m.fields = numbers_only();
  // Addresses are compared, so the result must point into the manifest and not at a copy.
  EXPECT_EQ(fields_for(m, 0), &*m.fields);
  EXPECT_EQ(fields_for(m, 1), nullptr) << "the slide hides them";
  EXPECT_EQ(fields_for(m, 5), &*m.fields) << "past the last slide";
}

TEST(SlideFields, DateText) {
  // Days have no leading zero, and a time just before midnight still belongs to its UTC day.
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {kNow, "14 December 2026"},
      {sys_days{year{2027} / January / 1}, "1 January 2027"},
      {sys_days{year{2024} / February / 29} + hours{23} + minutes{59}, "29 February 2024"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(fields_date_text(t), text);
}
