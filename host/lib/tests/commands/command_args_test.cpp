/*
 * Pins down both directions of the command boundary: how JSON arguments become typed values, with
 * the exact wording of each rejection, and how typed results become replies. Decoders of different
 * types are wrapped into one function shape, so a single table can hold them and compare plain
 * strings. Decoded values are mostly shown through the reply writer, which means a change in that
 * writer can also fail the argument table. Replies go through a fake channel that records what was
 * sent.
 */
#include "ovra/command_args.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "command_fakes.h"
#include "ovra/convert_job.h"
#include "ovra/deck_records.h"
#include "ovra/reply_records.h"

namespace {

using namespace ovra;
using ovra::testing::Answer;
using ovra::testing::make_bytes_call;
using ovra::testing::make_call;

// A decoded value as text, or the rejection behind "!".
template <class T>
std::string shown(const Result<T>& r, const std::function<std::string(const T&)>& show) {
  // `show` runs only on success. The "!" keeps a rejection apart from a decoded value, since JSON
  // text cannot begin with it.
  if (!r.ok()) return "!" + r.error();
  return show(r.value());
}

template <class T>
std::string text_of(const T& v) {
  // Uses the writer that real replies use, so a number argument of 2 is shown as 2.0.
  return reply_value(v).text();
}
template <class T>
std::string text_of(const std::optional<T>& v) {
  // Being the more specialised template, this one is chosen for optionals; an empty one shows as
  // null, the same text as a decoded JSON null.
  return v ? text_of(*v) : "null";
}

// Deduces T from the decoder's signature and hides it behind a common function type, with the key
// fixed to "k". `shown<T>` names the type outright because it cannot be deduced from a lambda
// passed as a std::function.
template <class T>
std::function<std::string(const CommandCall&)> as_reply(Result<T> (*decoder)(const CommandCall&, std::string_view)) {
  return [decoder](const CommandCall& c) {
    return shown<T>(decoder(c, "k"), [](const T& v) { return text_of(v); });
  };
}

// Outcome has its own writer, so it bypasses reply_value.
std::string outcome_shown(const CommandCall& c) {
  return shown<Outcome>(arg_record<Outcome>(c, "k"), [](const Outcome& o) { return outcome_text(o); });
}

// `args` is the raw JSON of the whole call, not just the value under "k". `expected` is the
// decoded text, or kPrefix followed by the reason.
struct DecodeCase {
  const char* args;
  std::function<std::string(const CommandCall&)> decode;
  std::string expected;
};

// The leading "!" is the one `shown` adds; the rest is the wrapping that the decoder puts around
// its reason.
const std::string kPrefix = "!invalid args `k` for command `probe`: ";

// Keys are matched exactly, so "K" does not supply "k", and an argument array has no keys at all.
// An optional decoder accepts null, and even null for the whole arguments, but still rejects a
// wrong type. arg_any takes an explicit null yet rejects a missing key, and its objects come back
// with their keys sorted: {"b":1,"a":[true]} is shown with "a" first.
TEST(CommandArgs, KindsByTheirKeys) {
  // The number rows sit on the edges of each range. 18446744073709551615 is the largest 64-bit
  // index; one more no longer fits an integer, is parsed as floating point and so fails on type,
  // not value. 1e0 fails the same way although it is whole. 2147483648 is one past i32 and
  // 4294967296 one past u32; both are still integers, so they fail on value. An Outcome may also
  // come as an array read by position: [false,3,[["lost","x"]]] fills ok, pages and notes, and the
  // remaining fields take their defaults.
  const DecodeCase cases[] = {
      {R"({"k":"a\"b"})", as_reply(arg_text), R"("a\"b")"},
      {R"({"k":5})", as_reply(arg_text), kPrefix + "invalid type: integer `5`, expected a string"},
      {R"({"K":"a"})", as_reply(arg_text), kPrefix + "command probe missing required key k"},
      {R"([1])", as_reply(arg_text), kPrefix + "command probe missing required key k"},
      {R"(null)", as_reply(arg_optional_text), "null"},
      {R"({"k":null})", as_reply(arg_optional_text), "null"},
      {R"({"k":1})", as_reply(arg_optional_text), kPrefix + "invalid type: integer `1`, expected a string"},
      {R"({"k":"true"})", as_reply(arg_flag), kPrefix + "invalid type: string \"true\", expected a boolean"},
      {R"({"k":false})", as_reply(arg_optional_flag), "false"},
      {R"({"k":2})", as_reply(arg_number), "2.0"},
      {R"({"k":null})", as_reply(arg_number), kPrefix + "invalid type: null, expected f64"},
      {R"({"k":18446744073709551615})", as_reply(arg_index), "18446744073709551615"},
      {R"({"k":18446744073709551616})", as_reply(arg_index),
       kPrefix + "invalid type: floating point `1.8446744073709552e19`, expected usize"},
      {R"({"k":1e0})", as_reply(arg_optional_index), kPrefix + "invalid type: floating point `1.0`, expected usize"},
      {R"({"k":-2147483648})", as_reply(arg_signed), "-2147483648"},
      {R"({"k":2147483648})", as_reply(arg_signed), kPrefix + "invalid value: integer `2147483648`, expected i32"},
      {R"({"k":4294967295})", as_reply(arg_small), "4294967295"},
      {R"({"k":4294967296})", as_reply(arg_small), kPrefix + "invalid value: integer `4294967296`, expected u32"},
      {R"({"k":-1})", as_reply(arg_small), kPrefix + "invalid value: integer `-1`, expected u32"},
      {R"({"k":[]})", as_reply(arg_byte_list), "[]"},
      {R"({"k":[0,255]})", as_reply(arg_byte_list), "[0,255]"},
      {R"({"k":[0,-1]})", as_reply(arg_byte_list), kPrefix + "invalid value: integer `-1`, expected u8"},
      {R"({"k":[0,1,-1]})", as_reply(arg_index_list), kPrefix + "invalid value: integer `-1`, expected usize"},
      {R"({"k":[0,"1"]})", as_reply(arg_index_list), kPrefix + "invalid type: string \"1\", expected usize"},
      {R"({"k":{"0":1}})", as_reply(arg_index_list), kPrefix + "invalid type: map, expected a sequence"},
      {R"({"k":["a",null]})", as_reply(arg_text_list), kPrefix + "invalid type: null, expected a string"},
      {R"({"k":[null,"fade"]})", as_reply(arg_optional_text_entries), R"([null,"fade"])"},
      {R"({"k":[null,5]})", as_reply(arg_optional_small_entries), "[null,5]"},
      {R"({"k":[null,4294967296]})", as_reply(arg_optional_small_entries),
       kPrefix + "invalid value: integer `4294967296`, expected u32"},
      {R"({"k":null})", as_reply(arg_any), "null"},
      {R"({"k":{"b":1,"a":[true]}})", as_reply(arg_any), R"({"a":[true],"b":1})"},
      {R"({})", as_reply(arg_any), kPrefix + "command probe missing required key k"},
      // The conversion result: only `ok` is required; a missing `pages` is
      // written null, as the result file has it.
      {R"({"k":{"ok":true,"zz":1}})", outcome_shown,
       R"({"ok":true,"pages":null,"notes":[],"error":null,"code":null,"outputs":[]})"},
      {R"({"k":[false,3,[["lost","x"]]]})", outcome_shown,
       R"({"ok":false,"pages":3,"notes":[{"kind":"lost","what":"x"}],"error":null,"code":null,"outputs":[]})"},
      {R"({"k":{"pages":1}})", outcome_shown, kPrefix + "missing field `ok`"},
      {R"({"k":{"ok":true,"pages":-1}})", outcome_shown, kPrefix + "invalid value: integer `-1`, expected u32"},
      {R"({"k":{"ok":true,"pages":1.5}})", outcome_shown,
       kPrefix + "invalid type: floating point `1.5`, expected u32"},
      {R"({"k":"done"})", outcome_shown, kPrefix + "invalid type: string \"done\", expected struct Outcome"},
  };
  for (const DecodeCase& c : cases) {
    auto made = make_call("probe", c.args);
    // The arguments are printed on a mismatch, which identifies the failing row.
    EXPECT_EQ(c.decode(made.call), c.expected) << c.args;
  }
}

