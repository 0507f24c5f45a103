/*
 * Collects the comments on one slide from its comment parts into a flat list where each reply
 * names the first comment of its thread. read_pptx_comments loads the author list that fits a
 * part's path before calling one of two readers, because both turn author ids into names as they
 * go. The older form links replies by reference, possibly through other replies, so
 * flatten_threads settles the links once the whole part is read. The newer form nests replies
 * inside their comment, and a stack of open elements gives the thread.
 */
#include "ovra/pptx_comments.h"

#include <set>

#include "ovra/unicode_space.h"
#include "ovra/utf8.h"
#include "ovra/xml/attributes.h"
#include "ovra/xml/text.h"

namespace ovra::pptx {
namespace {

std::string_view local_name(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string trimmed(std::string_view text) { return std::string(detail::trim_unicode_space(text)); }

// A comment whose author id is not in the list, or whose author part is absent, is kept under
// "Unknown".
std::string author_of(const std::map<std::string, std::string>& authors, const std::string& id) {
  auto it = authors.find(id);
  return it == authors.end() ? "Unknown" : it->second;
}

// Character data of a text event, a CDATA section or a reference; an
// unknown reference gives nothing.
void append_text(std::string& out, const xml::Event& e) {
  if (e.kind == xml::Kind::text || e.kind == xml::Kind::cdata) out.append(e.body);
  else if (e.kind == xml::Kind::reference) out += xml::resolve_reference(e.name).value_or("");
}

// Slide 3 and key "0-7" give "s3-0-7". Ids and reply links must both be built here, or a reply
// would not match its comment.
std::string slide_id(size_t slide, std::string_view key) { return "s" + std::to_string(slide) + "-" + std::string(key); }

// Every reply points at its thread's first comment, found by following
// the chain as read; a chain that does not end in a first comment within
// the allowed moves, or names a comment not in the part, gives none.
void flatten_threads(std::vector<ImportedComment>& comments) {
  // With a repeated id, the link of the last comment holding it is the one followed.
  const auto parents = comment_parent_map(comments);
  std::vector<std::optional<std::string>> roots;
  roots.reserve(comments.size());
  for (const ImportedComment& c : comments) {
    std::optional<std::string> root;
    if (c.reply_to) {
      std::string at = *c.reply_to;
      for (size_t moves = 0;; ++moves) {
        // If C replies to B and B to A, the walk for C starts at B, moves once to A, finds no
        // parent there and takes A as the root.
        auto found = parents.find(at);
        if (found == parents.end()) break;
        if (!found->second) {
          root = at;
          break;
        }
        // This limit also ends a loop, such as two comments that reply to each other. It is tested
        // after the root check, so a chain of exactly kMostReplyMoves moves still succeeds.
        if (moves >= kMostReplyMoves) break;
        at = *found->second;
      }
    }
    // One entry is pushed per comment, even an empty one, since the loop below pairs the two lists
    // by index.
    roots.push_back(std::move(root));
  }
  for (size_t i = 0; i < comments.size(); ++i) comments[i].reply_to = std::move(roots[i]);
  const std::vector<std::string> resolved = resolved_comment_ids(comments);
  const std::set<std::string> resolved_set(resolved.begin(), resolved.end());
  for (ImportedComment& c : comments) {
    // A reply takes the resolved mark from its first comment, which is why this runs after the
    // links are rewritten.
    if (c.reply_to && resolved_set.contains(*c.reply_to)) c.resolved = true;
  }
}

// A comment is built in `current` from its start tag on and added only at its end tag, so one cut
// off by a markup fault is dropped.
std::vector<ImportedComment> read_older(std::string_view text, const std::map<std::string, std::string>& authors,
                                        size_t slide) {
  static constexpr std::string_view kResolved = "[Resolved] ";
  std::vector<ImportedComment> out;
  struct Current {
    ImportedComment c;
    std::string key;
    std::optional<std::string> parent;
  };
  std::optional<Current> current;
  bool in_text = false;
  xml::Reader reader(text);
  xml::Event e;
  while (reader.next(e) && e.kind != xml::Kind::end) {
    const std::string_view tag = reader.bytes_of(e);
    if (e.is_tag()) {
      const std::string_view local = local_name(e.name);
      if (local == "cm") {
        Current made;
        const std::string author_id = find_attr_value(tag, "authorId").value_or("");
        // The key joins author id and index, as in "0-7". parentCm carries the same two attributes
        // and so yields the same key.
        made.key = author_id + "-" + find_attr_value(tag, "idx").value_or("");
        made.c.author = author_of(authors, author_id);
        made.c.created = normalise_comment_time(find_attr_value(tag, "dt").value_or(""));
        current = std::move(made);
        in_text = false;
      } else if (local == "parentCm" && current) {
        current->parent = find_attr_value(tag, "authorId").value_or("") + "-" + find_attr_value(tag, "idx").value_or("");
      } else if (local == "text" && current) {
        // An empty text element has no end tag to switch this off again, so only a start tag
        // switches it on.
        in_text = e.kind == xml::Kind::start_tag;
      }
    } else if (e.kind == xml::Kind::end_tag) {
      const std::string_view local = local_name(e.name);
      if (local == "text") {
        in_text = false;
      } else if (local == "cm" && current) {
        ImportedComment c = std::move(current->c);
        c.text = trimmed(c.text);
        // The marker counts only on a comment without a parent; a reply keeps the words as text.
        // Trimming first lets the marker be found behind leading blanks.
        if (!current->parent && c.text.starts_with(kResolved)) {
          c.resolved = true;
          c.text = std::string(detail::trim_unicode_space(std::string_view(c.text).substr(kResolved.size())));
        }
        c.id = slide_id(slide, current->key);
        if (current->parent) c.reply_to = slide_id(slide, *current->parent);
        out.push_back(std::move(c));
        current.reset();
        in_text = false;
      }
    } else if (in_text && current) {
      append_text(current->c.text, e);
    }
  }
  // A parent may stand later in the part than its reply, so links are followed only now.
  flatten_threads(out);
  return out;
}

std::vector<ImportedComment> read_newer(std::string_view text, const std::map<std::string, std::string>& authors,
                                        size_t slide) {
  struct Open {
    ImportedComment c;
    std::string status;
  };
  std::vector<Open> stack;
  std::vector<ImportedComment> closed;
  bool in_text = false;
  xml::Reader reader(text);
  xml::Event e;
  while (reader.next(e) && e.kind != xml::Kind::end) {
    if (e.is_tag()) {
      const std::string_view local = local_name(e.name);
      const std::string_view tag = reader.bytes_of(e);
      if (local == "cm" || local == "reply") {
        Open made;
        std::string id = find_attr_value(tag, "id").value_or("");
        // "{AB-1}" becomes "AB-1": first is 1, the last kept character is at 4, and 4 characters
        // are taken. An id that is empty or only braces becomes empty, since substr would throw on
        // npos.
        const size_t first = id.find_first_not_of("{}");
        id = first == std::string::npos ? std::string() : id.substr(first, id.find_last_not_of("{}") - first + 1);
        made.c.id = slide_id(slide, id);
        // The front of the stack is the outermost open comment, so a reply inside another reply
        // still points at the thread's first comment.
        if (local == "reply" && !stack.empty()) made.c.reply_to = stack.front().c.id;
        made.c.author = author_of(authors, find_attr_value(tag, "authorId").value_or(""));
        made.c.created = normalise_comment_time(find_attr_value(tag, "created").value_or(""));
        made.status = find_attr_value(tag, "status").value_or("");
        stack.push_back(std::move(made));
        // An empty comment closes as it opens.
        if (e.kind == xml::Kind::empty_tag) {
          Open done = std::move(stack.back());
          stack.pop_back();
          closed.push_back(std::move(done.c));
        }
      } else if (local == "t" && !stack.empty()) {
        in_text = e.kind == xml::Kind::start_tag;
      }
    } else if (e.kind == xml::Kind::end_tag) {
      const std::string_view local = local_name(e.name);
      if (local == "t") {
        in_text = false;
      } else if (local == "p" && !stack.empty()) {
        std::string& t = stack.back().c.text;
        // Paragraphs "A", "" and "B" give "A\nB": an empty one adds no second break, and the final
        // break goes when the comment closes.
        if (!t.empty() && t.back() != '\n') t += '\n';
      } else if ((local == "cm" || local == "reply") && !stack.empty()) {
        Open done = std::move(stack.back());
        stack.pop_back();
        done.c.text = trimmed(done.c.text);
        std::string lower = done.status;
        for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        done.c.resolved = lower == "resolved";
        closed.push_back(std::move(done.c));
      }
    } else if (in_text && !stack.empty()) {
      append_text(stack.back().c.text, e);
    }
  }
  std::vector<ImportedComment> out;
  // Replies close before the comment around them, so closed holds reply, reply, comment. This pass
  // puts the comment first, then its replies in their order, each with the comment's resolved
  // state. A reply whose comment never closed matches no id here and is left out.
  for (const ImportedComment& root : closed) {
    if (root.reply_to) continue;
    out.push_back(root);
    for (const ImportedComment& reply : closed) {
      if (reply.reply_to != root.id) continue;
      out.push_back(reply);
      out.back().resolved = root.resolved;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> find_attr_value(std::string_view tag, std::string_view name) {
  // The attributes follow the tag's name.
  size_t start = tag.starts_with('<') ? 1 : 0;
  // A slash or bracket also ends the name, so a tag without attributes leaves nothing to walk.
  size_t end = tag.find_first_of(" \t\r\n/>", start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view raw = tag.substr(end);
  if (raw.ends_with("/>")) raw.remove_suffix(2);
  else if (raw.ends_with(">")) raw.remove_suffix(1);
  xml::Attributes attributes(raw, 0);
  xml::Attribute a;
  while (attributes.next(a)) {
    // The prefix is ignored and the first match decides: a value that cannot be decoded gives
    // none, with no look at later attributes.
    if (local_name(a.name) == name) return xml::decode(a.value);
  }
  return std::nullopt;
}

std::map<std::string, std::string> read_comment_authors(std::string_view authors) {
  std::map<std::string, std::string> out;
  xml::Reader reader(authors);
  xml::Event e;
  while (reader.next(e) && e.kind != xml::Kind::end) {
    if (!e.is_tag()) continue;
    const std::string_view local = local_name(e.name);
    if (local != "cmAuthor" && local != "author") continue;
    const std::string_view tag = reader.bytes_of(e);
    auto id = find_attr_value(tag, "id");
    auto name = find_attr_value(tag, "name");
    // An entry lacking either attribute is skipped, and a repeated id keeps the last name.
    if (id && name) out[*id] = *name;
  }
  return out;
}

std::string normalise_comment_time(std::string_view time) {
  if (time.empty() || time.back() == 'Z') return std::string(time);
  const size_t sign = time.find_last_of("+-");
  // In YYYY-MM-DDThh:mm:ss the date's hyphens stand at 4 and 7 and the T at 10, so a sign beyond
  // 10 starts an offset, as the plus at 19 in an ending of "+02:00". Without one, "Z" is added.
  if (sign != std::string_view::npos && sign > 10) return std::string(time);
  return std::string(time) + "Z";
}

std::map<std::string, std::optional<std::string>> comment_parent_map(const std::vector<ImportedComment>& comments) {
  std::map<std::string, std::optional<std::string>> out;
  // An empty value marks a first comment, while a missing key means the comment is not in the
  // part; flatten_threads treats the two differently.
  for (const ImportedComment& c : comments) out[c.id] = c.reply_to;
  return out;
}

std::vector<std::string> resolved_comment_ids(const std::vector<ImportedComment>& comments) {
  std::vector<std::string> out;
  for (const ImportedComment& c : comments) {
    if (c.resolved) out.push_back(c.id);
  }
  return out;
}

std::vector<ImportedComment> read_pptx_comments(const PartReader& read, const std::vector<std::string>& parts,
                                                size_t slide) {
  std::vector<ImportedComment> out;
  for (const std::string& part : parts) {
    auto bytes = read(part);
    // A part that cannot be read is passed over, and the remaining parts still give their
    // comments.
    if (!bytes) continue;
    const std::string text = utf8_lossy(*bytes);
    const bool newer = part.find("modernComment") != std::string::npos;
    auto authors_part = read(newer ? "ppt/authors.xml" : "ppt/commentAuthors.xml");
    const auto authors = authors_part ? read_comment_authors(utf8_lossy(*authors_part)) : std::map<std::string, std::string>{};
    auto comments = newer ? read_newer(text, authors, slide) : read_older(text, authors, slide);
    for (ImportedComment& c : comments) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace ovra::pptx
