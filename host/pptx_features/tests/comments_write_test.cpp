// The comments pass: authors numbered across the deck, each slide's list
// part with its threads, dates and escapes, the relationships and content
// types that reach the new parts, and what the pass refuses.
#include <gtest/gtest.h>

#include "ovra/pptx_features/comments_write.h"
#include "package_fixture.h"

namespace ovra::pptx {
namespace {

using testing::Part;

// Builds a comment from the values a test cares about. The arguments are not in the struct's
// order: created and resolved come before reply_to there. The default time is valid UTC and
// appears in the expected parts as 2024-05-01T10:00:00.000.
ExportComment said(std::string id, std::string author, std::string text, std::optional<std::string> reply_to = {},
                   bool resolved = false, std::string created = "2024-05-01T10:00:00Z") {
  return {std::move(id), std::move(author), std::move(text), std::move(created), resolved, std::move(reply_to)};
}

// Holds one relationship already, so a test can see that a new one is added after it and that the
// old one stays. The slides and the presentation share this text.
const std::string kRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"r\"><Relationship Id=\"rId1\"/></Relationships>";

// A package of `slides` slides, each with its relationships part unless
// `bare` names it.
std::vector<Part> deck(int slides, std::vector<int> bare = {}) {
  // Slides count from 1, in the names and in `bare`. The result has three fixed parts, then each
  // slide followed by its relationships part: deck(3, {2}) gives 3 + 2 + 1 + 2 = 8 parts, a sum
  // the order test relies on.
  std::vector<Part> parts = {{"[Content_Types].xml", "<Types xmlns=\"t\"><Default Extension=\"xml\"/></Types>"},
                             {"ppt/_rels/presentation.xml.rels", kRels},
                             {"ppt/presentation.xml", "<p:presentation/>"}};
  for (int n = 1; n <= slides; ++n) {
    parts.push_back({"ppt/slides/slide" + std::to_string(n) + ".xml", "<p:sld/>"});
    if (std::find(bare.begin(), bare.end(), n) == bare.end()) {
      parts.push_back({"ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels", kRels});
    }
  }
  return parts;
}

// An ASSERT cannot be used in a function that returns a value, so a failed pass is recorded with
// EXPECT and an empty list goes back. The lookups that follow then report missing parts instead of
// reading a result that is not there.
std::vector<testing::Entry> written(const std::vector<Part>& parts, const CommentLists& lists) {
  auto out = write_pptx_comments(testing::pack(parts), lists);
  EXPECT_TRUE(out) << out.error();
  return out ? testing::unpack(*out) : std::vector<testing::Entry>{};
}

// A missing part comes back as a short text naming it, which makes a failed comparison easy to
// read. A check that something is absent would pass on that text too, so it needs another check
// that finds something in the same part.
std::string part_of(const std::vector<testing::Entry>& entries, const std::string& name) {
  const testing::Entry* e = testing::find(entries, name);
  return e ? e->bytes : "(no " + name + ")";
}

// The declaration and namespaces that the authors part and the comment lists both start with. They
// are compared exactly, so a change in attribute order or spacing fails the tests.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// The input is not a zip, so success shows that it was returned before an attempt to open it.
// Having no lists and having three empty lists must give the same result.
TEST(WritePptxComments, NoCommentsGiveTheBytesBackUnopened) {
  for (const CommentLists& lists : {CommentLists{}, CommentLists{{}, {}, {}}}) {
    auto out = write_pptx_comments("these are not a package", lists);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(*out, "these are not a package");
  }
}

// The lists go by slide position, so the empty middle list belongs to slide 2. The author's two
// comments get idx 1 and 2 although they are on different slides, and lastIdx ends at 2.
TEST(WritePptxComments, OneAuthorOnTwoSlidesIsOneAuthorCountedAcrossTheDeck) {
  const auto entries = written(deck(3), {{said("a", "Ann Lee", "First")}, {}, {said("b", "Ann Lee", "Second")}});
  EXPECT_EQ(part_of(entries, "ppt/commentAuthors.xml"),
            kHead + "<p:cmAuthorLst" + kNs +
                "><p:cmAuthor id=\"0\" name=\"Ann Lee\" initials=\"AL\" lastIdx=\"2\" clrIdx=\"0\"/></p:cmAuthorLst>");
  EXPECT_EQ(part_of(entries, "ppt/comments/comment1.xml"),
            kHead + "<p:cmLst" + kNs +
                "><p:cm authorId=\"0\" dt=\"2024-05-01T10:00:00.000\" idx=\"1\"><p:pos x=\"10\" y=\"10\"/>"
                "<p:text>First</p:text></p:cm></p:cmLst>");
  // The part number follows the slide and is not a running count: the second list written is
  // comment3.xml, and there is no comment2.xml.
  EXPECT_NE(part_of(entries, "ppt/comments/comment3.xml").find("idx=\"2\""), std::string::npos);
  EXPECT_EQ(testing::find(entries, "ppt/comments/comment2.xml"), nullptr);
  // Relationships and content types name exactly the new parts.
  EXPECT_EQ(part_of(entries, "ppt/slides/_rels/slide1.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships xmlns=\"r\"><Relationship Id=\"rId1\"/><Relationship "
            "Id=\"rIdOvraComments\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "comments\" Target=\"../comments/comment1.xml\"/></Relationships>");
  // A slide without comments keeps its relationships part byte for byte.
  EXPECT_EQ(part_of(entries, "ppt/slides/_rels/slide2.xml.rels"), kRels);
  EXPECT_EQ(part_of(entries, "ppt/_rels/presentation.xml.rels"),
            "<?xml version=\"1.0\"?><Relationships xmlns=\"r\"><Relationship Id=\"rId1\"/><Relationship "
            "Id=\"rIdOvraAuthors\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "commentAuthors\" Target=\"commentAuthors.xml\"/></Relationships>");
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  EXPECT_EQ(part_of(entries, "[Content_Types].xml"),
            "<Types xmlns=\"t\"><Default Extension=\"xml\"/><Override PartName=\"/ppt/commentAuthors.xml\" ContentType=\"" +
                pml + "commentAuthors+xml\"/><Override PartName=\"/ppt/comments/comment1.xml\" ContentType=\"" + pml +
                "comments+xml\"/><Override PartName=\"/ppt/comments/comment3.xml\" ContentType=\"" + pml +
                "comments+xml\"/></Types>");
}

// Authors are numbered as they first appear, Ann 0 and Bo Ek 1, and each counts their own
// comments: Ann's root has idx 1, Bo's reply also 1, Ann's next 2. The x position grows by 24 for
// each comment on the slide: 10, 34, 58.
TEST(WritePptxComments, ThreadsPlacesAndTheResolvedMark) {
  const auto entries = written(deck(2), {{said("r", "Ann", "Is this right?", std::nullopt, true),
                                          said("q", "Bo Ek", "Yes.", "r", true), said("z", "Ann", "Gone", "elsewhere")}});
  const std::string list = part_of(entries, "ppt/comments/comment1.xml");
  EXPECT_NE(list.find("<p:text>[Resolved] Is this right?</p:text>"), std::string::npos) << list;
  // A reply points to its parent by author number and idx, here 0 and 1 for Ann's root, and not by
  // the comment id the test passed in.
  EXPECT_NE(list.find("<p:cm authorId=\"1\" dt=\"2024-05-01T10:00:00.000\" idx=\"1\"><p:pos x=\"34\" y=\"10\"/>"
                      "<p:text>Yes.</p:text><p:extLst><p:ext uri=\"{C676402C-5697-4E1C-873F-D02D1690AC5C}\">"
                      "<p15:threadingInfo xmlns:p15=\"http://schemas.microsoft.com/office/powerpoint/2012/main\" "
                      "timeZoneBias=\"0\"><p15:parentCm authorId=\"0\" idx=\"1\"/></p15:threadingInfo></p:ext>"
                      "</p:extLst></p:cm>"),
            std::string::npos)
      << list;
  // The third on a slide stands at 58; a reply whose thread is on no
  // slide of its own is a comment by itself.
  EXPECT_NE(list.find("<p:cm authorId=\"0\" dt=\"2024-05-01T10:00:00.000\" idx=\"2\"><p:pos x=\"58\" y=\"10\"/>"
                      "<p:text>Gone</p:text></p:cm>"),
            std::string::npos)
      << list;
  // The reply was passed as resolved too, yet the mark belongs to the root alone. The reply's text
  // was found above, so this absence is not that of an empty part.
  EXPECT_EQ(list.find("[Resolved] Yes."), std::string::npos);
  EXPECT_NE(part_of(entries, "ppt/commentAuthors.xml").find("name=\"Bo Ek\" initials=\"BE\" lastIdx=\"1\" clrIdx=\"1\""),
            std::string::npos);
}

// The initials come from the raw name and are escaped afterwards: the first two words are A and &,
// which gives A&amp;. In the text the carriage return and the 0x01 byte go, while the line feed,
// the tab and the apostrophe stay.
TEST(WritePptxComments, TextsAndNamesAreEscaped) {
  const auto entries =
      written(deck(1), {{said("a", "A & \"B\" <c>", "x < y & 'z'\r\nline\ttab\x01" "end")}});
  EXPECT_NE(part_of(entries, "ppt/commentAuthors.xml")
                .find("name=\"A &amp; &quot;B&quot; &lt;c&gt;\" initials=\"A&amp;\""),
            std::string::npos);
  EXPECT_NE(part_of(entries, "ppt/comments/comment1.xml").find("<p:text>x &lt; y &amp; 'z'\nline\ttabend</p:text>"),
            std::string::npos);
}

// Slide 2 has a comment but no relationships part to reach a list from, so no comment2.xml is
// written. That leaves three new parts after the eight old ones: the authors, comment1 and
// comment3.
TEST(WritePptxComments, NewPartsComeLastAndASlideWithoutRelationshipsGetsNone) {
  const auto parts = deck(3, {2});
  const auto entries = written(parts, {{said("a", "Ann", "1")}, {said("b", "Bo", "2")}, {said("c", "Ann", "3")}});
  // An ASSERT, since the indexing below would run past the end if entries were missing.
  ASSERT_EQ(entries.size(), parts.size() + 3);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(entries[i].name, parts[i].name);
    EXPECT_TRUE(entries[i].deflated && entries[i].dated_1980) << entries[i].name;
  }
  EXPECT_EQ(entries[parts.size()].name, "ppt/commentAuthors.xml");
  EXPECT_EQ(entries[parts.size() + 1].name, "ppt/comments/comment1.xml");
  EXPECT_EQ(entries[parts.size() + 2].name, "ppt/comments/comment3.xml");
  // The left-out slide's author is still an author, and counted.
  EXPECT_NE(part_of(entries, "ppt/commentAuthors.xml").find("name=\"Bo\" initials=\"B\" lastIdx=\"1\""),
            std::string::npos);
  // Ann's comment on slide 3 has idx 2, as her first is on slide 1 and Bo's comment in between
  // does not count for her.
  EXPECT_NE(part_of(entries, "ppt/comments/comment3.xml").find("idx=\"2\""), std::string::npos);
}

// The package for each case differs from a good one in a single way, so the message can be tied to
// that fault. Only its start is compared, because the rest may be wording from the zip layer.
TEST(WritePptxComments, WhatThePassRefuses) {
  const CommentLists one = {{said("a", "Ann", "1")}};
  // Both helpers take the parts by value and change their own copy, so the cases do not affect one
  // another.
  auto without = [](std::vector<Part> parts, const std::string& name) {
    std::erase_if(parts, [&](const Part& p) { return p.name == name; });
    return parts;
  };
  auto replaced = [](std::vector<Part> parts, const std::string& name, const std::string& bytes) {
    for (Part& p : parts) {
      if (p.name == name) p.bytes = bytes;
    }
    return parts;
  };
  struct Case {
    std::string what;
    std::string package;
    std::string error;  // the start of it
  };
  const Case cases[] = {
      {"no package", "notes", "Not a readable .pptx: "},
      {"no content types", testing::pack(without(deck(1), "[Content_Types].xml")), "The .pptx has no content types part"},
      {"no presentation relationships", testing::pack(without(deck(1), "ppt/_rels/presentation.xml.rels")),
       "The .pptx has no presentation relationships part"},
      {"an open-ended content types part", testing::pack(replaced(deck(1), "[Content_Types].xml", "<Types>")),
       "A part has no </Types>"},
      {"an open-ended slide relationships part",
       testing::pack(replaced(deck(1), "ppt/slides/_rels/slide1.xml.rels", "<Relationships>")),
       "A part has no </Relationships>"},
      {"an authors part already there", testing::pack([] {
         // The old authors part has the very name the pass wants to add. The expected message has
         // the prefix that the packing step puts before its errors.
         auto parts = deck(1);
         parts.push_back({"ppt/commentAuthors.xml", "<old/>"});
         return parts;
       }()),
       "zip: "},
  };
  for (const Case& c : cases) {
    auto out = write_pptx_comments(c.package, one);
    // ASSERT stops here on an unexpected success, before the error of a result that has none is
    // read.
    ASSERT_FALSE(out) << c.what;
    EXPECT_TRUE(out.error().starts_with(c.error)) << c.what << ": " << out.error();
  }
}

// Words are split at Unicode blanks, the em space included, and blanks in front are skipped.
// Capitals follow the full Unicode mapping, so one letter can give two, and é gives É. A name
// without letters to take gives a question mark. The ß literal is split because the e after \x9F
// is a hex digit.
TEST(AuthorInitials, FirstLettersOfTheFirstTwoWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"Ann Lee", "AL"},   {"ann", "A"},          {"ann lee hart", "AL"}, {"  émile\tzola ", "ÉZ"},
      {"\xC3\x9F" "en", "SS"},  // ß is two capitals
      {"", "?"},           {" \t\xE2\x80\x83 ", "?"},  // blanks only, an em space among them
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(author_initials(name), initials) << name;
}

TEST(CommentDate, RfcTimesInUtcWithMilliseconds) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-05-01T10:00:00+02:00", "2024-05-01T08:00:00.000"},
      {"2024-05-01t23:30:00-01:00", "2024-05-02T00:30:00.000"},
      {"2024-05-01 10:00:00.1239Z", "2024-05-01T10:00:00.123"},
      {"2024-12-31T23:59:59.5z", "2024-12-31T23:59:59.500"},
      {"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00.000"},
      {"0000-01-01T00:00:00+00:01", "-0001-12-31T23:59:00.000"},
      // Not such a time: the fixed one.
      {"", "2000-01-01T00:00:00.000"},
      {"2024-05-01T10:00:00", "2000-01-01T00:00:00.000"},
      {"2024-02-30T10:00:00Z", "2000-01-01T00:00:00.000"},
      {"2024-05-01T24:00:00Z", "2000-01-01T00:00:00.000"},
      {"2024-05-01T10:00:00.Z", "2000-01-01T00:00:00.000"},
      {"2024-05-01T10:00:00Z ", "2000-01-01T00:00:00.000"},
      {"yesterday", "2000-01-01T00:00:00.000"},
  };
  for (const auto& [created, dt] : cases) EXPECT_EQ(comment_date(created), dt) << created;
}

