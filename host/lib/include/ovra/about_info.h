// What the About pane shows and copies into fault reports: the program's
// name and version, the shell's version and the facts fixed at build time.
#pragma once

#include <string>
#include <string_view>

#include "ovra/build_facts.h"
#include "ovra/command_call.h"
#include "ovra/json/value.h"

namespace ovra {

struct AboutInfo {
  std::string app;
  std::string version;
  std::string shell_version;
  about::BuildFacts build;
};

AboutInfo about_info(std::string_view app, std::string_view version, std::string_view shell_version,
                     const about::BuildFacts& facts = about::build_facts());

// about_info: this program, "Deck", with the versions the shell reports.
AboutInfo deck_about_info(AppHandle& app);

// The reply: app, version, suiteVersion, release, build, commit,
// commitDate, modified, gitState, built, target, profile, shellVersion.
json::OrderedValue about_info_reply(const AboutInfo& info);

}  // namespace ovra
