/*
 * Gathers the program's name and version, the shell's version and the build facts into one flat
 * record, then lays that record out as a JSON object.
 */
#include "ovra/about_info.h"

namespace ovra {

AboutInfo about_info(std::string_view app, std::string_view version, std::string_view shell_version,
                     const about::BuildFacts& facts) {
  AboutInfo a;
  a.app = app;
  a.version = version;
  a.suite_version = facts.suite_version;
  a.release = facts.release;
  a.build = facts.build;
  a.commit = facts.commit;
  a.commit_date = facts.commit_date;
  a.modified = facts.modified;
  a.git_state = facts.git_state;
  a.built = facts.built;
  a.target = facts.target;
  a.profile = facts.profile;
  a.shell_version = shell_version;
  return a;
}

// Key names are settled here alone: suite_version goes out as suiteVersion, for example. A field
// added to AboutInfo reaches the reply only once it gets a line here too.
json::OrderedValue about_info_reply(const AboutInfo& info) {
  json::OrderedValue r = json::OrderedValue::object();
  r["app"] = info.app;
  r["version"] = info.version;
  r["suiteVersion"] = info.suite_version;
  r["release"] = info.release;
  r["build"] = info.build;
  r["commit"] = info.commit;
  r["commitDate"] = info.commit_date;
  r["modified"] = info.modified;
  r["gitState"] = info.git_state;
  r["built"] = info.built;
  r["target"] = info.target;
  r["profile"] = info.profile;
  r["shellVersion"] = info.shell_version;
  return r;
}

}  // namespace ovra
