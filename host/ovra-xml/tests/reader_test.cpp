/*
 * Checks the reader, the name helpers and the namespace scopes on small inputs. The reader is
 * pulled one event at a time until it gives the end event or fails, and its events must cover the
 * input without gaps. Errors are compared by offset and wording. The namespace test drives three
 * parts together: reader events open and close scopes, and names from the attribute walk are
 * resolved in the scope open at that moment.
 */
#include "ovra/xml/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovra/xml/attributes.h"
#include "ovra/xml/names.h"

namespace {

using ovra::xml::Event;
using ovra::xml::Kind;
using ovra::xml::Reader;

// Gathers the events up to an error or the end event, which is included. The caller asks the
// reader afterwards whether it failed.
std::vector<Event> read_all(std::string_view input, Reader& r) {
  std::vector<Event> events;
  Event e;
  while (r.next(e)) {
    events.push_back(e);
    // Needed because next keeps succeeding at the end and would give the end event forever.
    if (e.kind == Kind::end) break;
  }
  return events;
}

TEST(XmlReader, EveryConstructComesWithItsKindAndOffsets) {
  struct Piece {
    Kind kind;
    std::string bytes;
  };
  // The pieces hide closing characters where they must not count: ">" and "]" in a quoted entity
  // value, a comment and an instruction inside the document type, and ">" in a quoted attribute
  // value. A bare ">" in "u>v" is plain text, and each reference splits the text around it into
  // separate events.
  const std::vector<Piece> pieces = {
      {Kind::declaration, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {Kind::text, "\n"},
      {Kind::doctype, "<!DOCTYPE r [<!ENTITY e \"x>]\"><!-- ]> --><?p ]>?>]>"},
      {Kind::start_tag, "<r a=\"1>2\" b='\"'>"},
      {Kind::comment, "<!-- -- not tested -->"},
      {Kind::processing_instruction, "<?pi some data?>"},
      {Kind::cdata, "<![CDATA[<x>&]]>"},
      {Kind::text, "t"},
      {Kind::reference, "&amp;"},
      {Kind::text, "u>v"},
      {Kind::reference, "&e;"},
      {Kind::empty_tag, "<p:e/>"},
      {Kind::start_tag, "<p:f\n>"},
      {Kind::end_tag, "</p:f \t>"},
      {Kind::end_tag, "</r>"},
  };
  std::string input;
  for (const auto& p : pieces) input += p.bytes;

  Reader r(input);
  auto events = read_all(input, r);
  ASSERT_FALSE(r.failed()) << r.error().text();
  // One more than the pieces, for the end event.
  ASSERT_EQ(events.size(), pieces.size() + 1);
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(pieces[i].bytes);
    EXPECT_EQ(events[i].kind, pieces[i].kind);
    EXPECT_EQ(events[i].start, at);
    EXPECT_EQ(r.bytes_of(events[i]), pieces[i].bytes);
    // Offsets are the summed lengths of the pieces before, so each event must start exactly where
    // the last one stopped.
    at += pieces[i].bytes.size();
  }
  EXPECT_EQ(events.back().kind, Kind::end);
  EXPECT_EQ(events.back().start, input.size());

  EXPECT_EQ(events[0].name, "xml");
  EXPECT_EQ(events[3].name, "r");
  // The body of a tag keeps its leading space and its quotes; the name of a reference, below,
  // comes without "&" and ";".
  EXPECT_EQ(events[3].body, " a=\"1>2\" b='\"'");
  EXPECT_EQ(events[4].body, " -- not tested ");
  EXPECT_EQ(events[5].name, "pi");
  EXPECT_EQ(events[6].body, "<x>&");
  EXPECT_EQ(events[8].name, "amp");
  EXPECT_EQ(events[10].name, "e");  // declared in the document type, still only a reference
  EXPECT_EQ(events[11].name, "p:e");
  EXPECT_EQ(events[11].body, "");
}

TEST(XmlReader, ReportsDepthAndOpenNames) {
  const std::string input = "<a><b/><c>";
  Reader r(input);
  Event e;
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(r.depth(), 1u);
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(r.depth(), 1u);  // an empty-element tag opens nothing
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(r.depth(), 2u);
  EXPECT_EQ(r.open_name(), "c");
  // The argument counts outwards from the innermost open element, which is 0.
  EXPECT_EQ(r.open_name(1), "a");
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e.kind, Kind::end);  // open elements at the end are no error
  // Asking again after the end gives the end again, not a failure.
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e.kind, Kind::end);
}

