// The update feed's answer, judged before anything is offered.
//
// The feed answers 204 when this copy is current, or 200 with
//   {"version": "1.2.3", "url": "https://...", "signature": "<base64>",
//    "notes": "...", "pub_date": "2026-11-20T04:40:14Z"}
// where `signature` is the package's minisign signature file in base64
// and `notes` and `pub_date` may be left out. The signature's trusted
// comment must name what is offered, as space-separated fields
// "version:1.2.3 target:linux arch:x86_64" among any others: the comment
// is covered by the signature, so a feed cannot offer one signed package
// as another version, or for another kind of machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ovra/json/value.h"
#include "ovra/result.h"
#include "ovra/window/app_config.h"
#include "ovra/window/minisign.h"

namespace ovra::window {

// What this copy is, as the feed address and the signature name it.
struct CopyFacts {
  std::string target;   // "linux"
  std::string arch;     // "x86_64"
  std::string version;  // "0.8.1"
};

// The machine this program was built for.
CopyFacts this_copy();

// The site the feed is asked on: the `accountSite` setting trimmed of
// trailing slashes when it is a non-empty string, else the family's site.
std::string update_site(const json::Value& account_site);

// Semantic-version precedence: negative, zero or positive.
int compare_versions(const SemVer& a, const SemVer& b);

struct OfferedUpdate {
  std::string version;
  std::string current_version;
  std::string url;
  // As the feed gave it: base64 of the signature file.
  std::string signature;
  std::string notes;
  std::string date;
};

// The feed's answer to `copy`: nothing when the copy is current (204, or a
// version that is not newer), else the update, whose signature `key` made
// for exactly that version and machine. Failures: "The update server
// answered {status}", "The update server's answer could not be read:
// {reason}", the signature's refusals, "That update's signature does not
// name version {v} for {target} {arch}", "The update's address must use
// https: {url}".
Result<std::optional<OfferedUpdate>> read_feed_answer(long status, std::string_view body, const CopyFacts& copy,
                                                      const MinisignKey& key);

// Whether the trusted comment names this version and machine.
bool comment_names(std::string_view trusted_comment, const std::string& version, const CopyFacts& copy);

}  // namespace ovra::window
