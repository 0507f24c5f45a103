/*
 * Adds the deck's comments to a PowerPoint package held in memory. Comments are first numbered per
 * author across the whole deck, since the authors part needs the final counts and the comment
 * parts need the numbers. The package is then read into entries, the new parts are built beside
 * them, and the existing relationship and content type parts get the lines that make the new ones
 * reachable. The package is written last, so a failure on the way returns an error and no
 * half-changed package. The date helpers turn times with a zone offset into UTC by going through a
 * day count.
 */
#include "ovra/pptx_features/comments_write.h"

#include <array>
#include <cstdint>
#include <map>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "ovra/pptx_features/package_pass.h"
#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/xml/text.h"

namespace ovra::pptx {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kNamespaces =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// A prefix; relationship() appends the kind, such as "comments".
constexpr std::string_view kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kPml = "application/vnd.openxmlformats-officedocument.presentationml.";
constexpr std::string_view kThreading = "{C676402C-5697-4E1C-873F-D02D1690AC5C}";
constexpr std::string_view kP15 = "http://schemas.microsoft.com/office/powerpoint/2012/main";
constexpr std::string_view kNoDate = "2000-01-01T00:00:00.000";

// ---- dates ------------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last in
  // its year and keeps it out of the month arithmetic.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: January of
  // year 0 becomes year -1, which lies in era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days before a month, counted from March: 0 for March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to 1970-01-01.
  // For 2024-03-01 the era is 5 and doe is 8766, so the result is 730485 + 8766 - 719468 = 19783.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. Day 1460 is the leap day ending year 3: (1460
  // - 1) / 365 is 3, where a plain division would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year for January and February.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, because it indexes the table; comment_date tests that range first.
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads `n` ASCII digits at `at` into `out`.
bool digits(std::string_view s, size_t& at, size_t n, unsigned& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[at + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  // The position moves only on success; after a failure `out` may hold part of the number.
  at += n;
  return true;
}

bool expect(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

std::string padded(int64_t v, int width) {
  std::string s = std::to_string(v);
  // Pads but does not cut: 7 at width 2 gives "07", and a longer number stays whole.
  return s.size() < static_cast<size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// ---- authors ------------------------------------------------------------------

struct Author {
  std::string name;
  // The last number given to this author, written out as lastIdx.
  uint64_t count = 0;
};

struct Numbered {
  // Position in the authors list, which is also the id written in the authors part.
  size_t author = 0;
  uint64_t idx = 0;
};

std::string attr(std::string_view name, std::string_view value) {
  // The value goes in as it is, so names must pass through escape_xml_text before they get here.
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return "<Relationship" + attr("Id", id) + attr("Type", std::string(kRelTypes) + std::string(type)) +
         attr("Target", target) + "/>";
}

std::string override_of(std::string_view part, std::string_view type) {
  // Part names here start with a slash, while the entry names in the package do not.
  return "<Override" + attr("PartName", "/" + std::string(part)) + attr("ContentType", type) + "/>";
}

std::string authors_part(const std::vector<Author>& authors) {
  std::string out(kDeclaration);
  out += "<p:cmAuthorLst" + std::string(kNamespaces) + ">";
  for (size_t i = 0; i < authors.size(); ++i) {
    // The id is the list position that Numbered::author refers to, so the list must keep its order
    // after numbering.
    const std::string id = std::to_string(i);
    out += "<p:cmAuthor" + attr("id", id) + attr("name", escape_xml_text(authors[i].name)) +
           attr("initials", escape_xml_text(author_initials(authors[i].name))) +
           attr("lastIdx", std::to_string(authors[i].count)) + attr("clrIdx", id) + "/>";
  }
  return out + "</p:cmAuthorLst>";
}

std::string comments_part(const std::vector<ExportComment>& list, const std::vector<Numbered>& numbers) {
  // A reply names its thread's first comment by id, on this slide.
  std::map<std::string, Numbered> by_id;
  // Filled before anything is written, so a reply finds its parent even if the parent comes later
  // in the list. If an id occurs twice, the later comment wins.
  for (size_t k = 0; k < list.size(); ++k) by_id[list[k].id] = numbers[k];
  std::string out(kDeclaration);
  out += "<p:cmLst" + std::string(kNamespaces) + ">";
  for (size_t k = 0; k < list.size(); ++k) {
    const ExportComment& c = list[k];
    const Numbered& n = numbers[k];
    const bool resolved_root = c.resolved && !c.reply_to;
    out += "<p:cm" + attr("authorId", std::to_string(n.author)) + attr("dt", comment_date(c.created)) +
           attr("idx", std::to_string(n.idx)) + ">";
    // Places the markers side by side: x is 10, 34, 58 and so on.
    out += "<p:pos" + attr("x", std::to_string(10 + 24 * k)) + attr("y", "10") + "/>";
    out += "<p:text>" + escape_xml_text(resolved_root ? "[Resolved] " + c.text : c.text) + "</p:text>";
    if (c.reply_to) {
      // A reply whose parent is not on this slide is still written, as a comment without a thread.
      if (auto parent = by_id.find(*c.reply_to); parent != by_id.end()) {
        out += "<p:extLst><p:ext" + attr("uri", kThreading) + "><p15:threadingInfo" + attr("xmlns:p15", kP15) +
               attr("timeZoneBias", "0") + "><p15:parentCm" + attr("authorId", std::to_string(parent->second.author)) +
               attr("idx", std::to_string(parent->second.idx)) + "/></p15:threadingInfo></p:ext></p:extLst>";
      }
    }
    out += "</p:cm>";
  }
  return out + "</p:cmLst>";
}

}  // namespace

std::string escape_xml_text(std::string_view text) {
  // A carriage return is left out as well, so a pasted line end reads as
  // one line feed and not two.
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    if (c != '\r') lines.push_back(c);
  }
  return xml::escape(lines, xml::Quotes::apostrophe_kept);
}

Result<std::string> append_before_close(std::string_view part, std::string_view close, std::string_view text) {
  // The cleaned copy is made before the search, because replacing invalid bytes can shift
  // positions.
  std::string out = utf8_lossy(part);
  const size_t at = out.rfind(close);
  if (at == std::string::npos) return fail("A part has no " + std::string(close));
  out.insert(at, text);
  return out;
}

std::string author_initials(std::string_view name) {
  icu::UnicodeString firsts;
  bool in_word = false;
  for (size_t at = 0; at < name.size();) {
    auto [cp, length] = detail::code_point_at(name, at);
    // A byte that starts no character stands for one all the same.
    if (length == 0) {
      cp = 0xFFFD;
      length = 1;
    }
    at += length;
    if (detail::is_unicode_space(cp)) {
      in_word = false;
      continue;
    }
    // The root locale keeps the result independent of the system's language. Upper-casing can
    // lengthen a letter: "ß" becomes "SS", which already fills both places.
    if (!in_word) firsts.append(icu::UnicodeString(static_cast<UChar32>(cp)).toUpper(icu::Locale::getRoot()));
    in_word = true;
  }
  if (firsts.isEmpty()) return "?";
  // The first two characters, which need not be the first two words'.
  const int32_t cut = firsts.moveIndex32(0, 2);
  std::string out;
  // The cut was moved by whole code points, so a character stored as two UTF-16 units is not
  // split.
  firsts.tempSubString(0, cut).toUTF8String(out);
  return out;
}

// Reads strictly from left to right, and a failed step gives kNoDate. For example,
// "2024-03-01T00:30:00.5+02:00" is day 19783 plus 1800 seconds; taking off 7200 leaves day 19782
// and 81000 seconds, which is "2024-02-29T22:30:00.500".
std::string comment_date(std::string_view s) {
  size_t at = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(s, at, 4, year) || !expect(s, at, '-') || !digits(s, at, 2, month) || !expect(s, at, '-') ||
      !digits(s, at, 2, day)) {
    return std::string(kNoDate);
  }
  if (at >= s.size() || (s[at] != 'T' && s[at] != 't' && s[at] != ' ')) return std::string(kNoDate);
  ++at;
  if (!digits(s, at, 2, hour) || !expect(s, at, ':') || !digits(s, at, 2, minute) || !expect(s, at, ':') ||
      !digits(s, at, 2, second)) {
    return std::string(kNoDate);
  }
  unsigned millis = 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    size_t n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      // Digits after the third are read but dropped, so ".9999" gives 999 without rounding up.
      if (n < 3) millis = millis * 10 + static_cast<unsigned>(s[at] - '0');
      ++n;
      ++at;
    }
    if (n == 0) return std::string(kNoDate);
    // Scales short fractions: ".5" becomes 500.
    for (; n < 3; ++n) millis *= 10;
  }
  int64_t offset = 0;
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    const int sign = s[at] == '-' ? -1 : 1;
    ++at;
    unsigned oh = 0, om = 0;
    if (!digits(s, at, 2, oh) || !expect(s, at, ':') || !digits(s, at, 2, om) || oh > 23 || om > 59) {
      return std::string(kNoDate);
    }
    offset = sign * static_cast<int64_t>(oh * 3600 + om * 60);
  } else {
    // A time without a zone cannot be placed in UTC, so it counts as no date.
    return std::string(kNoDate);
  }
  // The month is tested before days_in_month uses it. Text left after the zone is refused, and so
  // is a leap second written as 60.
  if (at != s.size() || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::string(kNoDate);
  }
  const int64_t local = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  const int64_t utc = local - offset;
  // Rounds down for times before 1970 as well: -1 gives day -1 with 86399 seconds left, where
  // plain division would give day 0 and a negative rest.
  const int64_t days = utc >= 0 ? utc / 86400 : -((-utc + 86399) / 86400);
  const int64_t rest = utc - days * 86400;
  int64_t y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(days, y, m, d);
  // Four digits as a rule; a year the offset moved out of that range signed.
  std::string out = y < 0 ? "-" + padded(-y, 4) : y > 9999 ? "+" + std::to_string(y) : padded(y, 4);
  out += "-" + padded(m, 2) + "-" + padded(d, 2) + "T" + padded(rest / 3600, 2) + ":" + padded(rest / 60 % 60, 2) +
         ":" + padded(rest % 60, 2) + "." + padded(millis, 3);
  return out;
}

