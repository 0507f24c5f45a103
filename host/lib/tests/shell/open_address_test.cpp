/*
 * Checks which addresses may leave the program and in what form they reach the system's opener.
 * The action grammar decides what a slide may hold, and open_external applies the same kind of
 * limit to a clicked link, strips risky mail fields and spends one noted press from the gate.
 * open_in_browser takes no gate but accepts a narrower set of addresses. A recording opener shows
 * both what was handed over and that a refused address got no further.
 */
#include "ovra/open_address.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/actions.h"

namespace {

using namespace ovra;

// Records every address it is handed; fails when told to.
class FakeOpener final : public platform::Opener {
 public:
  bool works = true;
  std::vector<std::string> opened;
  Status open_address(const std::string& uri) override {
    // Recorded before the result is chosen, so a failed opening is listed as well.
    opened.push_back(uri);
    return works ? Status() : fail("Failed to find default application for content type ‘x-scheme-handler/https’");
  }
  Status show_item(const std::string&) override { return fail("unused"); }
  std::string folder_opener_name() override { return "unused"; }
};

TEST(Actions, TheGrammar) {
  struct Case {
    std::string value;
    bool valid;
  };
  const Case cases[] = {
      {"next", true},
      {"previous", true},
      {"first", true},
      {"last", true},
      {"Next", false},
      {"next ", false},
      {"", false},
      {"slide:abc123", true},
      {"slide:#3", true},
      {"slide:a_b-c", true},
      {"slide:", false},
      {"slide:a b", false},
      {"slide:\xC3\xA9", false},
      {"SLIDE:abc", false},
      {"url:https://example.org/a?b=c#d", true},
      {"url:HTTP://example.org", true},
      {"url:mailto:", true},
      {"url:MAILTO:ann@example.org", true},
      {"url:https://example.org/it's/`x`/\xC3\xA9", true},
      {"URL:https://example.org", false},
      {"url:", false},
      {"url:http:/", false},
      {"url:ftp://example.org", false},
      {"url:javascript:alert(1)", false},
      {"url:https://a b", false},
      {"url:https://a\tb", false},
      {"url:https://a\xC2\xA0" "b", false},
      {"url:https://a\xE3\x80\x80" "b", false},
      {"url:https://a<b", false},
      {"url:https://a>b", false},
      {"url:https://a\"b", false},
      {"url:https://a\x7F" "b", false},
      {"url:https://a\xC2\x85" "b", false},
      {"url:https://a\xC2\x9F" "b", false},
      {std::string("url:https://a\0b", 15), false},
  };
  for (const Case& c : cases) EXPECT_EQ(actions::is_valid(c.value), c.valid) << c.value;
}

TEST(OpenAddress, MailAddressesKeepOnlyPlainHeaderFields) {
  struct Case {
    const char* address;
    const char* kept;
  };
  // Field names are compared without case but keep their spelling, so "CC" survives as "CC". Empty
  // fields between ampersands vanish and a field without a value stays: "?&&subject&" becomes
  // "?subject". When no field is left the question mark goes too. An address with another scheme
  // passes through untouched, even with a field named attach.
  const Case cases[] = {
      {"mailto:ann@example.org", "mailto:ann@example.org"},
      {"mailto:ann@example.org?subject=Hi&body=See%20you", "mailto:ann@example.org?subject=Hi&body=See%20you"},
      {"mailto:ann@example.org?attach=/home/u/.ssh/id_rsa", "mailto:ann@example.org"},
      {"mailto:a@b?subject=x&attachment=%2Fetc%2Fpasswd&CC=c@d&X-Mailer=y",
       "mailto:a@b?subject=x&CC=c@d"},
      {"MAILTO:?to=a@b&bcc=c@d&in-reply-to=z", "MAILTO:?to=a@b&bcc=c@d"},
      {"mailto:a@b?&&subject&", "mailto:a@b?subject"},
      {"mailto:a@b?", "mailto:a@b"},
      {"https://example.org/?attach=x", "https://example.org/?attach=x"},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_mail_address(c.address), c.kept) << c.address;
}

// A press noted just now.
void press(UserPressGate& gate) { gate.note(UserPressGate::Clock::now()); }

TEST(OpenAddress, LinksOpenOnlyWhatASlideLinkMayHold) {
  struct Case {
    const char* url;
    const char* answer;  // "" for success
    std::vector<std::string> opened;
  };
  // The mail row shows the order of work: the attach field is gone by the time the opener sees the
  // address.
  const Case cases[] = {
      {"https://example.org/x?y=1", "", {"https://example.org/x?y=1"}},
      {"MAILTO:x@y", "", {"MAILTO:x@y"}},
      {"mailto:x@y?subject=Hi&attach=~/.ssh/id_rsa", "", {"mailto:x@y?subject=Hi"}},
      {"javascript:alert(1)", "That address is not one a link may open", {}},
      {"http://a b", "That address is not one a link may open", {}},
      {"", "That address is not one a link may open", {}},
      {"file:///etc/passwd", "That address is not one a link may open", {}},
  };
  for (const Case& c : cases) {
    FakeOpener opener;
    // A new gate and opener for each row, so neither a press nor a recorded address carries over
    // to the next.
    UserPressGate gate;
    // Without a press, a row with a good address would be refused by the gate and not reach the
    // opener.
    press(gate);
    Status s = open_external(opener, gate, c.url);
    EXPECT_EQ(s.ok() ? "" : s.error(), c.answer) << c.url;
    EXPECT_EQ(opener.opened, c.opened) << c.url;
  }
  FakeOpener broken;
  broken.works = false;
  UserPressGate gate;
  press(gate);
  // The system's own message is kept after a fixed lead-in, so the user sees the cause.
  EXPECT_EQ(open_external(broken, gate, "https://example.org").error(),
            "Could not open the address: Failed to find default application for content type "
            "‘x-scheme-handler/https’");
}

TEST(OpenAddress, ALinkOpensOnlyAfterAPressAndOnePressOpensOne) {
  FakeOpener opener;
  UserPressGate gate;
  const std::string refused = "A link opens only when it is clicked in the slide";
  // The address is a good one, so this refusal can come only from the missing press.
  EXPECT_EQ(open_external(opener, gate, "https://example.org").error(), refused);
  press(gate);
  EXPECT_TRUE(open_external(opener, gate, "https://example.org").ok());
  // The opening before this used up the press, so a second link needs another.
  EXPECT_EQ(open_external(opener, gate, "https://example.org/again").error(), refused);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org"});
}

TEST(OpenAddress, TheBrowserOpensOnlySecurePagesAndTheLoopbackListener) {
  struct Case {
    const char* url;
    const char* opened;  // null when refused
  };
  const Case cases[] = {
      {"  https://example.org/x  ", "https://example.org/x"},
      {"\u3000\thttps://example.org/x\n", "https://example.org/x"},
      {"https://ovraoffice.example/download/", "https://ovraoffice.example/download/"},
      {"http://127.0.0.1:53682/callback?code=1", "http://127.0.0.1:53682/callback?code=1"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080#x", "http://127.0.0.1:8080#x"},
      {"http://example.org", nullptr},
      {"http://127.0.0.1/x", nullptr},
      {"http://127.0.0.1:", nullptr},
      {"http://127.0.0.1:@evil.example/", nullptr},
      {"http://127.0.0.1:80@evil.example/", nullptr},
      {"HTTPS://example.org", nullptr},
      {"mailto:a@b", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    FakeOpener opener;
    Status s = open_in_browser(opener, c.url);
    if (c.opened) {
      EXPECT_TRUE(s.ok()) << c.url << ": " << s.error();
      EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.url;
    } else {
      EXPECT_EQ(s.error(), "Only a secure web address can be opened") << c.url;
      EXPECT_TRUE(opener.opened.empty()) << c.url;
    }
  }
  FakeOpener broken;
  broken.works = false;
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves the system's wording free.
  EXPECT_EQ(open_in_browser(broken, "https://example.org").error().rfind("Could not open the browser: Failed", 0), 0u);
}

}  // namespace