// In the table above a missing key decodes to null for an optional text. A bytes payload has no
// keys to look up, and here the optional decoder must fail with the same reason as the required
// one. There is no leading "!", as the errors are read directly and not through `shown`.
TEST(CommandArgs, BytesPayloadFailsEveryKeyOptionalOnesToo) {
  auto made = make_bytes_call("probe", {1, 2});
  const std::string reason =
      "invalid args `k` for command `probe`: command probe expected a value for key k but the IPC call "
      "used a bytes payload";
  EXPECT_EQ(arg_text(made.call, "k").error(), reason);
  EXPECT_EQ(arg_optional_text(made.call, "k").error(), reason);
  EXPECT_EQ(arg_any(made.call, "k").error(), reason);
}

TEST(CommandArgs, ThirtyTwoBitNumberIsRoundedToSinglePrecision) {
  auto made = make_call("probe", R"({"k":0.1})");
  auto r = arg_optional_f32(made.call, "k");
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r->has_value());
  // Widening a float to double is exact, so plain equality works. The expected number is the float
  // nearest to 0.1; a value kept in double precision all along would compare unequal.
  EXPECT_EQ(static_cast<double>(**r), 0.100000001490116119384765625);
  auto wrong = make_call("probe", R"({"k":"0.1"})");
  EXPECT_EQ(arg_optional_f32(wrong.call, "k").error(),
            "invalid args `k` for command `probe`: invalid type: string \"0.1\", expected f32");
}

