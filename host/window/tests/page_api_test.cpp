/*
 * Checks the text protocol between the pages and the host, and the scripts that give a page its
 * side of it. read_host_message takes a message, the address of the view it came from and the key,
 * and yields a command with its arguments or an error. Replies go back as text whose first letter
 * tells the kind, and events as a script to run in the page. The last tests fill the key and other
 * facts into the scripts and make new keys.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovra/window/byte_pieces.h"
#include "ovra/window/page_api.h"

namespace {

using ovra::window::read_host_message;

// As long as a key from make_invoke_key, which has 64 hex digits.
const std::string kKey(64, 'a');
const std::string kPage = "ovra-app://localhost/index.html";

TEST(HostChannel, OnlyOurPagesWithTheKeyAreHeard) {
  struct Case {
    const char* what;
    std::string view;
    std::string message;
    bool accepted;
  };
  // The raw strings are cut open around the key so that its value stands in the JSON. Rows that
  // use this message try out the address; the others keep our page's address and spoil the
  // message.
  const std::string good = R"({"key":")" + kKey + R"(","cmd":"get_total_slides","args":{}})";
  const std::vector<Case> cases = {
      {"our page with the key", kPage, good, true},
      {"our page, query and fragment", "ovra-app://localhost/presenter.html?slide=2#x", good, true},
      {"no key", kPage, R"({"cmd":"get_total_slides","args":{}})", false},
      {"wrong key", kPage, R"({"key":")" + std::string(64, 'b') + R"(","cmd":"x"})", false},
      {"key one short", kPage, R"({"key":")" + std::string(63, 'a') + R"(","cmd":"x"})", false},
      {"key not text", kPage, R"({"key":1,"cmd":"x"})", false},
      {"loopback page", "http://127.0.0.1:8080/p.html", good, false},
      {"other host on our scheme", "ovra-app://evil/index.html", good, false},
      {"our host with a port", "ovra-app://localhost:1/index.html", good, false},
      {"look-alike host", "ovra-app://localhost.example/index.html", good, false},
      {"about:blank", "about:blank", good, false},
      {"no address", "", good, false},
      {"not JSON", kPage, "get_total_slides", false},
      {"not an object", kPage, R"(["get_total_slides"])", false},
      {"no command", kPage, R"({"key":")" + kKey + R"("})", false},
  };
  for (const auto& c : cases) {
    auto m = read_host_message(c.message, c.view, kKey);
    EXPECT_EQ(m.ok(), c.accepted) << c.what << (m.ok() ? "" : ": " + m.error());
  }
}

TEST(HostChannel, ArgumentsAndBytes) {
  auto m = read_host_message(R"({"key":")" + kKey + R"(","cmd":"save_slide","args":{"index":2,"html":"<p>"}})", kPage,
                             kKey);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->command, "save_slide");
  // args is a variant that holds JSON or bytes. std::get throws when the other kind is inside, so
  // these lines check the kind as well as the value.
  EXPECT_EQ(std::get<ovra::json::Value>(m->args), ovra::json::Value({{"index", 2}, {"html", "<p>"}}));

  auto none = read_host_message(R"({"key":")" + kKey + R"(","cmd":"x"})", kPage, kKey);
  ASSERT_TRUE(none.ok());
  // A message without args counts as one with an empty object.
  EXPECT_EQ(std::get<ovra::json::Value>(none->args), ovra::json::Value::object());

  auto bytes = read_host_message(R"({"key":")" + kKey + R"(","cmd":"save_recording","bytes":"AAEC/w=="})", kPage, kKey);
  ASSERT_TRUE(bytes.ok());
  // AAEC is 0, 1, 2 and /w== is the single byte 255.
  EXPECT_EQ(std::get<ovra::Bytes>(bytes->args), ovra::Bytes({0, 1, 2, 255}));

  // One character is no whole base64 group, so the message is refused rather than given empty
  // bytes.
  EXPECT_FALSE(read_host_message(R"({"key":")" + kKey + R"(","cmd":"x","bytes":"A"})", kPage, kKey).ok());
}

// Byte buffers cross beside the text, named under "binary" by the keys they
// stand for, which the text's arguments then lack.
TEST(HostChannel, ByteFieldsAreNamedOnceAndNotAlsoGivenInTheText) {
  struct Case {
    const char* what;
    std::string rest;  // the message after its key
    std::vector<std::string> binary;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"one field", R"("cmd":"w","args":{"path":"/a"},"binary":["data"])", {"data"}},
      {"two fields in their order", R"("cmd":"w","args":{},"binary":["b","a"])", {"b", "a"}},
      {"none named", R"("cmd":"w","args":{})", {}},
      {"a key named twice", R"("cmd":"w","args":{},"binary":["data","data"])", {}},
      {"a key also in the text", R"("cmd":"w","args":{"data":[1]},"binary":["data"])", {}},
      {"an empty key", R"("cmd":"w","args":{},"binary":[""])", {}},
      {"not a list", R"("cmd":"w","args":{},"binary":"data")", {}},
      {"a key not text", R"("cmd":"w","args":{},"binary":[1])", {}},
      {"arguments not an object", R"("cmd":"w","args":[1],"binary":["data"])", {}},
      {"beside a whole byte payload", R"("cmd":"w","bytes":"AAE=","binary":["data"])", {}},
  };
  for (const auto& c : cases) {
    auto m = read_host_message(R"({"key":")" + kKey + "\"," + c.rest + "}", kPage, kKey);
    // An empty list stands for refusal, except in the row that names no byte fields, where it is
    // the accepted answer. That row is known by its text in what, so rewording it there alone
    // breaks the test.
    const bool accepted = !c.binary.empty() || std::string(c.what) == "none named";
    ASSERT_EQ(m.ok(), accepted) << c.what << (m.ok() ? "" : ": " + m.error());
    if (m.ok()) { EXPECT_EQ(m->binary, c.binary) << c.what; }
  }
}

// A byte field put in pieces beforehand is named by its put's id, one for
// each field, in the same order.
TEST(HostChannel, PiecesNameOnePutForEachByteField) {
  struct Case {
    const char* what;
    std::string rest;
    std::vector<uint64_t> pieces;  // empty: refused
  };
  // Ids answer the binary keys by position, so 9 belongs to b and 8 to a, and a list of another
  // length is refused. No accepted row has an empty list here, so empty can stand for refused
  // without exception.
  const std::vector<Case> cases = {
      {"one field", R"("cmd":"w","args":{},"binary":["data"],"pieces":[4])", {4}},
      {"two fields", R"("cmd":"w","args":{},"binary":["b","a"],"pieces":[9,8])", {9, 8}},
      {"one short", R"("cmd":"w","args":{},"binary":["b","a"],"pieces":[9])", {}},
      {"without byte fields", R"("cmd":"w","args":{},"pieces":[1])", {}},
      {"an id not a number", R"("cmd":"w","args":{},"binary":["data"],"pieces":["4"])", {}},
      {"a negative id", R"("cmd":"w","args":{},"binary":["data"],"pieces":[-4])", {}},
      {"not a list", R"("cmd":"w","args":{},"binary":["data"],"pieces":4)", {}},
  };
  for (const auto& c : cases) {
    auto m = read_host_message(R"({"key":")" + kKey + "\"," + c.rest + "}", kPage, kKey);
    ASSERT_EQ(m.ok(), !c.pieces.empty()) << c.what << (m.ok() ? "" : ": " + m.error());
    if (m.ok()) { EXPECT_EQ(m->pieces, c.pieces) << c.what; }
  }
}

TEST(HostChannel, RepliesAsThePageReadsThem) {
  // The first letter is the kind: J for JSON, E for an error, B for base64 bytes, where 1, 2, 3
  // become AQID.
  EXPECT_EQ(ovra::window::encode_json_reply(R"({"a":1})"), R"(J{"a":1})");
  EXPECT_EQ(ovra::window::encode_error_reply("Command no_such not found"), "ECommand no_such not found");
  EXPECT_EQ(ovra::window::encode_bytes_reply({1, 2, 3}), "BAQID");
  // The payload is encoded twice, to JSON and then as a string literal in the script, so the quote
  // inside the id ends up behind three backslashes. The keys come out sorted, change before id,
  // although id was given first.
  EXPECT_EQ(ovra::window::event_delivery_script("file-changed", {{"id", "a\"b"}, {"change", "removed"}}),
            R"((function(s){if(s&&s.__deliver)s.__deliver("file-changed","{\"change\":\"removed\",\"id\":\"a\\\"b\"}",null);})(window.__OVRA_SHELL__);)");
  // With a label as third argument the script passes that label where the call above passes null.
  EXPECT_EQ(ovra::window::event_delivery_script("presenter-cmd", {{"cmd", "exit"}}, "presenter"),
            R"((function(s){if(s&&s.__deliver)s.__deliver("presenter-cmd","{\"cmd\":\"exit\"}","presenter");})(window.__OVRA_SHELL__);)");
}

TEST(PageApi, FiveScriptsWithTheFactsFilledIn) {
  const std::string canvas(64, 'd');
  ovra::window::PageApiFacts facts{kKey, "main", "OvraDeck", "0.8.1", "com.ovraoffice.deck", canvas};
  auto scripts = ovra::window::page_api_scripts(facts);
  ASSERT_EQ(scripts.size(), 5u);
  std::vector<std::string> names;
  // page_api_sources lists the test clock too, so it has six entries where page_api_scripts gives
  // five.
  for (const auto& s : ovra::window::page_api_sources()) names.emplace_back(s.name);
  EXPECT_EQ(names, std::vector<std::string>({"core", "deep-link", "dialog", "process", "updater", "test-clock"}));
  // The test clock is a test's, never injected with the others.
  for (const auto& s : scripts) EXPECT_EQ(s.find("__OVRA_TEST_CLOCK__"), std::string::npos);
  const std::string held = ovra::window::test_clock_script(true), running = ovra::window::test_clock_script(false);
  EXPECT_NE(held.find("__OVRA_TEST_CLOCK__"), std::string::npos);
  // The flag is the argument of the call that closes the script, so the tail alone shows which
  // value was filled in.
  EXPECT_TRUE(held.ends_with("})(true);\n")) << held.substr(held.size() - 20);
  EXPECT_TRUE(running.ends_with("})(false);\n"));
  // The placeholder must be gone; the facts stand in the core script as JSON, which the searches
  // below look for field by field.
  EXPECT_EQ(scripts[0].find("__OVRA_FACTS__"), std::string::npos);
  EXPECT_NE(scripts[0].find(R"("key":")" + kKey + "\""), std::string::npos);
  EXPECT_NE(scripts[0].find(R"("origin":"ovra-app://localhost")"), std::string::npos);
  EXPECT_NE(scripts[0].find(R"("version":"0.8.1")"), std::string::npos);
  EXPECT_NE(scripts[0].find(R"("canvasKey":")" + canvas + "\""), std::string::npos);
  // The page learns the size of a piece from the host, which reads pieces of that size.
  EXPECT_NE(scripts[0].find(R"("pieceChars":)" + std::to_string(ovra::window::kPieceChars)), std::string::npos);
  // Only the core script holds the key.
  for (size_t i = 1; i < scripts.size(); ++i) EXPECT_EQ(scripts[i].find(kKey), std::string::npos);
}

TEST(PageApi, InvokeKeysAreFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto k = ovra::window::make_invoke_key();
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(k->size(), 64u);
    EXPECT_EQ(k->find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(*k);
  }
  // A set drops duplicates, so eight entries mean eight different keys.
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
