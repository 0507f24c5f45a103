/*
 * Reads the test configuration from JSON text into a TestConfig, checking the kind of each value
 * it knows. Absent keys leave their defaults, unknown ones are ignored, and the first wrong value
 * ends the reading with an error.
 */
#include "ovra/window/test_config.h"

#include "ovra/json/value.h"

namespace ovra::window {

Result<TestConfig> read_test_config(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return parsed.failure();
  const json::Value& v = *parsed;
  // Names the key and the kind expected, so that each refusal reads alike; nested keys are given
  // with their dotted path.
  auto wrong = [](const char* key, const char* kind) {
    return fail(std::string("the test configuration's ") + key + " must be " + kind);
  };
  // This must come before the lookups below, which expect an object.
  if (!v.is_object()) return fail("the test configuration must be an object");
  TestConfig out;
  if (auto u = v.find("updater"); u != v.end()) {
    if (!u->is_object()) return wrong("updater", "an object");
    if (auto k = u->find("publicKey"); k != u->end()) {
      if (!k->is_string()) return wrong("updater.publicKey", "a string");
      out.update_key = k->get<std::string>();
    }
    if (auto ca = u->find("caFile"); ca != u->end()) {
      if (!ca->is_string()) return wrong("updater.caFile", "a string");
      out.ca_file = ca->get<std::string>();
    }
  }
  if (auto r = v.find("refuseTitlebar"); r != v.end()) {
    if (!r->is_boolean()) return wrong("refuseTitlebar", "true or false");
    out.refuse_titlebar = r->get<bool>();
  }
  if (auto c = v.find("clocks"); c != v.end()) {
    constexpr const char* kind = "an object of window labels, each \"held\" or \"running\"";
    if (!c->is_object()) return wrong("clocks", kind);
    for (const auto& [label, mode] : c->items()) {
      if (!mode.is_string() || (mode.get<std::string>() != "held" && mode.get<std::string>() != "running")) {
        return wrong("clocks", kind);
      }
      // Stored as a yes or no: {"main":"held"} gives true for "main", and "running" gives false.
      out.clocks[label] = mode.get<std::string>() == "held";
    }
  }
  return out;
}

}  // namespace ovra::window
