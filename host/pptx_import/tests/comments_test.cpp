/*
 * Tests the reading of slide comments in two markup forms, first from part text held in a map and
 * then through a whole packed deck. Small builders write the XML, a reader backed by the map hands
 * it out by part name, and the result is flattened to one string per comment so that a thread
 * compares as a plain list. List order is part of what is checked: comments come in document
 * order, with a reply nested in its parent listed after it. The last test covers the difference
 * between a part that is absent, which is tolerated, and one that is damaged, which is not.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ovra/pptx_comments.h"
#include "pptx_package_fixture.h"

namespace {

using namespace ovra::pptx;
using namespace ovra::pptx::testing;

// Puts id, thread link, author, time, state and text in one string, so a single comparison covers
// them together. A dash stands for no parent, and "R " appears just for resolved comments.
std::string line(const ImportedComment& c) {
  return c.id + " <" + c.reply_to.value_or("-") + "> " + c.author + " [" + c.created + "] " + (c.resolved ? "R " : "") +
         c.text;
}

std::vector<std::string> lines(const std::vector<ImportedComment>& comments) {
  std::vector<std::string> out;
  for (const ImportedComment& c : comments) out.push_back(line(c));
  return out;
}

PartReader reader_of(const std::map<std::string, std::string>& parts) {
  // The map is captured by copy, so the reader does not depend on the argument staying alive. An
  // unknown name gives nullopt, which is how a test expresses a missing part.
  return [parts](const std::string& name) -> std::optional<std::string> {
    auto it = parts.find(name);
    if (it == parts.end()) return std::nullopt;
    return it->second;
  };
}

std::string older(const std::string& author, const std::string& idx, const std::string& text,
                  const std::string& parent = "", const std::string& dt = "2021-03-04T05:06:07.123") {
  // The parent argument is raw attribute text such as authorId="1" idx="2", because a comment in
  // this form is identified by author and index together. When it is empty, the whole extLst is
  // left out and the comment starts a thread.
  return "<p:cm authorId=\"" + author + "\" dt=\"" + dt + "\" idx=\"" + idx + "\"><p:pos x=\"10\" y=\"10\"/>" +
         (parent.empty() ? "" : "<p:extLst><p:ext><p15:threadingInfo><p15:parentCm " + parent + "/></p15:threadingInfo></p:ext></p:extLst>") +
         "<p:text>" + text + "</p:text></p:cm>";
}

// Id 1 occurs twice and the later name, Ann Lee, is the one expected. Id 3 has no name and must
// not appear in the author table.
const std::string kOlderAuthors =
    "<p:cmAuthorLst xmlns:p=\"p\"><p:cmAuthor id=\"1\" name=\"Ann\" initials=\"A\"/><p:cmAuthor id=\"2\" name=\"Ben &amp; Co\"/>"
    "<p:cmAuthor id=\"1\" name=\"Ann Lee\"/><p:cmAuthor id=\"3\"/></p:cmAuthorLst>";

// The "[Resolved]" prefix counts on a thread's root, where it is stripped and sets the state.
// Replies take the root's state, and a reply that starts with the same prefix keeps it as text.
// Links are flattened: 1-3 answers 2-1, which answers 1-2, so 1-3 is expected to point straight at
// s3-1-2. A parent that does not exist, 9/9 here, leaves the comment as a root.
TEST(PptxComments, OlderFormatThreads) {
  const std::string part = "<p:cmLst xmlns:p=\"p\" xmlns:p15=\"p15\">" +
                           older("1", "2", "  [Resolved] Fixed  ") +
                           older("2", "1", "Are you sure?", "authorId=\"1\" idx=\"2\"") +
                           older("1", "3", "[Resolved] yes", "authorId=\"2\" idx=\"1\"") +
                           older("1", "4", "A &amp; B &#65;", "authorId=\"9\" idx=\"9\"", "2021-03-04T05:06:07+01:00") +
                           older("7", "1", "No author") + older("1", "5", "<![CDATA[x < y]]>") +
                           "</p:cmLst>";
  // The 3 becomes the "s3" in the ids; it does not come from the file name. The second part is
  // missing and must add nothing.
  const auto got = read_pptx_comments(
      reader_of({{"ppt/comments/comment3.xml", part}, {"ppt/commentAuthors.xml", kOlderAuthors}}),
      {"ppt/comments/comment3.xml", "ppt/comments/missing.xml"}, 3);
  EXPECT_EQ(lines(got), (std::vector<std::string>{
                            "s3-1-2 <-> Ann Lee [2021-03-04T05:06:07.123Z] R Fixed",
                            "s3-2-1 <s3-1-2> Ben & Co [2021-03-04T05:06:07.123Z] R Are you sure?",
                            "s3-1-3 <s3-1-2> Ann Lee [2021-03-04T05:06:07.123Z] R [Resolved] yes",
                            "s3-1-4 <-> Ann Lee [2021-03-04T05:06:07+01:00] A & B A",
                            "s3-7-1 <-> Unknown [2021-03-04T05:06:07.123Z] No author",
                            "s3-1-5 <-> Ann Lee [2021-03-04T05:06:07.123Z] x < y",
                        }));
  // Without the authors part every author is unknown.
  const auto bare = read_pptx_comments(reader_of({{"ppt/comments/c.xml", part}}), {"ppt/comments/c.xml"}, 3);
  for (const ImportedComment& c : bare) EXPECT_EQ(c.author, "Unknown");
}

// Moves are counted from a reply's parent. The 17th reply has parent idx 16, and 16 steps lead
// from there to idx 0; the 18th starts at 17 and needs one more. A reply beyond the limit is kept
// but loses its link.
TEST(PptxComments, OlderReplyChainsEndWithinSixteenMoves) {
  auto chain = [](size_t replies) {
    std::string part = "<p:cmLst xmlns:p=\"p\">" + older("1", "0", "root");
    for (size_t i = 1; i <= replies; ++i) {
      part += older("1", std::to_string(i), "r", "authorId=\"1\" idx=\"" + std::to_string(i - 1) + "\"");
    }
    return read_pptx_comments(reader_of({{"ppt/comments/c.xml", part + "</p:cmLst>"}}), {"ppt/comments/c.xml"}, 1);
  };
  // The 17th reply reaches the root in 16 moves; the 18th would need 17.
  const auto seventeen = chain(17);
  EXPECT_EQ(seventeen.back().reply_to, std::optional<std::string>("s1-1-0"));
  const auto eighteen = chain(18);
  // Index 0 is the root, so this is the 17th reply. It keeps its link, since the limit applies to
  // each comment and not to the chain as a whole.
  EXPECT_EQ(eighteen[17].reply_to, std::optional<std::string>("s1-1-0"));
  EXPECT_EQ(eighteen.back().reply_to, std::nullopt);
  // A cycle never reaches a root.
  const std::string cycle = "<p:cmLst xmlns:p=\"p\">" + older("1", "1", "a", "authorId=\"1\" idx=\"2\"") +
                            older("1", "2", "b", "authorId=\"1\" idx=\"1\"") + "</p:cmLst>";
  for (const ImportedComment& c : read_pptx_comments(reader_of({{"ppt/comments/c.xml", cycle}}), {"ppt/comments/c.xml"}, 1)) {
    EXPECT_EQ(c.reply_to, std::nullopt);
  }
}

// Braces are dropped from comment ids, paragraphs are joined with a newline and the joined text is
// trimmed. The status "Resolved" sets the state and "closed" does not. Both replies inherit the
// root's state, even {R1}, which says "active".
TEST(PptxComments, NewerFormatThreads) {
  auto cm = [](const std::string& tag, const std::string& id, const std::string& attrs, const std::string& inner,
               const std::string& paragraphs) {
    return "<p188:" + tag + " id=\"" + id + "\" authorId=\"{A1}\" " + attrs + ">" + inner + "<p188:txBody><a:bodyPr/>" +
           paragraphs + "</p188:txBody></p188:" + tag + ">";
  };
  auto p = [](const std::string& text) { return "<a:p><a:r><a:t>" + text + "</a:t></a:r></a:p>"; };
  const std::string part =
      "<p188:cmLst xmlns:p188=\"p188\" xmlns:a=\"a\">" +
      cm("cm", "{AB-12}", "created=\"2021-03-04T05:06:07\" status=\"Resolved\"",
         "<pc:sldMkLst xmlns:pc=\"pc\"/><p188:replyLst>" +
             cm("reply", "{R1}", "created=\"2021-03-05T00:00:00Z\" status=\"active\"", "", p("Agreed")) +
             cm("reply", "{R2}", "created=\"\"", "", p("Me too")) + "</p188:replyLst>",
         p(" A") + p("B")) +
      cm("cm", "{C2}", "created=\"2021-03-04T05:06:07-02:00\" status=\"closed\"", "", p("Open")) + "</p188:cmLst>";
  const std::string authors = "<p188:authorLst xmlns:p188=\"p188\"><p188:author id=\"{A1}\" name=\"Cleo\"/></p188:authorLst>";
  const auto got = read_pptx_comments(
      reader_of({{"ppt/comments/modernComment_1.xml", part}, {"ppt/authors.xml", authors}}),
      {"ppt/comments/modernComment_1.xml"}, 2);
  EXPECT_EQ(lines(got), (std::vector<std::string>{
                            "s2-AB-12 <-> Cleo [2021-03-04T05:06:07Z] R A\nB",
                            "s2-R1 <s2-AB-12> Cleo [2021-03-05T00:00:00Z] R Agreed",
                            "s2-R2 <s2-AB-12> Cleo [] R Me too",
                            "s2-C2 <-> Cleo [2021-03-04T05:06:07-02:00] Open",
                        }));
}

TEST(PptxComments, TimesAndBrokenParts) {
  // A time without a zone gets a Z, while an existing Z or offset is left alone. The bare date
  // shows that its hyphens are not taken for an offset, and an empty time stays empty.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"2021-03-04T05:06:07", "2021-03-04T05:06:07Z"},
           {"2021-03-04T05:06:07+01:00", "2021-03-04T05:06:07+01:00"},
           {"2021-03-04T05:06:07Z", "2021-03-04T05:06:07Z"},
           {"2021-03-04", "2021-03-04Z"},
           {"", ""},
       }) {
    EXPECT_EQ(normalise_comment_time(in), out) << in;
  }
  // A fault in the markup keeps the comments whose cm had closed.
  const std::string part = "<p:cmLst xmlns:p=\"p\">" + older("1", "1", "kept") + older("1", "2", "lost");
  // The last 16 characters are "</p:text></p:cm>", so removing 12 leaves a broken "</p:" and the
  // second cm never closes.
  const auto cut = read_pptx_comments(reader_of({{"ppt/comments/c.xml", part.substr(0, part.size() - 12)}}),
                                      {"ppt/comments/c.xml"}, 1);
  EXPECT_EQ(lines(cut), (std::vector<std::string>{"s1-1-1 <-> Unknown [2021-03-04T05:06:07.123Z] kept"}));
  EXPECT_EQ(read_comment_authors(kOlderAuthors),
            (std::map<std::string, std::string>{{"1", "Ann Lee"}, {"2", "Ben & Co"}}));
  // The prefixed a:name must not answer a search for name, although it comes first.
  EXPECT_EQ(find_attr_value("<p:x a:name=\"x &amp; y\" name=\"z\"/>", "name"), std::optional<std::string>("x & y"));
  // An entity that cannot be decoded makes the whole value absent.
  EXPECT_EQ(find_attr_value("<p:x name=\"&bad;\"/>", "name"), std::nullopt);
}

// A package whose slide 1 points at the given comment parts.
std::string deck_with_comments(const Parts& comments, const std::vector<std::string>& targets) {
  Parts parts{{"ppt/presentation.xml", presentation_xml(1)},
              {"ppt/_rels/presentation.xml.rels", rels_xml({"slides/slide1.xml"})},
              {"ppt/slides/slide1.xml", slide_xml(text_shape(2, "title", 0, {{"One"}}))}};
  std::string rels = "<Relationships xmlns=\"r\">";
  for (size_t i = 0; i < targets.size(); ++i) {
    // Each relationship has the same placeholder Type, so the comments expected by the tests
    // cannot depend on it.
    rels += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"t\" Target=\"" + targets[i] + "\"/>";
  }
  parts.push_back({"ppt/slides/_rels/slide1.xml.rels", rels + "</Relationships>"});
  for (const auto& c : comments) parts.push_back(c);
  return pack(parts);
}

TEST(PptxComments, ThroughTheImport) {
  const std::string part = "<p:cmLst xmlns:p=\"p\">" + older("1", "2", "Hello") + "</p:cmLst>";
  // Targets are relative to ppt/slides, so the first resolves to ppt/comments/comment1.xml. The
  // second names a part that is not packed, and the import must still succeed.
  auto deck = read_presentation(deck_with_comments({{"ppt/comments/comment1.xml", part}},
                                                   {"../comments/comment1.xml", "../comments/gone.xml"}));
  ASSERT_TRUE(deck) << deck.error();
  ASSERT_EQ(deck->slides[0].comments.size(), 1u);
  EXPECT_EQ(line(deck->slides[0].comments[0]), "s1-1-2 <-> Unknown [2021-03-04T05:06:07.123Z] Hello");

  // A comments part that cannot be read stops the import.
  std::string bytes = deck_with_comments({{"ppt/comments/comment1.xml", part}}, {"../comments/comment1.xml"});
  // Finds the entry's name, steps back to the "PK\x03\x04" signature in front of it, and so lands
  // on the local header of this entry.
  const size_t header = bytes.find("PK\x03\x04", bytes.rfind("PK\x03\x04", bytes.find("ppt/comments/comment1.xml")));
  ASSERT_NE(header, std::string::npos);
  const size_t data = bytes.find("ppt/comments/comment1.xml", header) + std::string("ppt/comments/comment1.xml").size();
  // Flips eight bytes a little past the name. The entry can still be found by name, but its
  // content no longer reads back.
  for (size_t i = data + 4; i < data + 12; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  auto refused = read_presentation(bytes);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().find("ppt/comments/comment1.xml") != std::string::npos) << refused.error();
  EXPECT_TRUE(refused.error().ends_with(" The file is not opened.")) << refused.error();
}

}  // namespace
