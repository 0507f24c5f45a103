// The program's one built-in configuration: identity and version, the main
// window, the page security policy and the service settings. Fixed when the
// program is built; nothing here is read from a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ovra/result.h"

namespace ovra::window {

inline constexpr const char* kProductName = "OvraDeck";
// The build's version, from the project's one version in CMakeLists.txt.
inline constexpr const char* kVersionText = OVRA_VERSION_TEXT;
inline constexpr const char* kAppIdentifier = "com.ovraoffice.deck";
inline constexpr const char* kPackageName = "ovradeck";

// Pages live on this origin; the link scheme "ovradeck" is a different one.
inline constexpr const char* kAppScheme = "ovra-app";
inline constexpr const char* kAppHost = "localhost";
inline constexpr const char* kAppOrigin = "ovra-app://localhost";

// The family's site (account, templates, streaming relay) and the product's
// own site; the policy and the update address name them.
inline constexpr const char* kFamilySiteHost = "ovraoffice.example";
inline constexpr const char* kProductSiteHost = "deck.ovraoffice.example";

struct WindowSpec {
  std::string label;
  std::string page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool shadow = true;
  bool create = true;
  // A hidden conversion job turns these three round.
  bool visible = true;
  bool focus = true;
  bool skip_taskbar = false;
};

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH[-pre][+build]" with no leading zeros in the numbers.
Result<SemVer> parse_semver(const std::string& text);

struct PackageFacts {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  std::string windows_install_mode;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string page_folder;
  std::vector<WindowSpec> windows;
  // One text, directives separated by "; ".
  std::string security_policy;
  // Directives the framework never adds a hash or nonce to.
  std::vector<std::string> policy_exempt_directives;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> deep_link_schemes;
  UpdaterSettings updater;
};

// The directives of the page policy with their sources, in order.
struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};
const std::vector<PolicyDirective>& security_policy_directives();
// The policy as sent: "name src src; name src ...".
const std::string& security_policy_text();

// The configuration as built into the program.
AppConfig make_app_config();
Result<PackageFacts> make_package_facts();

// The family's site as the configuration names it, "https://ovraoffice.example".
std::string default_family_site();

// The update address: the configured endpoint on `site` (the account site
// setting; its scheme, host and port take the place of the endpoint's, and
// a path of its own goes before the endpoint's), with its three
// placeholders filled in. Only an https address is ever asked: anything
// else is refused with "The update address must use https: {address}".
Result<std::string> update_address(const std::string& endpoint, const std::string& site,
                                   const std::string& target, const std::string& arch,
                                   const std::string& version);

}  // namespace ovra::window
