// What must hold for any input, checked by the fuzzer and by the replay of
// the inputs it kept: the events tile the input up to where reading
// stopped, every attribute walk stays inside its own tag, the depth never
// passes the cap, and a stop repeats itself.
#pragma once

#include <string>
#include <string_view>

#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"
#include "ovra/xml/reader.h"

namespace ovra::xml::testing {

// Empty when every property holds, else what broke.
inline std::string broken_invariant(std::string_view input) {
  Reader r(input);
  Namespaces ns;
  Event e;
  size_t at = 0;
  for (;;) {
    if (!r.next(e)) {
      // The error lies in the construct that could not be read.
      const size_t offset = r.error().offset;
      if (offset < at || offset > input.size()) return "the error lies outside what was left to read";
      Event again;
      if (r.next(again) || r.error().offset != offset) return "a stop does not repeat itself";
      return "";
    }
    if (e.start != at) return "an event does not start where the last one ended";
    if (e.kind == Kind::end) return e.end == input.size() && at == input.size() ? "" : "end before the input ends";
    if (e.end <= e.start || e.end > input.size()) return "an event with no bytes or past the input";
    if (r.depth() > kMaxDepth) return "the depth passed its cap";
    if (e.is_tag()) {
      Attributes walk(input, e);
      Attribute a;
      while (walk.next(a)) {
        if (a.name_start <= e.start || a.value_start + a.value.size() >= e.end) {
          return "an attribute outside its tag";
        }
      }
      if (walk.failed() && (walk.error()->offset <= e.start || walk.error()->offset >= e.end)) {
        return "an attribute error outside its tag";
      }
      ns.enter(input, e);
      if (e.kind == Kind::empty_tag) ns.leave();
    } else if (e.kind == Kind::end_tag) {
      ns.leave();
    }
    at = e.end;
  }
}

}  // namespace ovra::xml::testing
