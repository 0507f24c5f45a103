/*
 * Tests the updater from the signature format up to replacing a program folder on disk. The first
 * tests call the parsing and checking functions directly with made-up keys and answers. The
 * fixture tests then run check and download_and_install against a local https server, with a
 * throwaway copy of the program in a temporary folder. An install needs an earlier check that
 * found an offer, so those tests set the server's routes, check, and only then install.
 */
#include "ovra/window/updater.h"

#include <gtest/gtest.h>

#include "ovra/window/self_install.h"
#include "update_fixture.h"

namespace {

using namespace update_test;
using ovra::window::CopyFacts;
using ovra::window::OfferedUpdate;
using ovra::window::UpdateNotice;
using ovra::window::Updater;
using ovra::window::UpdaterSetup;

// This copy's system, machine and version reappear in kFeedPath and in the signature comments
// below, so a change here has to be made there as well.
const CopyFacts kCopy{"linux", "x86_64", "0.8.1"};
const std::string kFeedPath = "/updates/deck/linux/x86_64/0.8.1";
// The trusted comment of a good signature. Version, target and arch must match the offer. The file
// name is not held against the download, since the install test serves the package as
// /deck-1.2.3.zip and still succeeds.
const std::string kSigned = "timestamp:1700000000 file:deck.zip version:1.2.3 target:linux arch:x86_64";

// The values are pasted in without JSON escaping, so they must not contain quotes or backslashes.
// Base64 signatures meet that.
std::string feed_json(const std::string& version, const std::string& url, const std::string& signature) {
  return R"({"version":")" + version + R"(","url":")" + url + R"(","signature":")" + signature +
         R"(","notes":"Faster saves","pub_date":"2026-11-20T04:40:14Z"})";
}

// A package that passes as a whole copy: the ovradeck-copy marker, an executable bin/ovradeck and
// the window library. The refusal cases further down leave out one or more of these. Entries
// without a mode get the plain file mode 0100644.
std::string new_package() {
  return make_zip({{"bin/", "", 040755},
                   {"bin/ovradeck", "#!/bin/sh\necho 1.2.3\n", 0100755},
                   {"lib/ovradeck/ovradeck-window.so", "window 1.2.3"},
                   {"ovradeck-copy", "This folder is one copy of OvraDeck.\n"},
                   {"share/new.txt", "new"}});
}

// ---- signatures -------------------------------------------------------------

