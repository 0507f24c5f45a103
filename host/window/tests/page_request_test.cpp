/*
 * Checks how a request path becomes an answer, on a small table built here so that the outcome
 * does not hang on the real pages. Pages compresses the texts of kFiles into table rows;
 * answer_page_request finds a row and gives its plain body, content type and policy, which are
 * compared with what went in. Further tests check smaller steps: the path cut from an address and
 * the type found from path and contents.
 */
#include <brotli/encode.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/app_config.h"
#include "ovra/window/page_request.h"

namespace {

using ovra::window::PageFile;

// A small table of our own, compressed the way the build does it.
class Pages {
 public:
  explicit Pages(const std::map<std::string, std::string>& files) {
    // A std::map walks its keys in order, so the rows come out sorted by path, as those of the
    // real table are.
    for (const auto& [path, plain] : files) {
      // Brotli's own upper bound plus 16 spare bytes. size is the room offered and, after the
      // call, the length written, which is why packed is cut to it.
      size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
      std::string packed(size, '\0');
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                            reinterpret_cast<const uint8_t*>(plain.data()), &size,
                            reinterpret_cast<uint8_t*>(packed.data()));
      packed.resize(size);
      paths_.push_back(path);
      packed_.push_back(packed);
      plain_sizes_.push_back(plain.size());
    }
    // A second pass, once the vectors have stopped growing. The rows point into packed_, and
    // growth could move the bytes of a short string and leave earlier rows dangling. For the same
    // reason this object has to outlive the table it gives out.
    for (size_t i = 0; i < paths_.size(); ++i)
      table_.push_back({paths_[i], reinterpret_cast<const uint8_t*>(packed_[i].data()), packed_[i].size(),
                        plain_sizes_[i]});
  }
  ovra::window::PageTable table() const { return table_; }

 private:
  std::vector<std::string> paths_, packed_;
  std::vector<size_t> plain_sizes_;
  std::vector<PageFile> table_;
};

const std::map<std::string, std::string> kFiles = {
    {"/deck/index.html", "<p>deck folder page</p>"},
    {"/index.html", "<!doctype html><title>Deck</title>"},
    {"/main.js", "window.main = 1;"},
    {"/presenter.html", "<!doctype html><title>Presenter</title>"},
    {"/style.css", "body{margin:0}"},
    {"/vendor/icons/LICENSE-bootstrap-icons", "The MIT License"},
    {"/vendor/icons/icon-data.json", "{\"icons\":[]}"},
    {"/vendor/icons/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest"},
    {"/vendor/ünï.js", "1"},
};

