/*
 * Pins down what typed decoding accepts and the exact wording of its refusals, over text and over
 * parsed values. Two sample records carry most of the cases: one drops unknown keys and can be
 * written as an array, the other keeps unknown keys and must be an object. Most tests run a table
 * of inputs against expected sentences, where an empty sentence means the input must be accepted.
 */
#include <gtest/gtest.h>

#include "ovra/json/decode.h"

using namespace ovra::json;

namespace {

// A record of each flavour the program has: one that drops unknown keys and
// also reads as an array, and one that keeps them.
struct Probe {
  uint32_t version = 0;
  std::string title;
  bool flag = false;
  std::optional<std::string> note;
};

// `version` and `title` have no default action and are therefore required. The other two entries
// carry one that is used when the key is absent. The spec is a function-local static, so it is
// built once and the returned reference stays valid.
const RecordSpec<Probe>& probe_spec() {
  static const RecordSpec<Probe> spec{
      "Probe",
      {
          {"version", read_member<&Probe::version>},
          {"title", read_member<&Probe::title>},
          {"flag", read_member<&Probe::flag>, [](Probe& p) { p.flag = false; }, true},
          {"note", read_member<&Probe::note>, [](Probe& p) { p.note.reset(); }, true},
      }};
  return spec;
}

Status decode(Decoder& d, Probe& p) { return read_record(d, probe_spec(), p); }

struct Keeper {
  std::string title;
  std::optional<double> seconds;
  std::vector<std::string> tags;
  // Holds one value per key, so a repeated unknown key is not an error as a repeated known field
  // is.
  std::map<std::string, Value> extra;
};

// The last argument tells the spec where unknown keys go. Unlike the other record, this one is
// refused in array form.
Status decode(Decoder& d, Keeper& k) {
  static const RecordSpec<Keeper> spec{
      "Keeper",
      {
          {"title", read_member<&Keeper::title>},
          {"seconds", read_member<&Keeper::seconds>, [](Keeper& k) { k.seconds.reset(); }},
          {"tags", read_member<&Keeper::tags>, [](Keeper& k) { k.tags.clear(); }},
      },
      [](Keeper& k) { return &k.extra; }};
  return read_record(d, spec, k);
}

struct Case {
  std::string input;
  std::string error;  // empty: accepted
};

// Columns count from 1 and mostly point at the next unread byte, or at the last byte when the text
// has ended. In the second case null fills columns 22 to 25 and the error says 26, but a lone null
// read as a number is reported at column 4. A null is refused for `flag`, though the key may be
// left out, while `note` is optional and takes it. A float is refused for an integer field even
// when whole, as with 2.0.
TEST(Decode, RecordRefusalsOverText) {
  const Case cases[] = {
      {R"({"version":1,"title":"a"})", ""},
      {R"({"version":1,"title":null})", "invalid type: null, expected a string at line 1 column 26"},
      {R"({"version":1,"title":"a","title":"b"})", "duplicate field `title` at line 1 column 33"},
      {R"({"version":1})", "missing field `title` at line 1 column 13"},
      {R"({})", "missing field `version` at line 1 column 2"},
      {R"({"version":-1,"title":"a"})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {R"({"version":1.5,"title":"a"})", "invalid type: floating point `1.5`, expected u32 at line 1 column 15"},
      {R"({"version":2.0,"title":"a"})", "invalid type: floating point `2.0`, expected u32 at line 1 column 15"},
      {R"({"version":1e0,"title":"a"})", "invalid type: floating point `1.0`, expected u32 at line 1 column 15"},
      {R"({"version":4294967296,"title":"a"})", "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {R"({"version":"1","title":"a"})", "invalid type: string \"1\", expected u32 at line 1 column 15"},
      {R"({"version":1,"title":"a","flag":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 38"},
      {R"({"version":1,"title":"a","flag":null})", "invalid type: null, expected a boolean at line 1 column 37"},
      {R"({"version":1,"title":"a","note":null})", ""},
      {R"({"version":1,"title":"a","zz":{"deep":[1,2]}})", ""},
      {R"({"version":1,"title":"a"} x)", "trailing characters at line 1 column 27"},
      {R"("x")", "invalid type: string \"x\", expected struct Probe at line 1 column 3"},
      {R"(5)", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
      {R"([1,"a"])", ""},
      {R"([1,"a",true,"n"])", ""},
      {R"([1])", "invalid length 1, expected struct Probe with 4 elements at line 1 column 3"},
      {R"([1,"a",true,"n",5])", "trailing characters at line 1 column 17"},
  };
  for (const auto& c : cases) {
    auto r = from_text<Probe>(c.input);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.input << ": " << r.error();
    } else {
      // An assertion rather than an expectation, because the next line reads the error, which only
      // a failed result has.
      ASSERT_FALSE(r.ok()) << c.input;
      EXPECT_EQ(r.error(), c.error) << c.input;
    }
  }
}

// The two roads differ on an array that is too long: text stops at the fifth element with
// "trailing characters", while a parsed value knows its size and reports length 5.
TEST(Decode, SameSentencesOverParsedValueWithoutPosition) {
  const Case cases[] = {
      {R"({"version":1,"title":null})", "invalid type: null, expected a string"},
      {R"({"version":1})", "missing field `title`"},
      {R"({"version":-1,"title":"a"})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":1.5,"title":"a"})", "invalid type: floating point `1.5`, expected u32"},
      {R"("x")", "invalid type: string \"x\", expected struct Probe"},
      {R"([1])", "invalid length 1, expected struct Probe with 4 elements"},
      {R"([1,"a",true,"n",5])", "invalid length 5, expected fewer elements in array"},
      // Members are met in ascending key order: `flag` fails before `version`.
      {R"({"version":"x","title":"a","flag":1})", "invalid type: integer `1`, expected a boolean"},
      {R"([1,"a"])", ""},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    // The input must parse first, so that any refusal checked below comes from the typed read and
    // not from the parser.
    ASSERT_TRUE(v.ok()) << c.input;
    auto r = from_value<Probe>(*v);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.input << ": " << r.error();
    } else {
      ASSERT_FALSE(r.ok()) << c.input;
      EXPECT_EQ(r.error(), c.error) << c.input;
    }
  }
}