TEST(Minisign, ASignatureHoldsOnlyForItsKeyItsFileAndItsComment) {
  // The forger carries our key id with a different key, so it gets past the comparison of ids and
  // has to be caught by the signature arithmetic. That is why its expected errors differ from
  // those of the plain other key.
  SigningKey ours(1), other(2), forger(3);
  forger.take_id_of(ours);
  auto key = ovra::window::read_minisign_key(ours.public_key());
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string file = "the package's bytes";
  auto digest_of = [](const std::string& bytes) {
    ovra::window::Blake2b512 h;
    h.update({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return h.finish();
  };
  struct Case {
    const char* what;
    std::string signature;
    std::string file;
    std::string signer_says;  // "" when check_signer passes
    std::string file_says;    // "" when check_file_signature passes
  } cases[] = {
      {"the digest form", ours.sign(file, kSigned), file, "", ""},
      {"the older form over the bytes", ours.sign(file, kSigned, false), file, "", ""},
      {"another key", other.sign(file, kSigned), file, "That update is not signed with this program's key",
       "That update is not signed with this program's key"},
      {"another key under our key's id", forger.sign(file, kSigned), file, "That update's signature is not valid",
       "That update was changed after it was signed"},
      {"a file changed after signing", ours.sign(file, kSigned), file + "!", "",
       "That update was changed after it was signed"},
      {"the older form, changed", ours.sign(file, kSigned, false), "x" + file, "",
       "That update was changed after it was signed"},
  };
  // Two separate checks run on every case. check_signer covers the key id and the signed comment
  // without seeing the file, so a changed file still passes it and fails only in
  // check_file_signature.
  for (const Case& c : cases) {
    auto signature = ovra::window::read_minisign_signature(c.signature);
    ASSERT_TRUE(signature.ok()) << c.what;
    EXPECT_EQ(signature->trusted_comment, kSigned) << c.what;
    auto signer = ovra::window::check_signer(*key, *signature);
    EXPECT_EQ(signer.ok() ? "" : signer.error(), c.signer_says) << c.what;
    // The older form is signed over the file's bytes and not over their digest, so the check also
    // needs a way to get the whole file.
    auto whole = [&]() -> ovra::Result<std::string> { return c.file; };
    auto holds = ovra::window::check_file_signature(*key, *signature, digest_of(c.file), whole);
    EXPECT_EQ(holds.ok() ? "" : holds.error(), c.file_says) << c.what;
  }

  // A trusted comment changed after signing.
  std::string text = *ovra::base64_decode(ours.sign(file, kSigned));
  // Both texts are 13 characters long, so only the version changes. The signature over the file
  // stays as it was, and the one over signature and comment no longer holds.
  text.replace(text.find("version:1.2.3"), 13, "version:9.9.9");
  auto changed = ovra::window::read_minisign_signature(ovra::base64_encode(text));
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(ovra::window::check_signer(*key, *changed).error(), "That update's signature is not valid");
}

TEST(Minisign, TextsThatAreNoSignatureOrKeyAreRefused) {
  SigningKey ours(1);
  std::string good = *ovra::base64_decode(ours.sign("x", kSigned));
  // The same file with an algorithm that is neither "Ed" nor "ED".
  size_t first = good.find('\n') + 1, second = good.find('\n', first);
  // The second line of the file is base64 of the two algorithm letters, the key id and the
  // signature. Changing the second letter turns "ED" into "EX" and leaves the rest well formed, so
  // the algorithm is the only thing to refuse.
  std::string raw = *ovra::base64_decode(good.substr(first, second - first));
  raw[1] = 'X';
  std::string wrong_algorithm = good.substr(0, first) + ovra::base64_encode(raw) + good.substr(second);
  // In order: text that is no base64, a file that ends after its first line, one cut off before
  // its trusted comment, and the unknown algorithm. The cut uses rfind because "untrusted comment"
  // in the first line also contains the words searched for.
  for (const std::string& text :
       {std::string("not base64 at all!"), ovra::base64_encode("untrusted comment: x\n"),
        ovra::base64_encode(good.substr(0, good.rfind("trusted comment"))), ovra::base64_encode(wrong_algorithm)}) {
    auto s = ovra::window::read_minisign_signature(text);
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error(), "That update's signature could not be read");
  }
  // The second line is far too short for the 42 bytes of a key: 2 for the algorithm, 8 for the id
  // and 32 for the key itself.
  EXPECT_FALSE(ovra::window::read_minisign_key(ovra::base64_encode("untrusted comment: x\nRWQ=\n")).ok());
  // The key the program is built with reads.
  EXPECT_TRUE(ovra::window::read_minisign_key(ovra::window::make_app_config().updater.public_key).ok());
}

// ---- the feed's answer -----------------------------------------------------

TEST(UpdateFeed, VersionsCompareBySemanticPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"1.2.3", "1.2.3", 0},         {"1.2.4", "1.2.3", 1},          {"1.10.0", "1.9.9", 1},
      {"2.0.0", "1.99.99", 1},       {"1.0.0-rc.1", "1.0.0", -1},    {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1}, {"1.0.0-beta.11", "1.0.0-beta.2", 1},
      {"1.0.0+build.5", "1.0.0", 0}, {"0.8.1", "0.8.10", -1},
  };
  // Every pair is compared both ways round, so the order must be symmetric and the result exactly
  // -1, 0 or 1. Number parts compare as numbers, which puts beta.11 above beta.2 and 0.8.10 above
  // 0.8.1, and build data after "+" does not count.
  for (const Case& c : cases) {
    auto a = ovra::window::parse_semver(c.a);
    auto b = ovra::window::parse_semver(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << c.a << " " << c.b;
    EXPECT_EQ(ovra::window::compare_versions(*a, *b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(ovra::window::compare_versions(*b, *a), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(UpdateFeed, OnlyANewerVersionSignedForThisCopyIsOffered) {
  SigningKey ours(1), other(2);
  auto key = *ovra::window::read_minisign_key(ours.public_key());
  const std::string url = "https://127.0.0.1:1/deck-1.2.3.zip";
  // The signed bytes "pkg" match no real package, which is fine here: reading the feed's answer
  // involves only the signed comment, as the file has not been downloaded yet.
  auto signed_as = [&](const std::string& comment) { return ours.sign("pkg", comment); };
  struct Case {
    const char* what;
    long status;
    std::string body;
    std::string says;  // "" when answered; "none" when nothing is offered
  } cases[] = {
      {"204 for a current copy", 204, "", "none"},
      {"the same version", 200, feed_json("0.8.1", url, signed_as("version:0.8.1 target:linux arch:x86_64")), "none"},
      {"an older version", 200, feed_json("0.7.9", url, signed_as("version:0.7.9 target:linux arch:x86_64")), "none"},
      {"a newer version, signed for it", 200, feed_json("1.2.3", url, signed_as(kSigned)), ""},
      {"signed for another version", 200,
       feed_json("1.2.3", url, signed_as("version:1.2.2 target:linux arch:x86_64")),
       "That update's signature does not name version 1.2.3 for linux x86_64"},
      {"signed for another machine", 200,
       feed_json("1.2.3", url, signed_as("version:1.2.3 target:linux arch:aarch64")),
       "That update's signature does not name version 1.2.3 for linux x86_64"},
      {"signed by another key", 200, feed_json("1.2.3", url, other.sign("pkg", kSigned)),
       "That update is not signed with this program's key"},
      {"a download over http", 200, feed_json("1.2.3", "http://127.0.0.1:1/deck.zip", signed_as(kSigned)),
       "The update's address must use https: http://127.0.0.1:1/deck.zip"},
      {"a missing signature", 200, R"({"version":"1.2.3","url":")" + url + R"("})",
       "The update server's answer could not be read: missing field `signature`"},
      {"a version that is none", 200, feed_json("one", url, signed_as(kSigned)),
       "The update server's answer could not be read: unexpected character in version \"one\""},
      {"a server fault", 500, "oops", "The update server answered 500"},
  };
  // An answer has three outcomes: an offer, a success that holds nothing, and an error. Being up
  // to date is the second of these and not a failure, so the "none" cases must be ok and empty.
  for (const Case& c : cases) {
    auto got = ovra::window::read_feed_answer(c.status, c.body, kCopy, key);
    if (c.says.empty()) {
      ASSERT_TRUE(got.ok() && got->has_value()) << c.what << ": " << (got.ok() ? "nothing" : got.error());
      EXPECT_EQ((*got)->version, "1.2.3");
      EXPECT_EQ((*got)->current_version, "0.8.1");
      EXPECT_EQ((*got)->url, url);
      EXPECT_EQ((*got)->notes, "Faster saves");
      EXPECT_EQ((*got)->date, "2026-11-20T04:40:14Z");
    } else if (c.says == "none") {
      ASSERT_TRUE(got.ok()) << c.what << ": " << got.error();
      EXPECT_FALSE(got->has_value()) << c.what;
    } else {
      ASSERT_FALSE(got.ok()) << c.what;
      // Only the start of the error is compared, which leaves room for further detail after the
      // expected text.
      EXPECT_EQ(got.error().substr(0, c.says.size()), c.says) << c.what << ": " << got.error();
    }
  }
}

TEST(UpdateFeed, TheSiteIsTheAccountSettingElseTheFamilySite) {
  using ovra::json::Value;
  EXPECT_EQ(ovra::window::update_site(Value()), "https://ovraoffice.example");
  EXPECT_EQ(ovra::window::update_site(Value("")), "https://ovraoffice.example");
  // Trailing slashes are dropped before the test for emptiness, so a setting of slashes alone
  // counts as unset. A value that is not a string, like the 5 below, also falls back to the
  // default site.
  EXPECT_EQ(ovra::window::update_site(Value("///")), "https://ovraoffice.example");
  EXPECT_EQ(ovra::window::update_site(Value(5)), "https://ovraoffice.example");
  EXPECT_EQ(ovra::window::update_site(Value("https://x.example//")), "https://x.example");
}

// ---- checking and installing against a server ------------------------------

// A copy of the program in a folder of its own, a key pair, and the feed.
class UpdaterTest : public ::testing::Test {
 protected:
  // The authority writes authority.pem into the temporary folder, beside Deck, which is why that
  // name appears whenever the tests list the folder's entries.
  UpdaterTest() : authority(folder.path), server(authority), ours(1) {
    root = folder.path / "Deck";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share");
    EXPECT_TRUE(ovra::write_whole_file((root / "bin/ovradeck").string(), "old program 0.8.1").ok());
    fs::permissions(root / "bin/ovradeck", fs::perms(0755));
    EXPECT_TRUE(ovra::write_whole_file((root / "ovradeck-copy").string(), "a copy").ok());
    EXPECT_TRUE(ovra::write_whole_file((root / "share/old-only.txt").string(), "old").ok());
    site = server.site();
  }

  // The site and managed callbacks read the fixture's fields when they are called, so a test can
  // change either one after making the updater. They hold a pointer to the fixture, so the updater
  // must not outlive it.
  Updater updater() {
    UpdaterSetup s;
    s.endpoint = ovra::window::make_app_config().updater.endpoints[0];
    s.public_key = ours.public_key();
    s.https.ca_file = authority.ca_file;
    s.https.connect_seconds = 5;
    s.copy = kCopy;
    s.program_path = (root / "bin/ovradeck").string();
    s.account_site = [this] { return ovra::json::Value(site); };
    s.package_managed = [this] { return managed; };
    return Updater(std::move(s));
  }

  // The feed offers 1.2.3 as `package`, signed over `signed_bytes`.
  void offer(const std::string& package, const std::string& signed_bytes, const SigningKey& by) {
    // The package and the signed bytes are passed separately so that a test can serve something
    // other than what was signed. A second call replaces both routes, and a new check is then
    // needed to pick up the new signature.
    server.route("/deck-1.2.3.zip", 200, package);
    server.route(kFeedPath, 200, feed_json("1.2.3", site + "/deck-1.2.3.zip", by.sign(signed_bytes, kSigned)));
  }

  // The order of declaration matters: the authority needs the folder, and the server needs the
  // authority's certificate. Destruction runs the other way, so the server stops before the
  // certificate is freed and the folder goes last.
  TempFolder folder;
  TestAuthority authority;
  FeedServer server;
  SigningKey ours;
  fs::path root;
  std::string site;
  bool managed = false;
};

TEST_F(UpdaterTest, ACurrentCopyHearsThereIsNothingNewer) {
  server.route(kFeedPath, 204);
  auto u = updater();
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_FALSE(found->has_value());
  EXPECT_EQ(server.requests(), std::vector<std::string>{kFeedPath});
  // The empty answer leaves no offer behind, so an install has nothing to work from even when it
  // names a version.
  EXPECT_EQ(u.download_and_install("1.2.3", {}).error(), "No update is on offer; check for updates first");
}

TEST_F(UpdaterTest, ANewerVersionIsInstalledAsAWholeInPlaceOfThisCopy) {
  const std::string package = new_package();
  offer(package, package, ours);
  auto u = updater();
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "1.2.3");
  // Asking for a version other than the one offered is refused but does not use up the offer: the
  // install of 1.2.3 below works without a second check.
  EXPECT_EQ(u.download_and_install("1.2.2", {}).error(), "That update is no longer on offer; check for updates again");

  uint64_t announced = 0, received = 0;
  std::vector<UpdateNotice::Kind> kinds;
  auto done = u.download_and_install("1.2.3", [&](const UpdateNotice& n) {
    // Repeated kinds are folded into one, because the number of progress notices depends on how
    // the download is split into chunks.
    if (kinds.empty() || kinds.back() != n.kind) kinds.push_back(n.kind);
    if (n.kind == UpdateNotice::Kind::started) announced = n.content_length.value_or(0);
    // Lengths are added up for every kind of notice, so the started and finished ones must carry
    // no bytes or the total would exceed the package size.
    received += n.chunk_length;
  });
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(kinds, (std::vector{UpdateNotice::Kind::started, UpdateNotice::Kind::progress,
                                UpdateNotice::Kind::finished}));
  EXPECT_EQ(announced, package.size());
  EXPECT_EQ(received, package.size());

  auto now = snapshot(root);
  EXPECT_EQ(now.count("share/old-only.txt"), 0u) << "the old copy's files went with it";
  // A snapshot entry starts with the file's whole mode in decimal, so 0100644 appears as "33188:".
  // This checks the permissions along with the bytes.
  EXPECT_EQ(now["share/new.txt"], std::to_string(0100644) + ":new");
  EXPECT_EQ(now["bin/ovradeck"], std::to_string(0100755) + ":#!/bin/sh\necho 1.2.3\n");
  EXPECT_EQ(u.installed_program(), (root / "bin/ovradeck").string());
  // The download and the old files are gone from beside the copy.
  EXPECT_EQ(siblings(root), (std::vector<std::string>{"Deck", "authority.pem"}));
  // One feed request and one download in total, so the refused 1.2.2 fetched nothing.
  EXPECT_EQ(server.requests(), (std::vector<std::string>{kFeedPath, "/deck-1.2.3.zip"}));
}

TEST_F(UpdaterTest, AnythingTheSignatureDoesNotCoverLeavesTheCopyAsItWas) {
  const std::string package = new_package();
  SigningKey other(2);
  auto before = snapshot(root);

  offer(package, package, other);
  auto u = updater();
  // A wrong key is caught during the check, before an offer is kept, so the install that follows
  // finds none.
  EXPECT_EQ(u.check().error(), "That update is not signed with this program's key");
  EXPECT_EQ(u.download_and_install("1.2.3", {}).error(), "No update is on offer; check for updates first");

  // Signed, then changed on the server.
  offer(package + "tail", package, ours);
  // The check succeeds because the feed carries only the signature and not the package. The added
  // tail shows up once the download is compared with it.
  ASSERT_TRUE(u.check().ok());
  EXPECT_EQ(u.download_and_install("1.2.3", {}).error(), "That update was changed after it was signed");

  // Signed as it is, but not a copy of the program, or one that reaches out.
  struct Case {
    std::string package;
    std::string says;
  } cases[] = {
      {make_zip({{"bin/ovradeck", "x", 0100755}}), "That update does not hold a copy of Deck"},
      {make_zip({{"ovradeck-copy", "x"}, {"bin/ovradeck", "x", 0100644}}), "That update does not hold a copy of Deck"},
      // A program that could not open its window.
      {make_zip({{"ovradeck-copy", "x"}, {"bin/ovradeck", "x", 0100755}}), "That update does not hold a copy of Deck"},
      {make_zip({{"ovradeck-copy", "x"}, {"bin/ovradeck", "x", 0100755}, {"../outside", "x"}}),
       "Could not unpack the update: Invalid path component in filename: ../outside"},
      {make_zip({{"ovradeck-copy", "x"}, {"bin/ovradeck", "x", 0100755}, {"lib", "/etc", 0120777}}),
       "Could not unpack the update: lib is a link or a special file"},
      {"not a zip", "Could not unpack the update: i/o error: not a readable zip package"},
  };
  for (const Case& c : cases) {
    // Each package is signed exactly as served, so the signature holds and the refusal has to come
    // from unpacking it or from looking at its contents.
    offer(c.package, c.package, ours);
    ASSERT_TRUE(u.check().ok());
    auto done = u.download_and_install("1.2.3", {});
    ASSERT_FALSE(done.ok()) << c.says;
    EXPECT_EQ(done.error().substr(0, c.says.size()), c.says);
  }
  // Compared once after all the refusals, so any trace left by one of them, inside the copy or
  // beside it, fails the test.
  EXPECT_EQ(snapshot(root), before);
  EXPECT_EQ(siblings(root), (std::vector<std::string>{"Deck", "authority.pem"}));
  EXPECT_EQ(u.installed_program(), std::nullopt);
}

TEST_F(UpdaterTest, TheFeedIsNotAskedOverHttpNorByAManagedCopy) {
  // A plain listener where an http feed would be: it must hear nothing.
  httplib::Server plain;
  // The count is raised on the server's threads and read on this one, so it is atomic.
  std::atomic<int> heard{0};
  plain.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++heard;
    res.status = 204;
  });
  int port = plain.bind_to_any_port("127.0.0.1");
  std::thread listening([&] { plain.listen_after_bind(); });
  wait_running(plain);

  site = "http://127.0.0.1:" + std::to_string(port);
  auto u = updater();
  EXPECT_EQ(u.check().error(),
            "The update address must use https: http://127.0.0.1:" + std::to_string(port) + kFeedPath);
  // The site goes back to https first, so the refusals below can come only from the copy being
  // managed. The install gives that reason too, ahead of the missing offer.
  site = server.site();
  managed = true;
  EXPECT_EQ(u.check().error(), "Updates for this copy come from your system's package manager");
  EXPECT_EQ(u.download_and_install("1.2.3", {}).error(), "Updates for this copy come from your system's package manager");
  // The listener has to be stopped and joined before the test returns, since destroying a joinable
  // thread ends the process. The checks above are EXPECTs, which do not return early.
  plain.stop();
  listening.join();
  EXPECT_EQ(heard.load(), 0);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterTest, AServerThatIsGoneOrNotTrustedIsNotReached) {
  server.route(kFeedPath, 204);
  // The same setup without ca_file, so the test authority's certificate has nothing to vouch for
  // it. The server is up and its route is set, which leaves trust as the only obstacle.
  auto untrusting = [this] {
    UpdaterSetup s;
    s.endpoint = ovra::window::make_app_config().updater.endpoints[0];
    s.public_key = ours.public_key();
    s.copy = kCopy;
    s.account_site = [this] { return ovra::json::Value(site); };
    return Updater(std::move(s));
  };
  auto check = untrusting().check();
  ASSERT_FALSE(check.ok());
  // rfind with position 0 matches only at the start of the text, so this is a prefix test and what
  // follows may vary.
  EXPECT_EQ(check.error().rfind("Could not reach the update server: SSL certificate problem", 0), 0u) << check.error();

  server.stop();
  check = updater().check();
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.error().rfind("Could not reach the update server: ", 0), 0u) << check.error();
}

TEST_F(UpdaterTest, AProgramOutsideAFolderOfItsOwnIsNeverReplaced) {
  const std::string package = new_package();
  offer(package, package, ours);
  // Without this marker the folder no longer counts as a copy of its own. The check still finds
  // the offer, as the marker matters only when installing, and the refusal comes before the
  // package is requested.
  fs::remove(root / "ovradeck-copy");
  auto before = snapshot(root);
  auto u = updater();
  ASSERT_TRUE(u.check().ok());
  EXPECT_EQ(u.download_and_install("1.2.3", {}).error(),
            "This copy of Deck is not in a folder of its own, so it cannot replace itself: " + root.string());
  EXPECT_EQ(snapshot(root), before);
  EXPECT_EQ(server.requests(), std::vector<std::string>{kFeedPath}) << "nothing was downloaded";

  for (const char* program : {"/usr/bin/ovradeck", "/ovradeck", "/opt/deck/ovradeck"}) {
    EXPECT_FALSE(ovra::window::find_installed_copy(program).ok()) << program;
  }
}

}  // namespace