TEST(CommandArgs, DeckRecordsAreReadByTheirOwnReaders) {
  auto fields = make_call("probe", R"({"k":{"show_date":true,"label":"x"}})");
  auto f = arg_record<DeckFields>(fields.call, "k");
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_TRUE(f->show_date);
  // "label" is not one of the record's own fields, so it is kept in `extra` and not dropped or
  // refused.
  EXPECT_EQ(f->extra.at("label"), "x");

  // SlideSize does not accept the positional array form that Outcome does, and the empty array is
  // refused for its type before any field is looked for.
  auto array = make_call("probe", R"({"k":[]})");
  EXPECT_EQ(arg_record<SlideSize>(array.call, "k").error(),
            "invalid args `k` for command `probe`: invalid type: sequence, expected struct SlideSize");

  // Two inner lists, the second empty, which must survive as an empty list. The one record is
  // positional and stops after four entries, so `resolved` falls back to false.
  auto lists = make_call("probe", R"({"k":[[["a","Ana","hi","2024-01-01T00:00:00Z"]],[]]})");
  auto l = arg_record<std::vector<std::vector<Out>>>(lists.call, "k");
  ASSERT_TRUE(l.ok()) << l.error();
  ASSERT_EQ(l->size(), 2u);
  EXPECT_EQ((*l)[0][0].author, "Ana");
  EXPECT_FALSE((*l)[0][0].resolved);
}

// ---- Replies ------------------------------------------------------------------

struct ReplyCase {
  Reply reply;
  Answer::Kind kind;
  std::string text;
};