Result<std::string> write_pptx_comments(std::string_view package, const CommentLists& comments) {
  bool any = false;
  for (const auto& list : comments) any = any || !list.empty();
  if (!any) return std::string(package);

  // Authors in order of first appearance; each author's comments numbered
  // across the whole deck.
  std::vector<Author> authors;
  std::map<std::string, size_t> author_index;
  std::vector<std::vector<Numbered>> numbers(comments.size());
  for (size_t n = 0; n < comments.size(); ++n) {
    for (const ExportComment& c : comments[n]) {
      // For a new author, the current list size is the position the next line fills. Ann and Bo on
      // slide 1 and Ann again on slide 2 get {0,1}, {1,1} and {0,2}.
      auto [it, added] = author_index.try_emplace(c.author, authors.size());
      if (added) authors.push_back({c.author, 0});
      // Taken after the push_back, which may move the list's elements.
      Author& a = authors[it->second];
      numbers[n].push_back({it->second, ++a.count});
    }
  }

  auto read = read_package(package);
  if (!read) return read.failure();
  std::vector<PackageEntry> entries = std::move(*read);
  std::map<std::string, size_t, std::less<>> where;
  // If a name is stored twice, the first entry is the one found.
  for (size_t i = 0; i < entries.size(); ++i) where.try_emplace(entries[i].name, i);
  auto entry = [&](std::string_view name) -> PackageEntry* {
    auto it = where.find(name);
    return it == where.end() ? nullptr : &entries[it->second];
  };

  // New parts wait in their own list, because growing `entries` could invalidate the pointers that
  // entry() hands out.
  std::vector<PackageEntry> added{{"ppt/commentAuthors.xml", authors_part(authors)}};
  std::string overrides = override_of("ppt/commentAuthors.xml", std::string(kPml) + "commentAuthors+xml");
  for (size_t k = 0; k < comments.size(); ++k) {
    if (comments[k].empty()) continue;
    const std::string n = std::to_string(k + 1);
    PackageEntry* rels = entry("ppt/slides/_rels/slide" + n + ".xml.rels");
    // A slide with no relationships part cannot reach a comments part.
    if (!rels) continue;
    // The same id serves on each slide, since relationship ids need to be unique only within their
    // own part. The target is relative to the slide's folder, hence the "../".
    auto linked = append_before_close(rels->bytes, "</Relationships>",
                                      relationship("rIdOvraComments", "comments", "../comments/comment" + n + ".xml"));
    if (!linked) return linked.failure();
    rels->bytes = std::move(*linked);
    const std::string part = "ppt/comments/comment" + n + ".xml";
    added.push_back({part, comments_part(comments[k], numbers[k])});
    overrides += override_of(part, std::string(kPml) + "comments+xml");
  }

  PackageEntry* types = entry("[Content_Types].xml");
  if (!types) return fail("The .pptx has no content types part");
  // Done after the loop, when the overrides for all the added parts have been collected, so this
  // part is edited once.
  auto typed = append_before_close(types->bytes, "</Types>", overrides);
  if (!typed) return typed.failure();
  types->bytes = std::move(*typed);

  PackageEntry* presentation = entry("ppt/_rels/presentation.xml.rels");
  if (!presentation) return fail("The .pptx has no presentation relationships part");
  auto reached = append_before_close(presentation->bytes, "</Relationships>",
                                     relationship("rIdOvraAuthors", "commentAuthors", "commentAuthors.xml"));
  if (!reached) return reached.failure();
  presentation->bytes = std::move(*reached);

  // No pointer from entry() is used after this, so the list may grow now.
  for (PackageEntry& e : added) entries.push_back(std::move(e));
  return write_package(std::move(entries));
}

}  // namespace ovra::pptx
