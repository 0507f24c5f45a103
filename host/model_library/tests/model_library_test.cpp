/*
 * Checks the library from both ends: the finished GLB files, taken apart by read_glb(), and the
 * mesh builders called directly. Expected rows and counts come from a JSON table in the source
 * tree, read by shared_table(). The first tests cover lookup and the file's layout byte by byte,
 * the later ones geometry: bounds, winding and degenerate faces. Both helpers throw when they
 * cannot deliver, which fails the test that called them.
 */
#include "ovra/model_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ovra {
namespace {

// Starts at the highest byte and shifts down to the lowest, so it reads little-endian on every
// machine. The cast keeps bytes above 127 from turning negative, and at() throws if the file is
// too short.
uint32_t u32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// Copies the bits instead of converting the number, the reverse of how the file is written.
float f32_at(const std::string& bytes, size_t at) {
  uint32_t bits = u32_at(bytes, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A GLB as the tests read it: the raw JSON text, its parsed form and the
// binary chunk.
struct Glb {
  std::string bytes;
  std::string json_text;
  json::Value json;
  std::string bin;
};

// The 12-byte header is followed by the JSON chunk's length at 12 and its name at 16, so its text
// starts at 20. The binary chunk comes straight after, again with eight bytes of length and name
// before the data.
Glb read_glb(std::string_view id) {
  auto made = build_model_glb(id);
  if (!made) throw std::runtime_error("no GLB for " + std::string(id));
  Glb g;
  g.bytes = *made;
  const uint32_t json_length = u32_at(g.bytes, 12);
  g.json_text = g.bytes.substr(20, json_length);
  auto parsed = json::parse(g.json_text);
  if (!parsed) throw std::runtime_error(parsed.error());
  g.json = *parsed;
  // Right only because the stored length includes the padding spaces.
  const size_t bin_at = 20 + json_length;
  g.bin = g.bytes.substr(bin_at + 8, u32_at(g.bytes, bin_at));
  return g;
}

// A missing file reads as empty text, which does not parse, so it ends in the exception rather
// than in an empty table.
json::Value shared_table() {
  std::ifstream in(std::string(OVRA_SOURCE_DIR) + "/tests/shared/model_library.json");
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str());
  if (!parsed) throw std::runtime_error(parsed.error());
  return *parsed;
}

TEST(ModelLibrary, RowsAreTheSharedTableInGalleryOrder) {
  const json::Value table = shared_table();
  const std::vector<ModelEntry> rows = library_model_entries();
  // Stops here on a mismatch, as the loop indexes the table by row number.
  ASSERT_EQ(rows.size(), table.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, table[i]["id"]);
    EXPECT_EQ(rows[i].name, table[i]["name"]);
    EXPECT_EQ(rows[i].category, table[i]["category"]);
  }
  // Sorted keys would put category first, so this also pins the order in which the entry is
  // written.
  EXPECT_EQ(json::to_compact(serialize_model_entry(rows[7])), R"({"id":"pin","name":"Map pin","category":"Diagram"})");
}

TEST(ModelLibrary, LooksUpExactIdsOnly) {
  struct Case {
    const char* id;
    bool found;
  } cases[] = {{"cube", true}, {"building", true}, {"Cube", false}, {"cube ", false}, {" cube", false}, {"", false},
               {"cubes", false}};
  // The lookup and the file builder must agree on every id, including those that differ only by
  // case, a space or one letter.
  for (const Case& c : cases) {
    EXPECT_EQ(model(c.id) != nullptr, c.found) << '"' << c.id << '"';
    EXPECT_EQ(build_model_glb(c.id).has_value(), c.found) << '"' << c.id << '"';
  }
}

TEST(ModelLibrary, CubeFileIsAPaddedGlbWithSortedKeys) {
  const Glb g = read_glb("cube");
  EXPECT_EQ(g.bytes.substr(0, 4), "glTF");
  EXPECT_EQ(u32_at(g.bytes, 4), 2u);
  EXPECT_EQ(u32_at(g.bytes, 8), g.bytes.size());
  EXPECT_EQ(g.bytes.substr(16, 4), "JSON");
  EXPECT_EQ(g.json_text.size() % 4, 0u);
  // Cuts off the padding: what is left must end with the closing brace, and everything after it
  // must be spaces.
  const size_t text_end = g.json_text.find_last_not_of(' ') + 1;
  EXPECT_EQ(g.json_text[text_end - 1], '}');
  EXPECT_EQ(std::string(g.json_text.begin() + static_cast<long>(text_end), g.json_text.end()),
            std::string(g.json_text.size() - text_end, ' '));
  // 20 bytes before the text and 4 for the binary chunk's length come before its name.
  EXPECT_EQ(g.bytes.substr(24 + g.json_text.size(), 4), std::string("BIN\0", 4));

  // 24 positions and 24 normals of 12 bytes, 36 indices of 4.
  EXPECT_EQ(g.bin.size(), 720u);
  EXPECT_EQ(g.bytes.size(), 28 + g.json_text.size() + 720);

  const std::string text = g.json_text.substr(0, text_end);
  // Where each top-level key is found. Rising positions mean the keys are sorted, and position 1
  // for the first means nothing but the opening brace precedes it.
  std::vector<size_t> at;
  for (const char* key : {"\"accessors\":[", "\"asset\":{", "\"bufferViews\":[", "\"buffers\":[", "\"materials\":[",
                          "\"meshes\":[", "\"nodes\":[", "\"scene\":0", "\"scenes\":["}) {
    at.push_back(text.find(key));
    EXPECT_NE(at.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_EQ(at.front(), 1u);
  EXPECT_NE(text.find(R"("asset":{"generator":"OvraDeck model library","version":"2.0"})"), std::string::npos);
  EXPECT_NE(text.find(R"("max":[0.5,0.5,0.5],"min":[-0.5,-0.5,-0.5])"), std::string::npos);
  // The digits show that colours are single-precision values widened to double, and that the
  // opacity keeps its decimal point.
  EXPECT_NE(text.find(R"("baseColorFactor":[0.1599999964237213,0.6000000238418579,0.6299999952316284,1.0])"),
            std::string::npos);
  EXPECT_NE(text.find(R"("metallicFactor":0.0,"roughnessFactor":0.75)"), std::string::npos);
  EXPECT_NE(text.find(R"({"byteLength":720})"), std::string::npos);

  const json::Value& acc = g.json["accessors"];
  ASSERT_EQ(acc.size(), 3u);
  EXPECT_EQ(acc[0]["count"], 24);
  EXPECT_EQ(acc[2]["count"], 36);
  EXPECT_EQ(g.json["meshes"][0]["primitives"].size(), 1u);
  EXPECT_EQ(g.json["nodes"][0]["name"], "Cube");
  // Two blocks of 24 vertices at 12 bytes each make 576, and 36 indices of 4 bytes make 144.
  EXPECT_EQ(g.json["bufferViews"][2]["byteOffset"], 576);
  EXPECT_EQ(g.json["bufferViews"][2]["byteLength"], 144);
  // With no stride the vertices are tightly packed, and with no uri the buffer is the file's own
  // binary chunk.
  EXPECT_FALSE(g.json["bufferViews"][0].contains("byteStride"));
  EXPECT_FALSE(g.json["buffers"][0].contains("uri"));
}

TEST(ModelLibrary, EveryModelHasTheTableCounts) {
  for (const json::Value& row : shared_table()) {
    const std::string id = row["id"];
    const Glb g = read_glb(id);
    const json::Value& acc = g.json["accessors"];
    const size_t vertices = acc[0]["count"];
    size_t indices = 0;
    // Indices are split over one accessor per material, starting after positions and normals, so
    // they are added up.
    for (size_t k = 2; k < acc.size(); ++k) indices += acc[k]["count"].get<size_t>();
    EXPECT_EQ(vertices, row["vertices"].get<size_t>()) << id;
    EXPECT_EQ(indices, 3 * row["triangles"].get<size_t>()) << id;
    EXPECT_EQ(acc[1]["count"], vertices) << id;
    // A vertex takes 24 bytes, 12 each for position and normal, and an index takes 4. Equality
    // leaves no room for stray bytes.
    EXPECT_EQ(g.bin.size(), 24 * vertices + 4 * indices) << id;
    EXPECT_EQ(g.json["materials"].size(), acc.size() - 2) << id;
    EXPECT_EQ(g.json["meshes"][0]["name"], row["name"]) << id;
  }
}

TEST(ModelLibrary, CarPrimitivesFollowTheMaterialOrder) {
  const Glb g = read_glb("car");
  const json::Value& acc = g.json["accessors"];
  ASSERT_EQ(acc.size(), 5u);
  // The red body's 36 indices fill bytes 0 to 143. The four wheels add 4 x 14 segments x 4
  // triangles x 3 = 672 indices, 2688 bytes, which puts the white cabin at 2832.
  const size_t offsets[] = {0, 144, 2832};
  const size_t counts[] = {36, 672, 36};
  // Material numbers as the builders use them; in the file the same three are numbered 0, 1 and 2.
  const int colours[] = {1, 2, 3};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(acc[k + 2]["byteOffset"], offsets[k]);
    EXPECT_EQ(acc[k + 2]["count"], counts[k]);
    EXPECT_EQ(g.json["meshes"][0]["primitives"][k]["material"], k);
    EXPECT_EQ(g.json["meshes"][0]["primitives"][k]["indices"], k + 2);
    EXPECT_EQ(g.json["materials"][k]["pbrMetallicRoughness"]["baseColorFactor"][0],
              static_cast<double>(kMaterialColors[colours[k]][0]));
  }
}

TEST(ModelLibrary, TreeListsGreenBeforeBrownAndKeepsSinglePrecisionApexes) {
  const Glb g = read_glb("tree");
  const json::Value& materials = g.json["materials"];
  ASSERT_EQ(materials.size(), 2u);
  // The trunk is built first, but green has the lower material number and so comes first in the
  // file.
  EXPECT_EQ(materials[0]["pbrMetallicRoughness"]["baseColorFactor"][1], static_cast<double>(0.52f));
  EXPECT_EQ(materials[1]["pbrMetallicRoughness"]["baseColorFactor"][1], static_cast<double>(0.42f));
  // The second figure is 0.08f + 0.38f in single precision; the nearest float to 0.46 would print
  // differently.
  EXPECT_NE(g.json_text.find(R"("max":[0.3199999928474426,0.4599999785423279,)"), std::string::npos) << g.json_text;
}

// Bounds in the file are what the vertices hold.
TEST(ModelLibrary, BoundsEncloseExactlyTheVertices) {
  for (const ModelEntry& entry : library_model_entries()) {
    const Glb g = read_glb(entry.id);
    const size_t vertices = g.json["accessors"][0]["count"];
    for (int k = 0; k < 3; ++k) {
      float lo = INFINITY, hi = -INFINITY;
      for (size_t v = 0; v < vertices; ++v) {
        float p = f32_at(g.bin, 12 * v + 4 * k);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
      }
      // Compared without a tolerance: a float widened to double must come back from the JSON text
      // unchanged.
      EXPECT_EQ(g.json["accessors"][0]["min"][k], static_cast<double>(lo)) << entry.id;
      EXPECT_EQ(g.json["accessors"][0]["max"][k], static_cast<double>(hi)) << entry.id;
    }
  }
}

// A face wound the wrong way is culled by the viewer and the model shows its
// inside: every face of a closed solid must point away from its middle.
TEST(ModelLibrary, ClosedSolidsFaceOutwards) {
  // The builders are plain function pointers, which works because the lambdas capture nothing. The
  // middle is a point inside the solid from which each face's direction is judged.
  struct Solid {
    const char* what;
    void (*build)(ModelMesh&);
    Vec3 middle;
  } solids[] = {
      {"box", [](ModelMesh& m) { add_box(m, {-1, -2, -3}, {2, 1, 0}, 0); }, {0.5f, -0.5f, -1.5f}},
      {"sphere", [](ModelMesh& m) { add_sphere(m, {1, 1, 1}, 0.5f, 8, 12, 0); }, {1, 1, 1}},
      {"cylinder on y", [](ModelMesh& m) { add_cylinder(m, {0, 1, 0}, 0.4f, 1, 1, 12, 0); }, {0, 1, 0}},
      {"cylinder on z", [](ModelMesh& m) { add_cylinder(m, {0, 0, 2}, 0.4f, 1, 2, 12, 0); }, {0, 0, 2}},
      {"cone", [](ModelMesh& m) { add_cone(m, 12, 0.45f, -0.5f, {0, 0.5f, 0}, true, 0); }, {0, -0.25f, 0}},
      // Open, but its point still faces away from the axis it hangs on.
      {"hanging cone", [](ModelMesh& m) { add_cone(m, 12, 0.2f, 0.15f, {0, -0.5f, 0}, false, 0); }, {0, 0.1f, 0}},
  };
  for (const Solid& s : solids) {
    ModelMesh m;
    s.build(m);
    // These two sizes must hold before the loop below may index normals by vertex and indices by
    // triangle.
    ASSERT_EQ(m.normals.size(), m.positions.size()) << s.what;
    ASSERT_EQ(m.materials.size() * 3, m.indices.size()) << s.what;
    for (size_t t = 0; t < m.materials.size(); ++t) {
      float centroid[3] = {0, 0, 0};
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = m.indices[3 * t + c];
        centroid[0] += m.positions[3 * v] / 3;
        centroid[1] += m.positions[3 * v + 1] / 3;
        centroid[2] += m.positions[3 * v + 2] / 3;
      }
      // Any of the three corners would do, since all corners of a face carry the same normal.
      const uint32_t v = m.indices[3 * t];
      // The dot product of the way from the middle to the triangle with its normal, positive when
      // the face points outwards. On the box's right side the centroid is at x = 2, the middle at
      // 0.5 and the normal is (1, 0, 0), giving 1.5.
      const float out = (centroid[0] - s.middle.x) * m.normals[3 * v] + (centroid[1] - s.middle.y) * m.normals[3 * v + 1] +
                        (centroid[2] - s.middle.z) * m.normals[3 * v + 2];
      EXPECT_GT(out, 0.0f) << s.what << " triangle " << t;
    }
  }
}

// The same for the library's own solids, read from their files: the convex
// ones around the middle of their bounds, the torus around its tube.
TEST(ModelLibrary, LibrarySolidsFaceOutwards) {
  for (const char* id : {"cube", "sphere", "cylinder", "cone", "pyramid", "torus"}) {
    const Glb g = read_glb(id);
    const json::Value& acc = g.json["accessors"];
    const size_t vertices = acc[0]["count"];
    // Each of these six models uses a single material, so accessor 2 holds all of its indices. A
    // model with more colours would need its other accessors too.
    const size_t indices = acc[2]["count"];
    const bool torus = std::string_view(id) == "torus";
    for (size_t t = 0; t < indices / 3; ++t) {
      float c[3] = {0, 0, 0};
      uint32_t first = 0;
      for (int k = 0; k < 3; ++k) {
        // Indices follow 12 bytes of position and 12 of normal per vertex, hence 24 times the
        // vertex count.
        const uint32_t v = u32_at(g.bin, 24 * vertices + 4 * (3 * t + k));
        if (k == 0) first = v;
        for (int i = 0; i < 3; ++i) c[i] += f32_at(g.bin, 12 * v + 4 * i) / 3;
      }
      float middle[3] = {0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        middle[i] = (static_cast<float>(acc[0]["min"][i].get<double>()) + static_cast<float>(acc[0]["max"][i].get<double>())) / 2;
      }
      // The torus has its hole at the middle of its bounds, so the inner faces rightly point that
      // way. Each triangle is judged instead from the nearest point of the tube's centre line: its
      // x and z scaled to a distance of 0.35, at height 0. The tube stays clear of the axis, so r
      // is not zero.
      if (torus) {
        const float r = std::hypot(c[0], c[2]);
        middle[0] = 0.35f * c[0] / r;
        middle[1] = 0;
        middle[2] = 0.35f * c[2] / r;
      }
      float out = 0;
      for (int i = 0; i < 3; ++i) out += (c[i] - middle[i]) * f32_at(g.bin, 12 * vertices + 12 * first + 4 * i);
      EXPECT_GT(out, 0.0f) << id << " triangle " << t;
      // One report per model is enough; a wrong winding would otherwise fail for hundreds of
      // triangles.
      if (out <= 0) break;
    }
  }
}

TEST(ModelLibrary, DegenerateFacesGetTheUpNormal) {
  ModelMesh m;
  // Two corners in one place give no cross product, so all three vertices get (0, 1, 0) and the
  // triangle is still added.
  add_triangle(m, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 2);
  EXPECT_EQ(m.normals, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
  add_quad(m, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 3);
  // The quad's indices start at 3, after the triangle's vertices, and its two triangles share
  // corners 3 and 5.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  // Materials are counted per triangle, so the quad adds its number twice.
  EXPECT_EQ(m.materials, (std::vector<uint8_t>{2, 3, 3}));
  EXPECT_EQ(std::vector<float>(m.normals.end() - 3, m.normals.end()), (std::vector<float>{0, 0, 1}));
}

}  // namespace
}  // namespace ovra