TEST(PageRequest, ResolutionTable) {
  Pages pages(kFiles);
  const std::string policy = ovra::window::security_policy_text();
  struct Case {
    const char* request;
    int status;
    const char* served;
    const char* type;
    bool policy;
  };
  // /presenter finds presenter.html and /deck the index.html in its folder. %73 is the letter s,
  // so /%73tyle.css finds the style sheet. %ff is not valid UTF-8 and %zz is no escape; like other
  // paths that fit nothing, they get the main page with status 200, and with it the policy.
  const std::vector<Case> cases = {
      {"/", 200, "/index.html", "text/html", true},
      {"", 200, "/index.html", "text/html", true},
      {"/index.html", 200, "/index.html", "text/html", true},
      {"/index.html/", 200, "/index.html", "text/html", true},
      {"/presenter.html", 200, "/presenter.html", "text/html", true},
      {"/presenter", 200, "/presenter.html", "text/html", true},
      {"/deck", 200, "/deck/index.html", "text/html", true},
      {"/deck/", 200, "/deck/index.html", "text/html", true},
      {"/%73tyle.css", 200, "/style.css", "text/css", false},
      {"/style.css", 200, "/style.css", "text/css", false},
      {"/main.js", 200, "/main.js", "text/javascript", false},
      {"/vendor/icons/icon-data.json", 200, "/vendor/icons/icon-data.json", "application/json", false},
      {"/vendor/icons/logo.png", 200, "/vendor/icons/logo.png", "image/png", false},
      {"/vendor/icons/LICENSE-bootstrap-icons", 200, "/vendor/icons/LICENSE-bootstrap-icons", "text/plain", false},
      {"/vendor/%C3%BCn%C3%AF.js", 200, "/vendor/ünï.js", "text/javascript", false},
      {"/no/such/page", 200, "/index.html", "text/html", true},
      {"/no/such.html", 200, "/index.html", "text/html", true},
      {"/%ff", 200, "/index.html", "text/html", true},
      {"/%zz", 200, "/index.html", "text/html", true},
      // A missing script or style sheet is a fault to see, not a page.
      {"/no/such.js", 404, "", "text/plain", false},
      {"/missing.css", 404, "", "text/plain", false},
      {"/Index.html", 200, "/index.html", "text/html", true},
  };
  for (const auto& c : cases) {
    auto r = ovra::window::answer_page_request(pages.table(), c.request, policy);
    EXPECT_EQ(r.status, c.status) << c.request;
    EXPECT_EQ(r.served_path, c.served) << c.request;
    EXPECT_EQ(r.content_type, c.type) << c.request;
    EXPECT_EQ(r.security_policy.has_value(), c.policy) << c.request;
    if (c.policy && r.security_policy) {
      EXPECT_EQ(*r.security_policy, policy) << c.request;
    }
    if (c.status == 200) {
      // A 200 carries the plain text, not the Brotli bytes of the table.
      EXPECT_EQ(r.body, kFiles.at(c.served)) << c.request;
    }
  }
}

TEST(PageRequest, MissesGoToTheDebugLogOnly) {
  Pages pages(kFiles);
  std::vector<std::string> log;
  // The last argument receives a line for a name not found: here just one, for /presenter,
  // although the request then succeeds with presenter.html.
  auto r = ovra::window::answer_page_request(pages.table(), "/presenter", "p",
                                             [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(r.served_path, "/presenter.html");
  EXPECT_EQ(log, std::vector<std::string>({"page file /presenter not found"}));
}

TEST(PageRequest, PathOfAnAddress) {
  struct Case {
    const char* address;
    const char* path;
  };
  // Query and fragment are cut off, but escapes stay: %20 is not decoded at this step. An address
  // that ends at its host gives an empty path, which the resolution table above answers with the
  // main page.
  const std::vector<Case> cases = {
      {"ovra-app://localhost/presenter.html?slide=7", "/presenter.html"},
      {"ovra-app://localhost/", "/"},
      {"ovra-app://localhost", ""},
      {"ovra-app://localhost?x=1", ""},
      {"ovra-app://localhost/a/b.css#top", "/a/b.css"},
      {"ovra-app://localhost/a%20b.js", "/a%20b.js"},
  };
  for (const auto& c : cases) EXPECT_EQ(ovra::window::address_path(c.address), c.path) << c.address;
}

TEST(PageRequest, ContentTypeBySignatureThenExtension) {
  struct Case {
    const char* path;
    std::string contents;
    const char* type;
  };
  // A known signature wins over the extension, so PNG bytes under /a.json are image/png; otherwise
  // the extension decides. The RIFF text needs its length given, since a plain C string would end
  // at the first zero byte: RIFF, four zeros, WEBP and VP8 with its space make 16.
  const std::vector<Case> cases = {
      {"/a.html", "<p>", "text/html"},
      {"/a.css", "", "text/css"},
      {"/a.js", "", "text/javascript"},
      {"/a.json", "{}", "application/json"},
      {"/a.svg", "<svg/>", "image/svg+xml"},
      {"/a.json", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"/x", "GIF89a...", "image/gif"},
      {"/x.bin", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"/f", "wOF2....", "font/woff2"},
      {"/README.md", "# Icons", "text/markdown"},
      {"/LICENSE", "MIT", "text/plain"},
      {"/blob.xyz", "???", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(ovra::window::content_type_for(c.path, c.contents), c.type) << c.path;
}

}  // namespace
