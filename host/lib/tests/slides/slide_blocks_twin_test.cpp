// The host's side of the one table the page's generators are checked
// against too (tests/shared/slide_blocks_cases.json): every row through
// `theme_css`, `inject_fields` and `apply_slide_css`, compared with the
// table's text. With OVRA_WRITE_SLIDE_BLOCK_CASES=1 the host's texts are
// written into the table instead, for new rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "ovra/deck_records.h"
#include "ovra/files.h"
#include "ovra/json/decode.h"
#include "ovra/json/value.h"
#include "ovra/slide_blocks.h"
#include "ovra/slide_fields.h"

using namespace ovra;

namespace {

// Built from the source directory given at compile time, so the test finds the table from whatever
// directory it is run in.
const std::string kCases = std::string(OVRA_SOURCE_DIR) + "/tests/shared/slide_blocks_cases.json";

// A null stands for an empty record. A record that fails to decode is reported and replaced by an
// empty one, so the rows after it are still checked.
template <class T>
T record_of(const json::Value& v, const std::string& row) {
  if (v.is_null()) return T{};
  auto r = json::from_value<T>(v);
  EXPECT_TRUE(r.ok()) << row << ": " << (r.ok() ? "" : r.error());
  return r.ok() ? *r : T{};
}

// Keeps null apart from an empty string: null leaves a stored block alone, while an empty string
// removes it.
std::optional<std::string> text_or_none(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

// Compares, or fills the table when writing; answers whether it matched.
void check(json::Value& row, const char* key, const std::string& host, bool writing) {
  if (writing) {
    // The row is a reference into the table, so this changes the copy that is written out at the
    // end.
    row[key] = host;
    return;
  }
  EXPECT_EQ(host, row[key].get<std::string>()) << row["name"].get<std::string>() << " (" << key << ")";
}

}  // namespace

TEST(SlideBlocksTwin, EveryRowGivesTheTableText) {
  auto text = read_whole_file(kCases);
  ASSERT_TRUE(text.ok()) << text.error();
  auto parsed = json::parse(*text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  json::Value cases = *parsed;
  const char* env = std::getenv("OVRA_WRITE_SLIDE_BLOCK_CASES");
  const bool writing = env && std::string(env) == "1";
  // The time comes from the table, not the clock, so a date in the fields gives the same text on
  // every run.
  const auto now = std::chrono::system_clock::time_point{
      std::chrono::milliseconds{cases["now_ms"].get<int64_t>()}};

  // Guards against a truncated table, which would otherwise pass with few rows or none checked.
  ASSERT_GE(cases["themes"].size(), 10u);
  for (json::Value& row : cases["themes"]) {
    const std::string name = row["name"].get<std::string>();
    check(row, "css", theme_css(record_of<Theme>(row["theme"], name)), writing);
  }

  ASSERT_GE(cases["fields"].size(), 10u);
  for (json::Value& row : cases["fields"]) {
    const std::string name = row["name"].get<std::string>();
    std::optional<DeckFields> fields;
    if (!row["fields"].is_null()) fields = record_of<DeckFields>(row["fields"], name);
    const DeckFields* f = fields ? &*fields : nullptr;
    const auto index = row["index"].get<uint64_t>();
    const auto total = row["total"].get<uint64_t>();
    const std::string alone = inject_fields("", f, index, total, now);
    // With no slide text the result is the block after one line break, which is cut off here; an
    // empty result has nothing to cut, and substr(1) on it would throw.
    check(row, "block", alone.empty() ? alone : alone.substr(1), writing);
    check(row, "out", inject_fields(row["html"].get<std::string>(), f, index, total, now), writing);
  }

  ASSERT_GE(cases["slides"].size(), 10u);
  for (json::Value& row : cases["slides"]) {
    const std::string name = row["name"].get<std::string>();
    std::optional<Theme> theme;
    if (!row["theme"].is_null()) theme = record_of<Theme>(row["theme"], name);
    const std::string global = row["global_css"].get<std::string>();
    // The styles hold a pointer into the optional above, so that theme has to live as long as they
    // are used.
    SlideStyles styles{global, theme ? &*theme : nullptr, text_or_none(row["size"]),
                       text_or_none(row["effects"])};
    const std::string out = apply_slide_css(row["html"].get<std::string>(), styles);
    EXPECT_EQ(apply_slide_css(out, styles), out) << name << ": twice is once";
    check(row, "out", out, writing);
  }

  if (writing) {
    // Written once, after all rows. A failed ASSERT above returns first, so a table that could not
    // be read whole is not overwritten.
    auto written = write_whole_file(kCases, json::to_pretty(cases) + "\n");
    ASSERT_TRUE(written.ok()) << written.error();
  }
}
