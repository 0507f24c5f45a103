// What must hold for any input to the properties rewrites and the bounded
// reader, checked by their fuzzers and by the replay of the inputs those
// kept. Each answers "" when everything holds, else what broke.
#pragma once

#include <string>
#include <string_view>

#include "ovra/bounded.h"
#include "ovra/meta.h"
#include "ovra/xml/reader.h"

namespace ovra::testing {

inline bool reads_to_its_end(std::string_view text) {
  xml::Reader r(text);
  xml::Event e;
  while (r.next(e)) {
    if (e.kind == xml::Kind::end) return true;
  }
  return false;
}

// A rewrite's answer reads without error and rewrites to itself.
inline std::string broken_rewrite(std::string_view input) {
  CoreProps props;
  props.title = "T & <t>";
  props.last_modified_by = "Ann";
  props.created = "2024-01-02T03:04:05Z";
  props.modified = "2024-03-05T10:20:30Z";
  if (auto core = rewrite_core_xml(input, props)) {
    if (!reads_to_its_end(*core)) return "a core answer does not read";
    auto again = rewrite_core_xml(*core, props);
    if (!again || *again != *core) return "a core answer does not rewrite to itself";
  }
  if (auto app = patch_app_xml(input, "OvraOffice Deck 1 & 2")) {
    if (!reads_to_its_end(*app)) return "an app answer does not read";
    auto again = patch_app_xml(*app, "OvraOffice Deck 1 & 2");
    if (!again || *again != *app) return "an app answer does not rewrite to itself";
  }
  (void)w3cdtf_date(input);
  return "";
}

// Small limits, so that short inputs can reach every refusal.
inline Limits small_limits() {
  Limits l;
  l.part_bytes = 4096;
  l.media_bytes = 8192;
  l.package_bytes = 16384;
  l.entries = 64;
  l.ratio = 50;
  l.ratio_from_bytes = 1024;
  return l;
}

// No part over its limit is handed out, nor more than the package's total.
inline std::string broken_bounds(std::string_view input) {
  auto zip = ZipArchive::open_memory(input);
  if (!zip) return "";
  const Limits limits = small_limits();
  std::vector<std::string> names;
  for (uint64_t i = 0; i < zip->count(); ++i) names.push_back(zip->name(i));
  auto checked = check_package(std::move(*zip), limits);
  if (!checked) return checked.refusal().text().empty() ? "a refusal without a sentence" : "";
  uint64_t handed = 0;
  for (const std::string& name : names) {
    auto part = read_part_bounded(*checked, name);
    if (!part) {
      if (part.refusal().text().empty()) return "a refusal without a sentence";
      continue;
    }
    if (part->size() > limit_for(limits, name)) return "a part over its limit was handed out";
    handed += part->size();
    if (handed > limits.package_bytes) return "more than the package's total was handed out";
  }
  if (checked->unpacked_total != handed) return "the running total is not what was handed out";
  return "";
}

}  // namespace ovra::testing