TEST(XmlReader, StopsAtTheFirstErrorWithItsOffset) {
  struct Case {
    std::string input;
    size_t offset;
    std::string reason;
  };
  // Most offsets point at the start of the construct that failed, such as 5 for the "&" in "<a>x
  // &amp y</a>". The "<" inside a tag is reported where it stands instead, at 5 in "<a b <c>". In
  // "<a b='1>" the ">" belongs to the open quote, so the tag never ends, and the open comment in
  // the last document type hides its "]>" in the same way.
  const std::vector<Case> cases = {
      {"<a></b>", 3, "the end tag </b> does not match the open element <a>"},
      {"<a></a></a>", 7, "the end tag </a> closes no element"},
      {"</a>", 0, "the end tag </a> closes no element"},
      {"<a></a x>", 3, "the end tag </a holds more than its name"},
      {"<a></a", 3, "unterminated end tag </a"},
      {"<a>x &amp y</a>", 5, "a reference without \";\" before the next markup"},
      {"<a>&amp", 3, "a reference without \";\" before the next markup"},
      {"<a", 0, "unterminated tag <a"},
      {"<a b='1>", 0, "unterminated tag <a"},
      {"<a b <c>", 5, "\"<\" inside the tag <a"},
      {"< a>", 0, "a tag without a name"},
      {"<", 0, "unterminated tag"},
      {"x<!-- y", 1, "unterminated comment"},
      {"<![CDATA[ y ]]", 0, "unterminated CDATA section"},
      {"<?pi y ?", 0, "unterminated processing instruction"},
      {"<? y?>", 0, "a processing instruction without a target"},
      {"<!DOCTYPE r [ <!ENTITY e 'x'> ", 0, "unterminated document type declaration"},
      {"<!DOCTYPE r [ <!-- ]> ", 0, "unterminated document type declaration"},
      {"<!ELEMENT x>", 0, "\"<!\" begins no comment, CDATA section or document type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Reader r(c.input);
    read_all(c.input, r);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().offset, c.offset);
    EXPECT_EQ(r.error().reason, c.reason);
    // The reader stays at the fault and does not step past it.
    EXPECT_EQ(r.position(), c.offset);
    Event again;
    EXPECT_FALSE(r.next(again));  // the same error on every later call
    EXPECT_EQ(r.error().offset, c.offset);
  }
}

TEST(XmlReader, CapsOpenElementsAt1024) {
  std::string deep;
  for (int i = 0; i < 1024; ++i) deep += "<a>";
  {
    Reader r(deep);
    read_all(deep, r);
    EXPECT_FALSE(r.failed());
    // Exactly 1024 open elements are still allowed, even when none is closed.
    EXPECT_EQ(r.depth(), 1024u);
  }
  deep += "<b/>";  // an empty element opens nothing, so it still fits
  deep += "<a>";
  Reader r(deep);
  read_all(deep, r);
  ASSERT_TRUE(r.failed());
  // 1024 tags of three bytes make 3072, and "<b/>" adds four, so the refused "<a>" starts at 3076.
  EXPECT_EQ(r.error().offset, 1024u * 3 + 4);
  EXPECT_EQ(r.error().text(), "more than 1024 open elements at byte 3076");
}