TEST(Decode, ArrayFormFillsDefaults) {
  auto r = from_text<Probe>(R"([7,"t"])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->version, 7u);
  EXPECT_EQ(r->title, "t");
  EXPECT_FALSE(r->flag);
  EXPECT_FALSE(r->note);
}

TEST(Decode, KeptExtraKeysAndObjectOnlyForm) {
  // The repeated `n` shows that the later value wins, and that 1e2 is kept as a float and written
  // 100.0. `m` stays an integer and is written without a fraction.
  auto r = from_text<Keeper>(R"({"title":"T","zz":{"a":[1,{"b":null}]},"n":1.50,"n":1e2,"m":10})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_compact(r->extra.at("zz")), R"({"a":[1,{"b":null}]})");
  EXPECT_EQ(to_compact(r->extra.at("n")), "100.0");
  EXPECT_EQ(to_compact(r->extra.at("m")), "10");
  EXPECT_FALSE(r->extra.count("title"));

  // Refused at the opening bracket, before any element is read, hence column 1.
  auto arr = from_text<Keeper>(R"(["T"])");
  ASSERT_FALSE(arr.ok());
  EXPECT_EQ(arr.error(), "invalid type: sequence, expected struct Keeper at line 1 column 1");
  auto twice = from_text<Keeper>(R"({"title":"T","seconds":1,"seconds":2})");
  EXPECT_EQ(twice.error(), "duplicate field `seconds` at line 1 column 35");
  // A default covers a missing key only; an explicit null still has to be a sequence.
  auto nul = from_text<Keeper>(R"({"title":"T","tags":null})");
  EXPECT_EQ(nul.error(), "invalid type: null, expected a sequence at line 1 column 25");
}

TEST(Decode, RecursionLimitCountsValuesInsideExtraKeys) {
  // The record itself is level 1, so 126 nested lists inside a kept key
  // reach level 127 and pass; one more is refused.
  auto nested = [](int n) {
    return R"({"title":"T","x":)" + std::string(n, '[') + std::string(n, ']') + "}";
  };
  EXPECT_TRUE(from_text<Keeper>(nested(126)).ok());
  // The text before the first bracket is 17 bytes long, so the 127th bracket sits at column 144,
  // where the limit strikes. Changing the title or key in the helper moves that column.
  auto r = from_text<Keeper>(nested(127));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 144");
}

// An integer too large for the target is a bad value, but a number of another kind is a bad type.
// -0 falls in the second group because it is read as the float -0.0, which keeps its sign.
TEST(Decode, NumbersByKind) {
  struct NumCase {
    std::string input;
    std::string error;
  } cases[] = {
      {"255", ""},
      {"256", "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {"1.5", "invalid type: floating point `1.5`, expected u8 at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected u8 at line 1 column 2"},
      {"null", "invalid type: null, expected u8 at line 1 column 4"},
      {"[]", "invalid type: sequence, expected u8 at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto r = from_text<uint8_t>(c.input);
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.input;
    } else {
      EXPECT_EQ(r.error(), c.error) << c.input;
    }
  }
  EXPECT_EQ(from_text<int32_t>("2147483648").error(),
            "invalid value: integer `2147483648`, expected i32 at line 1 column 10");
  // The lower bound itself is accepted, one further from zero than the largest positive value.
  EXPECT_EQ(*from_text<int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(*from_text<double>("3"), 3.0);
  EXPECT_EQ(*from_text<float>("0.1"), 0.1f);
  // This is 2 to the power 65, too large for any 64-bit integer, so it is read as a float and
  // refused by type instead of by range.
  EXPECT_EQ(from_text<uint64_t>("36893488147419103232").error(),
            "invalid type: floating point `3.6893488147419103e19`, expected u64 at line 1 column 20");
}

TEST(Decode, Enumerations) {
  static constexpr std::string_view names[] = {"ovdk", "odsl", "pptx"};
  auto read = [](std::string_view text) {
    // 99 is no valid index here, so a read that succeeded without setting the index would show up
    // in the result.
    size_t index = 99;
    auto st = decode_text(text, [&](Decoder& d) { return d.read_enum(names, index); });
    return st.ok() ? std::to_string(index) : st.error();
  };
  EXPECT_EQ(read(R"("odsl")"), "1");
  EXPECT_EQ(read(R"("docx")"),
            "unknown variant `docx`, expected one of `ovdk`, `odsl`, `pptx` at line 1 column 6");
  // Over text a number gets this general sentence; the parsed-value reader would instead name the
  // integer and ask for a string or map.
  EXPECT_EQ(read("5"), "expected value at line 1 column 1");
}

}  // namespace
