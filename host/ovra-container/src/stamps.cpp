/*
 * Records which program last saved a document, either in its JSON manifest or in its HTML text.
 * The manifest side overwrites the generator and rebuilds the lastSaved entry from the modified
 * time. The HTML side searches a lower-cased copy for generator meta tags in the head and cuts the
 * original text at the offsets found, which works because both have the same length. An existing
 * tag is replaced where it stands; otherwise a new one goes right after the opening head tag.
 */
#include "ovra/stamps.h"

#include <algorithm>
#include <vector>

#include "ovra/unicode_space.h"

namespace ovra {

void stamp_last_saved(json::Value& manifest, std::string_view generator,
                      const std::optional<std::string>& last_saver) {
  if (!manifest.is_object()) return;
  std::optional<std::string> at;
  if (auto m = manifest.find("modified"); m != manifest.end() && m->is_string()) {
    at = m->get<std::string>();
  }
  manifest["generator"] = std::string(generator);
  // Without a modification time there is nothing to date the save by, so an entry left from an
  // earlier save is removed, not kept.
  if (!at || at->empty()) {
    manifest.erase("lastSaved");
    return;
  }
  json::Value saved = json::Value::object();
  saved["at"] = std::move(*at);
  // A name made only of white space counts as absent. Trimming serves the test alone; the name is
  // stored with its outer spaces.
  if (last_saver && !detail::trim_unicode_space(*last_saver).empty()) {
    saved["by"] = *last_saver;
  }
  // The entry is replaced as a whole, so other keys an earlier lastSaved held do not survive.
  manifest["lastSaved"] = std::move(saved);
}

namespace {

// The five characters markup treats as white space.
bool is_markup_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Changes A to Z byte for byte and leaves the rest, UTF-8 sequences included, so an offset in the
// result is also valid in the input.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result is meant for a double-quoted attribute, where a bare quotation mark would end the
// value early. Single quotes can stay as they are.
std::string escape_attribute(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The first occurrence of `tag` ("<head", "<meta") at or after `from` whose
// next character is white space, "/" or ">"; npos when there is none.
size_t find_tag_start(const std::string& low, std::string_view tag, size_t from) {
  // `low` must already be lower-cased. The test of the next character keeps "<head" from matching
  // "<header>"; a match that ends the text is refused too.
  for (size_t p = low.find(tag, from); p != std::string::npos; p = low.find(tag, p + tag.size())) {
    size_t next = p + tag.size();
    if (next < low.size()) {
      char c = low[next];
      if (is_markup_space(c) || c == '/' || c == '>') return p;
    }
  }
  return std::string::npos;
}

// The ">" closing the tag that opens at `lt`, skipping quoted runs; npos
// when the document ends first.
size_t find_tag_end(std::string_view doc, size_t lt) {
  // Holds the quotation mark that opened the current run, or 0 outside one. In content="a > b" the
  // inner ">" is passed over, and a quote left open runs to the end of the document.
  char quote = 0;
  for (size_t i = lt + 1; i < doc.size(); ++i) {
    char c = doc[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

std::string_view trim_markup_space(std::string_view s) {
  while (!s.empty() && is_markup_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_markup_space(s.back())) s.remove_suffix(1);
  return s;
}

// Whether the meta tag spanning [lt, gt] names itself a generator: its first
// `name` attribute decides.
bool is_generator_meta(std::string_view low, size_t lt, size_t gt) {
  // Steps over the tag's own name first, so that it is not taken for an attribute.
  size_t i = lt;
  while (i < gt && !is_markup_space(low[i])) ++i;
  auto skip_space = [&] {
    while (i < gt && is_markup_space(low[i])) ++i;
  };
  while (i < gt) {
    while (i < gt && (is_markup_space(low[i]) || low[i] == '/' || low[i] == '>')) ++i;
    if (i >= gt) break;
    size_t name_start = i;
    while (i < gt && !is_markup_space(low[i]) && low[i] != '/' && low[i] != '=' && low[i] != '>') ++i;
    std::string_view name = low.substr(name_start, i - name_start);
    // Stays empty for an attribute without "=".
    std::string_view value;
    skip_space();
    if (i < gt && low[i] == '=') {
      ++i;
      skip_space();
      if (i < gt && (low[i] == '"' || low[i] == '\'')) {
        char q = low[i++];
        size_t value_start = i;
        while (i < gt && low[i] != q) ++i;
        value = low.substr(value_start, i - value_start);
        // Steps over the closing quote, unless the tag ended before one was found.
        if (i < gt) ++i;
      } else {
        size_t value_start = i;
        while (i < gt && !is_markup_space(low[i]) && low[i] != '>') ++i;
        value = low.substr(value_start, i - value_start);
      }
    }
    // The text is lower-cased, so "Generator" matches as well. Since only the attribute called
    // name is compared, a tag with name="description" content="generator" is left alone.
    if (name == "name") return trim_markup_space(value) == "generator";
  }
  return false;
}

}  // namespace

std::string set_html_generator(std::string_view document, std::string_view generator) {
  const std::string tag = "<meta name=\"generator\" content=\"" + escape_attribute(generator) + "\">";
  const std::string low = lower_ascii(document);

  const size_t head = find_tag_start(low, "<head", 0);
  size_t head_end = low.find("</head");
  if (head_end == std::string::npos) head_end = low.size();
  const size_t range_start = head == std::string::npos ? 0 : head;
  // A "</head" that stands before the opening tag would turn the range around; max makes it empty
  // instead. Without an opening tag the range starts at 0.
  const size_t range_end = head == std::string::npos ? head_end : std::max(head_end, head);

  struct Span {
    size_t begin, end;  // [begin, end)
  };
  std::vector<Span> found;
  for (size_t from = range_start;;) {
    size_t lt = find_tag_start(low, "<meta", from);
    // The five characters of "<meta" must lie wholly inside the range, which leaves tags in the
    // body untouched.
    if (lt == std::string::npos || lt + 5 > range_end) break;
    size_t gt = find_tag_end(document, lt);
    if (gt == std::string::npos) break;
    if (is_generator_meta(low, lt, gt)) found.push_back({lt, gt + 1});
    from = gt + 1;
  }

  std::string out;
  out.reserve(document.size() + tag.size());
  if (!found.empty()) {
    // The new tag takes the first span's place and later spans are dropped. With spans [10, 20)
    // and [30, 40) the output is bytes 0 to 10, the tag, bytes 20 to 30, then everything from 40.
    size_t copied = 0;
    for (size_t k = 0; k < found.size(); ++k) {
      out.append(document.substr(copied, found[k].begin - copied));
      if (k == 0) out += tag;
      copied = found[k].end;
    }
    out.append(document.substr(copied));
    return out;
  }
  // With no head tag, or one that is never closed, the new tag goes to the very front.
  size_t at = 0;
  if (head != std::string::npos) {
    size_t gt = find_tag_end(document, head);
    if (gt != std::string::npos) at = gt + 1;
  }
  out.append(document.substr(0, at));
  out += tag;
  out.append(document.substr(at));
  return out;
}

}  // namespace ovra