TEST(XmlNames, LocalNamesAndPrefixes) {
  using namespace ovra::xml;
  // The two helpers differ only when a name has more than one colon; without a colon both give the
  // whole name and the prefix is empty.
  EXPECT_EQ(local_after_first("a:b:c"), "b:c");
  EXPECT_EQ(local_after_last("a:b:c"), "c");
  EXPECT_EQ(local_after_first("sldId"), "sldId");
  EXPECT_EQ(local_after_last("sldId"), "sldId");
  EXPECT_EQ(prefix_of("p:sldId"), "p");
  EXPECT_EQ(prefix_of("sldId"), "");
}

TEST(XmlNamespaces, ScopesFollowTheElements) {
  using namespace ovra::xml;
  // The prefix a is bound again on the inner x only, so a:y sees urn:a2 while the later a:w sees
  // the outer address again. The prefix b is declared nowhere.
  const std::string input =
      "<r xmlns=\"urn:d\" xmlns:a=\"urn:a?x=1&amp;y\">"
      "<a:x a:k=\"1\" k=\"2\">"
      "<x xmlns:a=\"urn:a2\"><a:y/></x>"
      "<b:z/>"
      "<a:w xml:lang=\"en\" b:q=\"1\"/>"
      "</a:x>"
      "<q xmlns=\"\"/>"
      "</r>";
  struct Seen {
    std::string name;
    Namespaces::Resolved element;
  };
  std::vector<Seen> seen;
  std::vector<std::pair<std::string, Namespaces::Resolved>> attrs;
  Namespaces ns;
  Reader r(input);
  Event e;
  while (r.next(e) && e.kind != Kind::end) {
    if (e.is_tag()) {
      // The scope must be entered before the name is resolved, because an element's own
      // declarations apply to itself: r already lies in urn:d.
      ASSERT_TRUE(ns.enter(input, e));
      seen.push_back({std::string(e.name), ns.element(e.name)});
      Attributes walk(input, e);
      Attribute a;
      while (walk.next(a)) {
        if (!a.name.starts_with("xmlns")) attrs.emplace_back(std::string(a.name), ns.attribute(a.name));
      }
      // An empty-element tag has no end tag to close its scope, so it is left here, after its
      // attributes were resolved. Otherwise its declarations would leak into what follows.
      if (e.kind == Kind::empty_tag) ns.leave();
    } else if (e.kind == Kind::end_tag) {
      ns.leave();
    }
  }
  ASSERT_FALSE(r.failed());
  // An unknown prefix gives declared false, whereas q, whose xmlns="" removes the default, counts
  // as declared with an empty address. The address bound to a comes decoded, with "&" for "&amp;".
  const std::vector<std::tuple<std::string, bool, std::string>> want = {
      {"r", true, "urn:d"},      {"a:x", true, "urn:a?x=1&y"}, {"x", true, "urn:d"},
      {"a:y", true, "urn:a2"},   {"b:z", false, ""},            {"a:w", true, "urn:a?x=1&y"},
      {"q", true, ""},
  };
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(seen[i].name);
    EXPECT_EQ(seen[i].name, std::get<0>(want[i]));
    EXPECT_EQ(seen[i].element.declared, std::get<1>(want[i]));
    EXPECT_EQ(seen[i].element.uri, std::get<2>(want[i]));
  }
  // The xmlns declarations were skipped, leaving a:k, k, xml:lang and b:q in that order. This has
  // to stop the test on failure, since the lines below index the list.
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0].second.uri, "urn:a?x=1&y");  // a:k
  EXPECT_TRUE(attrs[1].second.declared);          // k: no namespace, even under a default
  EXPECT_EQ(attrs[1].second.uri, "");
  EXPECT_EQ(attrs[2].second.uri, std::string(kXmlNamespace));  // xml:lang, never declared
  EXPECT_FALSE(attrs[3].second.declared);                       // b:q
}

}  // namespace