TEST(EscapeXmlText, EscapesMarkupAndDropsControlCharacters) {
  EXPECT_EQ(escape_xml_text("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d'e");
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  // The ten bytes come down to six: the carriage return, 0x01, 0x1F and the zero byte are dropped.
  EXPECT_EQ(escape_xml_text(std::string("x\r\ny\tz\x01\x1f\0w", 10)), "x\ny\tzw");
  EXPECT_EQ(escape_xml_text("été ✓"), "été ✓");
  // U+FFFE and U+FFFF are not characters XML 1.0 allows, so they are dropped. Escaping the > also
  // keeps ]]> out of the text, where XML forbids it.
  EXPECT_EQ(escape_xml_text("a\xEF\xBF\xBE" "b\xEF\xBF\xBF]]>"), "ab]]&gt;");
}

// The search is for plain text and takes the last match, even one inside an XML comment, as the
// first case shows.
TEST(AppendBeforeClose, GoesBeforeTheLastClosingTag) {
  EXPECT_EQ(*append_before_close("<T></T><!-- </T> -->", "</T>", "x"), "<T></T><!-- x</T> -->");
  // A byte that is not UTF-8 comes out as U+FFFD, so this function may change more of the part
  // than the place where it inserts.
  EXPECT_EQ(*append_before_close(std::string("<T>\xff</T>"), "</T>", "x"), "<T>\xEF\xBF\xBDx</T>");
  // The message names the tag that was looked for, which is what the refusal cases above compare
  // against.
  auto none = append_before_close("<T>", "</T>", "x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "A part has no </T>");
}

}  // namespace
}  // namespace ovra::pptx
