/*
 * Turns the stored index into indented JSON and back, and makes the random ids. Writing builds an
 * ordered value tree by hand, while reading goes through one field table per record, run by a
 * shared visitor that accepts a record either keyed or as a plain array. Struct, writer and table
 * therefore list the members in the same order, and a new member has to take the same place in all
 * three.
 */
#include "ovra/pptx_keep/index.h"

#include <sys/random.h>

#include <optional>

#include "ovra/json/decode.h"
#include "ovra/json/value.h"

namespace ovra::pptx {
namespace {

using json::Decoder;
using json::Field;
using json::OrderedValue;
using json::RecordShape;
using json::Status;

// A record read by key or by position. A positional record that ends early
// takes the defaults of the fields left only when each has one; otherwise
// it fails saying how many values it had.
template <class T>
class KeyedOrPositional final : public json::RecordVisitor {
 public:
  // Holds references to the table and the record, so both must outlive the visitor. The tables
  // below are static for that reason, which also builds them only once.
  KeyedOrPositional(std::string_view name, const std::vector<Field<T>>& fields, T& out)
      : name_(name), fields_(fields), out_(out) {}

  Status field(size_t i, Decoder& d) override { return fields_[i].read(d, out_); }
  // A field without a when_absent function is required, and its absence ends the read with an
  // error that names it.
  Status absent(size_t i) override {
    if (!fields_[i].when_absent) return json::missing_field(fields_[i].name);
    fields_[i].when_absent(out_);
    return {};
  }
  // The first call comes with the number of values the array had, so that index is kept for the
  // message even when a later field is the one that fails. A KeptSlide array of three values
  // passes members and body by their defaults, then stops at furniture with length 3, not 5.
  Status short_array(size_t i, size_t declared) override {
    if (!present_) present_ = i;
    if (!fields_[i].when_absent) {
      return json::invalid_length(*present_, "struct " + std::string(name_) + " with " + std::to_string(declared) +
                                                 " elements");
    }
    fields_[i].when_absent(out_);
    return {};
  }

  // The names are listed in table order, so the index the decoder passes back to the methods above
  // also picks the right entry of fields_.
  Status read(Decoder& d) {
    std::vector<std::string_view> names;
    for (const Field<T>& f : fields_) names.push_back(f.name);
    const std::string expecting = "struct " + std::string(name_);
    RecordShape shape{expecting, names, true, false};
    return d.read_record(shape, *this);
  }

 private:
  std::string_view name_;
  const std::vector<Field<T>>& fields_;
  T& out_;
  std::optional<size_t> present_;
};

// Resets the member instead of leaving it alone, so a record that already held data does not keep
// an old value for an absent field.
template <auto Member>
void cleared(auto& rec) {
  rec.*Member = {};
}

OrderedValue string_list(const std::vector<std::string>& list) {
  OrderedValue out = OrderedValue::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

// Assignment order is output order here. Empty strings and lists are written too, so a file made
// here has each key, even those the reader could do without.
OrderedValue kept_slide_value(const KeptSlide& s) {
  OrderedValue o = OrderedValue::object();
  o["part"] = s.part;
  o["file"] = s.file;
  o["drawn"] = string_list(s.drawn);
  OrderedValue members = OrderedValue::object();
  for (const auto& [key, values] : s.members) members[key] = string_list(values);
  o["members"] = std::move(members);
  o["body"] = s.body;
  o["furniture"] = string_list(s.furniture);
  o["props"] = s.props;
  o["show_props"] = s.show_props;
  o["anims"] = s.anims;
  return o;
}

OrderedValue string_map(const std::map<std::string, std::string>& map) {
  OrderedValue out = OrderedValue::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

}  // namespace

// Part, drawn and furniture have no default and must be present; the other six become empty when
// left out. Moving an entry changes how records written as arrays are read.
Status decode(Decoder& d, KeptSlide& out) {
  using K = KeptSlide;
  static const std::vector<Field<K>> fields = {
      {"part", json::read_member<&K::part>},
      {"file", json::read_member<&K::file>, cleared<&K::file>},
      {"drawn", json::read_member<&K::drawn>},
      {"members", json::read_member<&K::members>, cleared<&K::members>},
      {"body", json::read_member<&K::body>, cleared<&K::body>},
      {"furniture", json::read_member<&K::furniture>},
      {"props", json::read_member<&K::props>, cleared<&K::props>},
      {"show_props", json::read_member<&K::show_props>, cleared<&K::show_props>},
      {"anims", json::read_member<&K::anims>, cleared<&K::anims>},
  };
  return KeyedOrPositional<K>("KeptSlide", fields, out).read(d);
}

// The first five fields are required. Only fields, refused and parts may be missing, and as they
// stand last, an array of five values is still a full index. The version number is read but not
// compared with anything here.
Status decode(Decoder& d, Index& out) {
  using I = Index;
  static const std::vector<Field<I>> fields = {
      {"version", json::read_member<&I::version>},
      {"deck", json::read_member<&I::deck>},
      {"slides", json::read_member<&I::slides>},
      {"shapes", json::read_member<&I::shapes>},
      {"media", json::read_member<&I::media>},
      {"fields", json::read_member<&I::fields>, cleared<&I::fields>},
      {"refused", json::read_member<&I::refused>, cleared<&I::refused>},
      {"parts", json::read_member<&I::parts>, cleared<&I::parts>},
  };
  return KeyedOrPositional<I>("Index", fields, out).read(d);
}

std::string serialize_kept_slide(const KeptSlide& slide) { return json::to_pretty(kept_slide_value(slide)); }

std::string serialize_index(const Index& index) {
  OrderedValue o = OrderedValue::object();
  o["version"] = index.version;
  o["deck"] = index.deck;
  OrderedValue slides = OrderedValue::array();
  for (const KeptSlide& s : index.slides) slides.push_back(kept_slide_value(s));
  o["slides"] = std::move(slides);
  o["shapes"] = string_map(index.shapes);
  o["media"] = string_map(index.media);
  o["fields"] = index.fields;
  o["refused"] = string_list(index.refused);
  o["parts"] = string_list(index.parts);
  return json::to_pretty(o);
}

Result<Index> read_index(std::string_view bytes) { return json::from_text<Index>(bytes); }

std::string random_part_id() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  // One batch of 32 bytes normally gives all ten characters. If too many bytes are skipped, the
  // loop draws another batch and goes on from what it has.
  while (out.size() < 10) {
    unsigned char buf[32];
    // Only a completely filled buffer is used, so stale bytes never reach the id; any other result
    // is dropped and the call repeated.
    if (::getrandom(buf, sizeof buf, 0) != static_cast<ssize_t>(sizeof buf)) continue;
    for (unsigned char b : buf) {
      // 252 is the largest multiple of 36 below 256: no character is likelier.
      if (b < 252 && out.size() < 10) out.push_back(kAlphabet[b % 36]);
    }
  }
  return out;
}

}  // namespace ovra::pptx
