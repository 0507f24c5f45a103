/*
 * Pins down the built-in configuration: the security policy, the identity and main window, version
 * parsing and the update address. The expected values are written out as literals, so a deliberate
 * change to the configuration, such as a new version number, has to be made here as well. The
 * version and address tests run tables of accepted and refused inputs, and print the input when a
 * row fails.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/app_config.h"

namespace {

using ovra::window::SemVer;

// Keeps empty pieces, so a doubled or trailing separator in the policy text would show up as an
// extra entry and fail the comparison.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  out.push_back(text.substr(start));
  return out;
}

TEST(AppConfig, PolicyTextListsTheDirectivesAndSourcesInOrder) {
  const std::string& text = ovra::window::security_policy_text();
  const std::vector<std::string> want = {
      "default-src 'self'",
      "script-src 'self' 'unsafe-inline'",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob: ovra-app://localhost/.deck/",
      "font-src 'self' data:",
      "connect-src 'self' ipc: https://ovraoffice.example wss://ovraoffice.example https://deck.ovraoffice.example "
      "wss://deck.ovraoffice.example http://127.0.0.1:* ws://127.0.0.1:*",
      "media-src 'self' blob:",
  };
  // Compares whole lists, so a directive that is missing, added or out of order fails, as does a
  // source in another order.
  EXPECT_EQ(split(text, "; "), want);
  EXPECT_NE(text.back(), ';');
  // Under the Content Security Policy standard, a hash or nonce in a source list makes browsers
  // ignore 'unsafe-inline', so one slipping in would block the inline scripts or styles the policy
  // allows.
  EXPECT_EQ(text.find("sha256-"), std::string::npos);
  EXPECT_EQ(text.find("nonce-"), std::string::npos);
  EXPECT_EQ(ovra::window::make_app_config().security_policy, text);
}

TEST(AppConfig, IdentityAndTheMainWindow) {
  auto c = ovra::window::make_app_config();
  EXPECT_EQ(c.product_name, "OvraDeck");
  EXPECT_EQ(c.version, "0.8.1");
  EXPECT_EQ(c.identifier, "com.ovraoffice.deck");
  // ASSERT rather than EXPECT, because the next line takes a reference to the first window and
  // must not run on an empty list.
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Deck");
  EXPECT_EQ(std::vector<int>({w.width, w.height, w.min_width, w.min_height}), std::vector<int>({1280, 720, 720, 480}));
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations && w.create);
  EXPECT_TRUE(w.visible && w.focus && !w.skip_taskbar);
  EXPECT_FALSE(w.maximized || w.fullscreen || w.transparent || w.always_on_top);
  EXPECT_EQ(c.policy_exempt_directives, std::vector<std::string>({"script-src", "style-src"}));
  EXPECT_EQ(c.updater.public_key.size(), 152u);
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
  auto facts = ovra::window::make_package_facts();
  ASSERT_TRUE(facts.ok());
  EXPECT_EQ(facts->name, "OvraDeck");
  EXPECT_EQ(facts->package_name, "ovradeck");
  // The package facts must give the same version as the configuration's text above, here in parsed
  // form.
  EXPECT_EQ(facts->version, (SemVer{0, 8, 1, "", ""}));
}

TEST(AppConfig, SemanticVersions) {
  struct Case {
    const char* text;
    bool ok;
    SemVer want;
  };
  const std::vector<Case> cases = {
      {"0.8.1", true, {0, 8, 1, "", ""}},
      {"10.20.30", true, {10, 20, 30, "", ""}},
      {"1.0.0-rc.1+build.5", true, {1, 0, 0, "rc.1", "build.5"}},
      {"1.0.0+007", true, {1, 0, 0, "", "007"}},
      {"1.0", false, {}},
      {"1.0.0.0", false, {}},
      {"01.0.0", false, {}},
      {"1.0.0-01", false, {}},
      {"1.0.0-", false, {}},
      {"1..0", false, {}},
      {"v1.0.0", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto v = ovra::window::parse_semver(c.text);
    EXPECT_EQ(v.ok(), c.ok) << c.text;
    // The parsed value is read only when parsing succeeded; a wrong outcome has already been
    // reported by the line above.
    if (c.ok && v.ok()) {
      EXPECT_EQ(*v, c.want) << c.text;
    }
  }
}

TEST(AppConfig, UpdateAddressIsFilledInAndHttpsOnly) {
  auto c = ovra::window::make_app_config();
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  const std::string& endpoint = c.updater.endpoints[0];
  // An empty site stands for the default one, so the first two rows expect the same address. A
  // site may carry a port or a path, which stays in front of the update path.
  struct Case {
    std::string site;
    std::string want;  // "" when refused
  } cases[] = {
      {"", "https://ovraoffice.example/updates/deck/linux/x86_64/0.8.1"},
      {ovra::window::default_family_site(), "https://ovraoffice.example/updates/deck/linux/x86_64/0.8.1"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443/updates/deck/linux/x86_64/0.8.1"},
      {"https://x.example/family", "https://x.example/family/updates/deck/linux/x86_64/0.8.1"},
      {"http://127.0.0.1:8080", ""},
      {"ftp://x.example", ""},
      {"x.example", ""},
  };
  for (const auto& k : cases) {
    auto a = ovra::window::update_address(endpoint, k.site, "linux", "x86_64", "0.8.1");
    // An empty want means refusal, and the error must then show the complete filled-in address,
    // not just the site.
    EXPECT_EQ(a.ok(), !k.want.empty()) << k.site;
    if (a.ok()) EXPECT_EQ(*a, k.want) << k.site;
    else EXPECT_EQ(a.error(), "The update address must use https: " + k.site + "/updates/deck/linux/x86_64/0.8.1");
  }
  // Here the endpoint itself is plain http, so it is refused even with no site given.
  EXPECT_FALSE(ovra::window::update_address("http://ovraoffice.example/u/{{target}}", "", "linux", "x", "1").ok());
}

}  // namespace
