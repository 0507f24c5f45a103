/*
 * Joins the app's name and versions with the build facts in one value, and flattens that value
 * into a single JSON object for a reply.
 */
#include "ovra/about_info.h"

namespace ovra {

AboutInfo about_info(std::string_view app, std::string_view version, std::string_view shell_version,
                     const about::BuildFacts& facts) {
  return AboutInfo{std::string(app), std::string(version), std::string(shell_version), facts};
}

AboutInfo deck_about_info(AppHandle& app) { return about_info("Deck", app.app_version(), app.shell_version()); }

// The nested build facts become top-level keys beside the app's own, in camelCase: commit_date
// goes out as commitDate. A reader finds values by these keys, so they must not follow a renamed
// field.
json::OrderedValue about_info_reply(const AboutInfo& info) {
  const about::BuildFacts& b = info.build;
  json::OrderedValue r = json::OrderedValue::object();
  r["app"] = info.app;
  r["version"] = info.version;
  r["suiteVersion"] = b.suite_version;
  r["release"] = b.release;
  r["build"] = b.build;
  r["commit"] = b.commit;
  r["commitDate"] = b.commit_date;
  r["modified"] = b.modified;
  r["gitState"] = b.git_state;
  r["built"] = b.built;
  r["target"] = b.target;
  r["profile"] = b.profile;
  r["shellVersion"] = info.shell_version;
  return r;
}

}  // namespace ovra
