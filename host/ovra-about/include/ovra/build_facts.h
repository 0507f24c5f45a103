// What the program records about its own build, for the About pane and for
// fault reports: fixed when the build is configured, never read at run time.
#pragma once

#include <string_view>

namespace ovra::about {

struct BuildFacts {
  // The family release the build belongs to ("0.8.1").
  std::string_view suite_version;
  // The release batch; empty for a development build.
  std::string_view release;
  // The number of commits in the source's history; empty when that is not
  // known (no history, or only part of it).
  std::string_view build;
  // The source commit, 8 hexadecimal digits; empty when it was not found.
  std::string_view commit;
  // When that commit was made, ISO 8601; empty when not recorded.
  std::string_view commit_date;
  // The source had changes that were not committed.
  bool modified;
  // How the commit was found: "clean, from git", "modified, from git", or
  // "git failed: {reason}" when it was not.
  std::string_view git_state;
  // Configure time in UTC, "2026-11-20T04:40:14Z".
  std::string_view built;
  // The compiler's target ("x86_64-linux-gnu").
  std::string_view target;
  // "release" for an optimised build, else the build type ("debug").
  std::string_view profile;
};

const BuildFacts& build_facts();

}  // namespace ovra::about
