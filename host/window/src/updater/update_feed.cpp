/*
 * Decides whether the update server's answer holds an update this copy should offer.
 * read_feed_answer decodes the JSON reply, compares its version with the running one, and then
 * tests the signature's signer, the signature's trusted comment and the download address before it
 * fills an OfferedUpdate. Three outcomes are kept apart: a failure, a success holding no update,
 * and a success holding one. The package itself is not fetched or verified here.
 */
#include "ovra/window/update_feed.h"

#include <charconv>
#include <vector>

#include "ovra/json/decode.h"

namespace ovra::window {

namespace {

struct FeedReply {
  std::string version;
  std::string url;
  std::string signature;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// Does nothing on purpose: the optional member keeps the empty value that decode gives it by
// resetting out before the record is read.
template <class T>
void stays_absent(T&) {}

json::Status decode(json::Decoder& d, FeedReply& out) {
  using json::read_member;
  static const json::RecordSpec<FeedReply> spec{
      "UpdateFeed",
      {
          {"version", read_member<&FeedReply::version>},
          {"url", read_member<&FeedReply::url>},
          {"signature", read_member<&FeedReply::signature>},
          {"notes", read_member<&FeedReply::notes>, stays_absent<FeedReply>},
          {"pub_date", read_member<&FeedReply::pub_date>, stays_absent<FeedReply>},
      }};
  out = {};
  return json::read_record(d, spec, out);
}

// The pieces are views into text, which must outlive them. Empty pieces are kept: "a..b" gives
// "a", "" and "b", and empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// value may be used only when this returns true. Digits too large for 64 bits return false, and
// compare_pre_release then treats them as a word.
bool numeric(std::string_view id, uint64_t& value) {
  if (id.empty()) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
  return ec == std::errc() && end == id.data() + id.size();
}

int sign_of(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Pre-release identifiers: numbers compare as numbers and come before
// words; a shorter list that agrees so far comes first.
int compare_pre_release(std::string_view a, std::string_view b) {
  // A version without a pre-release part ranks above one that has it, so 1.0.0 is newer than
  // 1.0.0-rc.1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  auto x = split(a, '.');
  auto y = split(b, '.');
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    uint64_t m = 0, n = 0;
    bool xn = numeric(x[i], m), yn = numeric(y[i], n);
    // For rc.2 and rc.10 the words tie, then 2 against 10 gives -1; compared as text, the order
    // would be reversed.
    int c = xn && yn ? sign_of(m, n) : (xn != yn ? (xn ? -1 : 1) : sign_of(x[i].compare(y[i]), 0));
    if (c != 0) return c;
  }
  return sign_of(x.size(), y.size());
}

}  // namespace

CopyFacts this_copy() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "i686";
#elif defined(__arm__)
  const char* arch = "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  const char* arch = "riscv64";
#else
  const char* arch = "unknown";
#endif
  return {"linux", arch, kVersionText};
}

std::string update_site(const json::Value& account_site) {
  if (account_site.is_string()) {
    std::string site = account_site.get<std::string>();
    while (!site.empty() && site.back() == '/') site.pop_back();
    if (!site.empty()) return site;
  }
  return default_family_site();
}

// The first differing part decides. Build metadata takes no part, so versions that differ only
// there compare equal and lead to no offer.
int compare_versions(const SemVer& a, const SemVer& b) {
  if (int c = sign_of(a.major, b.major)) return c;
  if (int c = sign_of(a.minor, b.minor)) return c;
  if (int c = sign_of(a.patch, b.patch)) return c;
  return compare_pre_release(a.pre_release, b.pre_release);
}

// The fields may come in any order among others, but each must match as a whole: "version:0.8.10"
// does not pass for version 0.8.1.
bool comment_names(std::string_view trusted_comment, const std::string& version, const CopyFacts& copy) {
  bool v = false, t = false, a = false;
  for (std::string_view field : split(trusted_comment, ' ')) {
    if (field == "version:" + version) v = true;
    else if (field == "target:" + copy.target) t = true;
    else if (field == "arch:" + copy.arch) a = true;
  }
  return v && t && a;
}

Result<std::optional<OfferedUpdate>> read_feed_answer(long status, std::string_view body, const CopyFacts& copy,
                                                      const MinisignKey& key) {
  if (status == 204) return std::optional<OfferedUpdate>();
  if (status != 200) return fail("The update server answered " + std::to_string(status));
  auto reply = json::from_text<FeedReply>(body);
  if (!reply) return fail("The update server's answer could not be read: " + reply.error());
  auto offered = parse_semver(reply->version);
  if (!offered) return fail("The update server's answer could not be read: " + offered.error());
  auto current = parse_semver(copy.version);
  if (!current) return current.failure();
  // An equal or older version is a normal "no update", not an error, and its signature is not even
  // read.
  if (compare_versions(*offered, *current) <= 0) return std::optional<OfferedUpdate>();

  auto signature = read_minisign_signature(reply->signature);
  if (!signature) return signature.failure();
  Status signer = check_signer(key, *signature);
  if (!signer) return signer.failure();
  // The version in the reply must also appear in the signature's comment, so a signature made for
  // another version or architecture is not accepted for this one.
  if (!comment_names(signature->trusted_comment, reply->version, copy))
    return fail("That update's signature does not name version " + reply->version + " for " + copy.target + " " +
                copy.arch);
  if (reply->url.rfind("https://", 0) != 0) return fail("The update's address must use https: " + reply->url);

  OfferedUpdate u;
  u.version = reply->version;
  u.current_version = copy.version;
  u.url = reply->url;
  u.signature = reply->signature;
  u.notes = reply->notes.value_or("");
  u.date = reply->pub_date.value_or("");
  return std::optional<OfferedUpdate>(std::move(u));
}

}  // namespace ovra::window
