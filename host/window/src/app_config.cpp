/*
 * Holds the shell's fixed configuration and the text handling around it. make_app_config gathers
 * the names, the main window, the icons, the update settings and the content policy, whose
 * directives and joined text are built once on first use and then shared by reference.
 * make_package_facts reads the same version constant through parse_semver, so the two agree.
 * update_address turns the configured feed endpoint, with its marks still in it, into the address
 * to ask.
 */
#include "ovra/window/app_config.h"

#include <charconv>
#include <string_view>

#include "ovra/deck_pictures.h"

namespace ovra::window {

namespace {

std::string https(const char* host) { return std::string("https://") + host; }
std::string wss(const char* host) { return std::string("wss://") + host; }

// Minisign public key of the update signer: the comment line and the key
// line ("Ed", key id, Ed25519 key), as one base64 text.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDhFQTZDRjhENUZENEFCMApSV1N3U3YzVitH"
    "enFTT1h5eEJCQ1ZKMlRuekgyQk5QTVRsNmIvTi9DSVJUSFh1S2FYS2tLTEFWMwo=";

std::vector<PolicyDirective> build_directives() {
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'unsafe-inline'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      // The deck's pictures by name as well as by 'self': a sealed export
      // frame that states a policy of its own reads the 'self' it inherits
      // from this one as its own opaque origin, and would show none of them.
      {"img-src", {"'self'", "data:", "blob:", std::string(kDeckPicturesOrigin) + std::string(kDeckPicturesPath)}},
      {"font-src", {"'self'", "data:"}},
      // Our window layer has no IPC endpoint reachable over http, so none is
      // named; "ipc:" stays so the list reads as configured.
      {"connect-src",
       {"'self'", "ipc:", https(kFamilySiteHost), wss(kFamilySiteHost), https(kProductSiteHost),
        wss(kProductSiteHost), "http://127.0.0.1:*", "ws://127.0.0.1:*"}},
      // Narration plays from blob: addresses the page makes itself.
      {"media-src", {"'self'", "blob:"}},
  };
}

// Reads one version number. The whole part must be digits that fit 64 bits: "0" and "10" pass,
// while "", "01", "-1" and "1a" are refused. The comparison with the end of the part is what
// catches "1a", since from_chars stops quietly at the first character that is not a digit.
bool parse_number(std::string_view part, uint64_t& out) {
  if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  return ec == std::errc() && end == part.data() + part.size();
}

// Checks a dot-separated list of identifiers made of ASCII letters, digits and "-". With
// numeric_rule, an identifier that is all digits may not begin with a zero: "rc.01" is refused as
// a pre-release but accepted as build text, and "01a" passes in both because it is not a number.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  if (text.empty()) return false;
  size_t start = 0;
  // The bound includes text.size() so that a trailing dot is seen: for "a." the second round
  // starts at 2, finds an empty identifier and refuses the text.
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    bool digits = true;
    for (char c : id) {
      bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!alnum) return false;
      if (c < '0' || c > '9') digits = false;
    }
    if (numeric_rule && digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace

const std::vector<PolicyDirective>& security_policy_directives() {
  static const std::vector<PolicyDirective> directives = build_directives();
  return directives;
}

// Directives are parted by "; " and sources by spaces, so the text begins "default-src 'self';
// script-src 'self' 'unsafe-inline'".
const std::string& security_policy_text() {
  static const std::string text = [] {
    std::string out;
    for (const auto& d : security_policy_directives()) {
      if (!out.empty()) out += "; ";
      out += d.name;
      for (const auto& s : d.sources) out += " " + s;
    }
    return out;
  }();
  return text;
}

// Cuts the text from its right end inwards: build, then pre-release, then the three numbers.
// "1.2.3-rc.1+b5" leaves build "b5", pre_release "rc.1" and the numbers 1, 2 and 3. Any refusal
// quotes the whole text, not the part that failed.
Result<SemVer> parse_semver(const std::string& text) {
  auto bad = [&] { return fail("unexpected character in version \"" + text + "\""); };
  std::string_view rest = text;
  SemVer v;
  // The build goes first because it may hold dashes of its own: looking for the dash first would
  // read "1.2.3+a-b" as having the pre-release "b".
  size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return bad();
    rest = rest.substr(0, plus);
  }
  // Only the first dash divides, so "1.0.0-x-y" has the pre-release "x-y".
  size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release, true)) return bad();
    rest = rest.substr(0, dash);
  }
  uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    size_t dot = rest.find('.');
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return bad();
    if (!parse_number(rest.substr(0, dot), *parts[i])) return bad();
    if (!last) rest = rest.substr(dot + 1);
  }
  return v;
}

AppConfig make_app_config() {
  AppConfig c;
  c.product_name = kProductName;
  c.version = kVersionText;
  c.identifier = kAppIdentifier;
  c.page_folder = "../src";
  WindowSpec main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Deck";
  main.width = 1280;
  main.height = 720;
  main.min_width = 720;
  main.min_height = 480;
  c.windows.push_back(main);
  c.security_policy = security_policy_text();
  c.policy_exempt_directives = {"script-src", "style-src"};
  c.bundle_icons = {"icons/icon-32x32.png",   "icons/icon-64x64.png", "icons/icon-128x128.png",
                    "icons/icon-256x256.png", "icons/icon-512x512.png", "icons/icon.png",
                    "icons/icon.ico",         "icons/icon.icns"};
  c.deep_link_schemes = {"ovradeck"};
  // The marks in double braces stay as they are here; update_address fills them in.
  c.updater.endpoints = {https(kFamilySiteHost) + "/updates/deck/{{target}}/{{arch}}/{{current_version}}"};
  c.updater.public_key = kUpdatePublicKey;
  c.updater.windows_install_mode = "passive";
  return c;
}

Result<PackageFacts> make_package_facts() {
  auto version = parse_semver(kVersionText);
  if (!version) return version.failure();
  return PackageFacts{kProductName, *version, "", "", kPackageName};
}

std::string default_family_site() { return https(kFamilySiteHost); }

// A non-empty site takes the place of the endpoint's scheme and host, and the endpoint's path is
// kept; with an empty site the endpoint is used whole.
Result<std::string> update_address(const std::string& endpoint, const std::string& site,
                                   const std::string& target, const std::string& arch,
                                   const std::string& version) {
  // The endpoint's path: what follows "scheme://authority".
  size_t scheme_end = endpoint.find("://");
  // The search starts after "://" so that its own slashes are not taken for the path. An endpoint
  // without a scheme counts as all path, and one without a slash after its host has an empty path.
  size_t path_at = scheme_end == std::string::npos ? 0 : endpoint.find('/', scheme_end + 3);
  std::string path = path_at == std::string::npos ? std::string() : endpoint.substr(path_at);
  std::string out = site.empty() ? endpoint : site + path;
  const std::pair<std::string_view, const std::string*> fills[] = {
      {"{{target}}", &target}, {"{{arch}}", &arch}, {"{{current_version}}", &version}};
  for (const auto& [mark, value] : fills) {
    // Each search resumes after the value just put in, so a value that contains its own mark
    // cannot keep the loop going.
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value->size()))
      out.replace(at, mark.size(), *value);
  }
  // Tested on the finished address, so a site given with plain http is refused as well. The
  // comparison is case-sensitive.
  if (out.rfind("https://", 0) != 0) return fail("The update address must use https: " + out);
  return out;
}

}  // namespace ovra::window
