/*
 * Builds the merge report and writes it, with the file's bytes, as compact JSON. The text is
 * assembled by hand: numbers and keys are appended directly, and free text goes through the JSON
 * quoting helper. The serializers nest, the result holding the report and the report holding the
 * lost animations, so a key changed in one shows in the outer ones too.
 */
#include "ovra/pptx_keep/keep_report.h"

#include "ovra/json/value.h"

namespace ovra::pptx {

// Adds counter by counter, so a counter added to the struct needs a line here and in the
// serializer or it is silently left out of totals and output.
AnimationsLost& AnimationsLost::operator+=(const AnimationsLost& o) {
  exits += o.exits;
  emphasis += o.emphasis;
  paths += o.paths;
  other += o.other;
  restarted += o.restarted;
  return *this;
}

// With no stored source to draw on, each slide counts as new; the other counters stay zero and the
// lists empty.
KeepReport not_used_report(std::string reason, uint64_t slides) {
  KeepReport r;
  r.not_kept = std::move(reason);
  r.fresh = slides;
  return r;
}

std::string serialize_animations_lost(const AnimationsLost& lost) {
  return "{\"exits\":" + std::to_string(lost.exits) + ",\"emphasis\":" + std::to_string(lost.emphasis) +
         ",\"paths\":" + std::to_string(lost.paths) + ",\"other\":" + std::to_string(lost.other) +
         ",\"restarted\":" + std::to_string(lost.restarted) + "}";
}

std::string serialize_keep_report(const KeepReport& r) {
  std::string out = "{\"whole\":" + std::to_string(r.whole) + ",\"spliced\":" + std::to_string(r.spliced) +
                    ",\"new\":" + std::to_string(r.fresh) + ",\"shapes\":" + std::to_string(r.shapes) +
                    ",\"animationsDropped\":" + std::to_string(r.animations_dropped) +
                    ",\"animationsChanged\":" + std::to_string(r.animations_changed) +
                    ",\"animationsLost\":" + serialize_animations_lost(r.animations_lost) + ",\"notKept\":";
  // The key is written either way, with null meaning the stored source was used. A slide's note
  // differs: its key is left out when there is none.
  if (r.not_kept) {
    json::append_quoted(out, *r.not_kept);
  } else {
    out += "null";
  }
  out += ",\"refused\":[";
  for (size_t i = 0; i < r.refused.size(); ++i) {
    if (i) out.push_back(',');
    json::append_quoted(out, r.refused[i]);
  }
  out += "],\"slides\":[";
  for (size_t i = 0; i < r.slides.size(); ++i) {
    const SlideOutcome& s = r.slides[i];
    if (i) out.push_back(',');
    out += "{\"slide\":" + std::to_string(s.slide) + ",\"way\":";
    json::append_quoted(out, s.way);
    out += ",\"why\":";
    json::append_quoted(out, s.why);
    if (s.note) {
      out += ",\"note\":";
      json::append_quoted(out, *s.note);
    }
    out.push_back('}');
  }
  out += "]}";
  return out;
}

std::string keep_result_json(const KeepResult& result) {
  // Written straight from the bytes: a JSON value per byte would cost many
  // times the file's size for a large package.
  std::string out;
  // A byte takes at most four characters, three digits and a comma, so the array itself never
  // forces a second allocation. The 512 leaves room for the keys and a short report; a longer one
  // just makes the string grow.
  out.reserve(result.data.size() * 4 + 512);
  out += "{\"data\":[";
  char digits[4];
  for (size_t i = 0; i < result.data.size(); ++i) {
    if (i) out.push_back(',');
    // Without the cast to unsigned char, bytes from 128 up would come out negative where char is
    // signed.
    unsigned v = static_cast<unsigned char>(result.data[i]);
    size_t n = 0;
    // Leading zeros are not allowed in JSON numbers, so a digit is written only from its threshold
    // on. 207 gives 2, then 20 % 10 = 0, then 7, keeping the inner zero; 7 gives one digit, and 0
    // still gives "0".
    if (v >= 100) digits[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) digits[n++] = static_cast<char>('0' + v / 10 % 10);
    digits[n++] = static_cast<char>('0' + v % 10);
    out.append(digits, n);
  }
  out += "],\"report\":";
  out += serialize_keep_report(result.report);
  out.push_back('}');
  return out;
}

}  // namespace ovra::pptx