TEST(CommandArgs, RepliesByShape) {
  // An ordered value keeps the order of insertion, so "zeta" must come out before "alpha", where a
  // decoded arg_any would have been sorted.
  json::OrderedValue declared = json::OrderedValue::object();
  declared["zeta"] = 1;
  declared["alpha"] = json::OrderedValue::array();
  PresentationInfo info{"Talk", "Ana", "", 3, std::nullopt};
  Bytes every_byte;
  std::string every_byte_text = "[";
  // The counter is unsigned and not uint8_t, which would wrap from 255 to 0 and never end the
  // loop. The expected text grows alongside, with a comma after each number up to 254 and the
  // bracket after 255.
  for (unsigned b = 0; b < 256; ++b) {
    every_byte.push_back(static_cast<uint8_t>(b));
    every_byte_text += std::to_string(b) + (b < 255 ? "," : "]");
  }

  // A Status or Result turns into a rejection when it holds a failure; a success is written as its
  // value, or null for a Status. The largest 64-bit number must keep all its digits, and 8.0 its
  // fraction. The presentation info goes in twice, as a value and as ready-made JSON text, and
  // both routes must give the same characters. The lone byte 0xff shows that a value which cannot
  // be written becomes a rejection, not broken JSON.
  const ReplyCase cases[] = {
      {to_reply(Status()), Answer::json, "null"},
      {to_reply(Status(fail("No presentation loaded"))), Answer::reject, "No presentation loaded"},
      {to_reply(Result<bool>(false)), Answer::json, "false"},
      {to_reply(Result<uint64_t>(uint64_t{18446744073709551615u})), Answer::json, "18446744073709551615"},
      {to_reply(Result<int32_t>(-4)), Answer::json, "-4"},
      {to_reply(8.0), Answer::json, "8.0"},
      {to_reply(std::string("a\nb\"")), Answer::json, R"("a\nb\"")"},
      {to_reply(std::optional<std::string>()), Answer::json, "null"},
      {to_reply(std::vector<std::string>{}), Answer::json, "[]"},
      {to_reply(std::vector<std::optional<std::string>>{std::nullopt, "s1"}), Answer::json, R"([null,"s1"])"},
      {to_reply(std::vector<std::optional<uint32_t>>{4294967295u, std::nullopt}), Answer::json,
       "[4294967295,null]"},
      {to_reply(Result<Bytes>(Bytes{0, 7, 255})), Answer::json, "[0,7,255]"},
      {to_reply(Bytes{}), Answer::json, "[]"},
      {to_reply(every_byte), Answer::json, every_byte_text},
      {to_reply(declared), Answer::json, R"({"zeta":1,"alpha":[]})"},
      {to_reply(presentation_info_to_reply(info)), Answer::json,
       R"({"title":"Talk","author":"Ana","description":"","total_slides":3,"theme":null})"},
      {to_reply(JsonText{write_presentation_info_reply(info)}), Answer::json,
       R"({"title":"Talk","author":"Ana","description":"","total_slides":3,"theme":null})"},
      {to_reply(std::optional<JsonText>()), Answer::json, "null"},
      {to_reply(std::string("\xff")), Answer::reject,
       "the reply cannot be written as JSON: it holds text that is not valid UTF-8"},
      {to_reply(Result<std::string>(fail("That file was not chosen in a Save As dialog"))), Answer::reject,
       "That file was not chosen in a Save As dialog"},
  };
  for (const ReplyCase& c : cases) {
    // A new recorder for each row, so the count below covers that row's reply alone.
    auto answers = std::make_shared<ovra::testing::Answers>();
    ovra::testing::FakeReply channel(answers);
    // Sends a copy, since the rows are const.
    reply_with(channel, Reply(c.reply));
    auto all = answers->all();
    // A command must be answered exactly once; the assertion also guards the indexing that
    // follows.
    ASSERT_EQ(all.size(), 1u) << c.text;
    EXPECT_EQ(all[0].kind, c.kind) << c.text;
    EXPECT_EQ(all[0].text, c.text);
  }
}

TEST(CommandArgs, RawBytesTravelAsTheyAre) {
  auto answers = std::make_shared<ovra::testing::Answers>();
  ovra::testing::FakeReply channel(answers);
  // The wrapper type makes the difference: plain Bytes in the table above are written as a JSON
  // list of numbers, while RawBytes arrive as a binary payload. The closing zero byte shows that
  // the length is carried and not cut at a terminator.
  reply_with(channel, Result<RawBytes>(RawBytes{Bytes{0x50, 0x4b, 0x03, 0x04, 0x00}}));
  auto all = answers->all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].kind, Answer::bytes);
  EXPECT_EQ(all[0].payload, (Bytes{0x50, 0x4b, 0x03, 0x04, 0x00}));
}

}  // namespace
