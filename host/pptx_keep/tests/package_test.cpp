/*
 * Follows a .pptx through the package layer: zip bytes become a map from part names to bytes, the
 * content types part gives a part its type, and relationship lists are read, resolved and written
 * back. The strict readers answer none for text they cannot read instead of returning the entries
 * they got to first. Every test builds its own input and stands alone; only the first one uses the
 * shared content types sample.
 */
#include "ovra/pptx_keep/package.h"

#include <gtest/gtest.h>

#include "ovra/zip_write.h"

namespace {

using namespace ovra::pptx;

const std::string kTypes =
    R"(<?xml version="1.0"?><Types xmlns="t"><Default Extension="PNG" ContentType="image/png"/>)"
    R"(<Default Extension="pptx" ContentType="whole"/><Override PartName="/ppt/media/image1.png" ContentType="over&amp;"/>)"
    R"(<Override PartName="/ppt/no.xml"/></Types>)";

TEST(PptxPackage, OpensFromBytesWithFolderEntriesLeftOut) {
  ovra::ZipWriter zip;
  ASSERT_TRUE(zip.add("ppt/", "").ok());
  ASSERT_TRUE(zip.add("[Content_Types].xml", kTypes).ok());
  ASSERT_TRUE(zip.add("ppt/a.xml", "first").ok());
  auto bytes = zip.finish();
  ASSERT_TRUE(bytes.ok());
  auto package = open_pptx_package(*bytes);
  ASSERT_TRUE(package.ok()) << package.error();
  EXPECT_FALSE(package->parts.contains("ppt/"));
  EXPECT_EQ(package->parts.at("ppt/a.xml"), "first");
  // The Override for image1.png matches whatever the case of the name and wins over the PNG
  // Default. Its value comes back decoded: over&amp; is read as over&.
  EXPECT_EQ(content_type_of(*package, "ppt/media/IMAGE1.PNG"), "over&");
  EXPECT_EQ(content_type_of(*package, "ppt/media/image2.PNG"), "image/png");
  // A name without a dot counts as its own extension, so this finds the Default for pptx.
  EXPECT_EQ(content_type_of(*package, "pptx"), "whole");
  EXPECT_EQ(content_type_of(*package, "ppt/no.xml"), std::nullopt);

  // A zip keeps its directory at the end, so the first 100 bytes alone cannot be listed.
  auto cut = open_pptx_package(bytes->substr(0, 100));
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().starts_with("i/o error: not a readable zip package: ")) << cut.error();
  EXPECT_EQ(content_type_of(package_from_parts({{"a.png", "x"}}), "a.png"), std::nullopt);
}

TEST(PptxPackage, ContentTypesThatCannotBeReadGiveNone) {
  // In turn: a second root, a document type, an undefined entity, two attributes with no space
  // between them, and no root at all. One such fault loses the whole table, not just its entry.
  for (const char* text : {"<Types/><Types/>", "<!DOCTYPE t><Types/>", R"(<Types><Override PartName="&x;" ContentType="c"/></Types>)",
                           R"(<Types><Default Extension="a"Extension="b" ContentType="c"/></Types>)", ""}) {
    EXPECT_FALSE(read_content_types(text).has_value()) << text;
  }
}

TEST(PptxPackage, RelationshipsAreReadStrictly) {
  auto rels = scan_rels(
      R"(<Relationships xmlns="r"><Relationship Id="rId1" Type="a/b" Target="x&amp;y.xml"/>)"
      R"(<Relationship Id="rId2" Type="t" Target="https://x" TargetMode=" external "/><Other Id="z"/></Relationships>)");
  ASSERT_TRUE(rels.has_value());
  // The Other element is passed over without failing the list.
  ASSERT_EQ(rels->size(), 2u);
  EXPECT_EQ((*rels)[0], (PartRel{"rId1", "a/b", "x&y.xml", false}));
  EXPECT_TRUE((*rels)[1].external);
  for (const char* bad : {R"(<Relationships><Relationship r:Id="a"/></Relationships>)",
                          R"(<Relationships><Relationship Id="a" Id="b"/></Relationships>)",
                          R"(<Relationships><Relationship Id="&bad;"/></Relationships>)", "<Relationships>"}) {
    EXPECT_FALSE(scan_rels(bad).has_value()) << bad;
  }
  EXPECT_EQ(rels_part_name("ppt/presentation.xml"), "ppt/_rels/presentation.xml.rels");
  EXPECT_EQ(rels_part_name("a.xml"), "_rels/a.xml.rels");
  EXPECT_EQ(rels_part_name(""), "_rels/.rels");
  // Unlike scan_rels, rels_of turns an unreadable list into an empty one, so its caller cannot see
  // the failure.
  EXPECT_TRUE(rels_of({{"ppt/_rels/p.xml.rels", "not xml"}}, "ppt/p.xml").empty());
}

TEST(PptxPackage, AttributeValuesExpandOnlyTheFixedReferences) {
  EXPECT_EQ(decode_attr_value("&#x41;&#66;&lt;&amp;"), "AB<&");
  EXPECT_EQ(decode_attr_value("&foo;"), std::nullopt);
  // D800 is a surrogate, which is no character by itself; the \xC3 below starts a two-byte UTF-8
  // sequence that never ends.
  EXPECT_EQ(decode_attr_value("&#xD800;"), std::nullopt);
  EXPECT_EQ(decode_attr_value("a&b"), std::nullopt);
  EXPECT_EQ(decode_attr_value("\xC3"), std::nullopt);
}

TEST(PptxPackage, WellFormedMeansOneClosedRootAndNoDocumentType) {
  EXPECT_TRUE(is_well_formed("<?xml version=\"1.0\"?><!-- c --><a><b/></a>\n"));
  for (const char* bad : {"", "<a/><b/>", "<a>", "<a></b>", "<!DOCTYPE a><a/>", "text", "<a>&x</a>"}) {
    EXPECT_FALSE(is_well_formed(bad)) << bad;
  }
}

TEST(PptxPackage, RelationshipsPartsAreWrittenInOneForm) {
  EXPECT_EQ(write_rels({}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>");
  // The apostrophe stays as it is because values are written between double quotes.
  const std::string two = write_rels({{"rId1", "t", "a&b'c", false}, {"rId2", "h", "https://x/?a=\"1\"", true}});
  EXPECT_NE(two.find(R"(<Relationship Id="rId1" Type="t" Target="a&amp;b'c"/>)"), std::string::npos) << two;
  EXPECT_NE(two.find(R"(Target="https://x/?a=&quot;1&quot;" TargetMode="External"/>)"), std::string::npos) << two;
  EXPECT_EQ(escape_attr("<&>\"'"), "&lt;&amp;&gt;&quot;'");
}

TEST(PptxPackage, TargetsResolveAgainstTheirPartsFolder) {
  struct Case {
    const char* folder;
    const char* target;
    const char* part;
  };
  // In the fourth row the first ".." undoes a, the next two remove slides and ppt, and the last
  // has nothing left to remove, so b.xml lands at the root. In the third row the target is taken
  // from the root although the folder is ppt.
  const Case cases[] = {
      {"ppt/slides", "../media/image1.png", "ppt/media/image1.png"},
      {"ppt/slides", "/ppt/slides/slide2.xml", "ppt/slides/slide2.xml"},
      {"ppt", "docProps/x.xml", "docProps/x.xml"},
      {"ppt/slides", "./a/../../../../b.xml", "b.xml"},
      {"", "ppt/presentation.xml", "ppt/presentation.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_part_path(c.folder, c.target), c.part) << c.target;
}

}  // namespace
