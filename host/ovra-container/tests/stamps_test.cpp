/*
 * Checks the two places where a generator is recorded: a JSON manifest and the head of an HTML
 * document. Each table row gives an input and the exact output, so key order, spacing and
 * untouched text are pinned as well as the stamped values.
 */
#include <gtest/gtest.h>

#include "ovra/stamps.h"

using ovra::json::Value;

namespace {

// A text that does not parse fails the test but yields a default Value, so the rest of the table
// still runs.
Value parsed(const char* text) {
  auto v = ovra::json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : Value();
}

// The lastSaved record is built anew, not merged: an old by or an unknown x disappears. It needs a
// modified that is a non-empty string; otherwise the old record is removed and none is written. A
// saver of only white space, Unicode spaces included, counts as absent, while " Ana " keeps its
// spaces. A manifest that is not an object is left alone.
TEST(StampLastSaved, SaveRecordFollowsModified) {
  struct Case {
    const char* manifest;
    std::optional<std::string> saver;
    const char* expected;
  } cases[] = {
      {R"({"modified":"2026-01-01T00:00:00+00:00"})", "Ana",
       R"({"generator":"G","lastSaved":{"at":"2026-01-01T00:00:00+00:00","by":"Ana"},"modified":"2026-01-01T00:00:00+00:00"})"},
      {R"({"modified":"T"})", " Ana ", R"({"generator":"G","lastSaved":{"at":"T","by":" Ana "},"modified":"T"})"},
      {R"({"modified":"T"})", "   ", R"({"generator":"G","lastSaved":{"at":"T"},"modified":"T"})"},
      {R"({"modified":"T"})", "\t\xE2\x80\x83", R"({"generator":"G","lastSaved":{"at":"T"},"modified":"T"})"},
      {R"({"modified":"T"})", std::nullopt, R"({"generator":"G","lastSaved":{"at":"T"},"modified":"T"})"},
      {R"({"modified":"T","lastSaved":{"at":"old","by":"Bo","x":1},"generator":"Old"})", std::nullopt,
       R"({"generator":"G","lastSaved":{"at":"T"},"modified":"T"})"},
      {R"({"lastSaved":{"at":"old"}})", "Ana", R"({"generator":"G"})"},
      {R"({"modified":"","lastSaved":{"at":"old"}})", "Ana", R"({"generator":"G","modified":""})"},
      {R"({"modified":5,"lastSaved":{"at":"old"}})", "Ana", R"({"generator":"G","modified":5})"},
      {R"({"modified":null})", "Ana", R"({"generator":"G","modified":null})"},
      {R"([1,2])", "Ana", R"([1,2])"},
      {R"("text")", "Ana", R"("text")"},
  };
  for (const auto& c : cases) {
    Value v = parsed(c.manifest);
    ovra::stamp_last_saved(v, "G", c.saver);
    EXPECT_EQ(ovra::json::to_compact(v), c.expected) << c.manifest;
    // Stamping a copy a second time must change nothing, so repeated saves with the same input
    // give the same manifest.
    Value again = v;
    ovra::stamp_last_saved(again, "G", c.saver);
    EXPECT_EQ(again, v) << "stamping twice: " << c.manifest;
  }
}

// The tag goes right after the opening head tag, or to the front of the document when there is no
// complete one; a > inside a quoted attribute does not end the tag. Old generator tags are removed
// from the head only, but from the whole text when there is no head. The name must match in full,
// ignoring case, so "generator x" stays.
TEST(SetHtmlGenerator, TagLandsInTheHead) {
  const std::string tag = R"(<meta name="generator" content="G">)";
  struct Case {
    std::string document;
    std::string expected;
  } cases[] = {
      {"<HEAD><title>t</title></HEAD>", "<HEAD>" + tag + "<title>t</title></HEAD>"},
      {R"(<head data-x=">"><title>)", R"(<head data-x=">">)" + tag + "<title>"},
      {"<header>x</header>", tag + "<header>x</header>"},
      {"<p>no head</p>", tag + "<p>no head</p>"},
      {"<head", tag + "<head"},
      {"<head class=\"x", tag + "<head class=\"x"},
      {R"(<head><meta name="Generator" content="old"><title>)", "<head>" + tag + "<title>"},
      {R"(<head><meta name=generator content=a><meta name="generator" content=b></head>)",
       "<head>" + tag + "</head>"},
      {R"(<head></head><body><meta name="generator" content="b"></body>)",
       "<head>" + tag + R"(</head><body><meta name="generator" content="b"></body>)"},
      {R"(<head><meta NAME = generator content=x></head>)", "<head>" + tag + "</head>"},
      {R"(<head><meta name='generator' content='x'/></head>)", "<head>" + tag + "</head>"},
      {R"(<head><meta name="description" content="generator"></head>)",
       R"(<head>)" + tag + R"(<meta name="description" content="generator"></head>)"},
      {R"(<head><meta name="generator x"></head>)", R"(<head>)" + tag + R"(<meta name="generator x"></head>)"},
      {R"(<head><meta content="generator" name="generator"></head>)", "<head>" + tag + "</head>"},
      {R"(<head><metadata name="generator"></head>)", "<head>" + tag + R"(<metadata name="generator"></head>)"},
      {R"(<meta name="generator" content="a"><p><meta name="generator" content="b">)", tag + "<p>"},
      {R"(<head><meta name="generator" content="a>b"></head>)", "<head>" + tag + "</head>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ovra::set_html_generator(c.document, "G"), c.expected) << c.document;
  }
}

TEST(SetHtmlGenerator, GeneratorTextIsEscapedForTheAttribute) {
  // The apostrophe stays as it is because the attribute is enclosed in double quotes. An empty
  // document gives the tag alone.
  EXPECT_EQ(ovra::set_html_generator("", "A&B \"q\" <x> it's"),
            R"(<meta name="generator" content="A&amp;B &quot;q&quot; &lt;x&gt; it's">)");
}

}  // namespace
