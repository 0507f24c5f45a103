/*
 * Turns a model id into the bytes of a GLB file. The id is looked up in a fixed table, compose()
 * then runs the mesh builders, which append triangles to one ModelMesh, and build_model_glb()
 * groups the indices by material, measures the bounds and writes the JSON and binary chunks.
 * Nothing is cached, so each call builds the mesh afresh. The corner order given to a builder
 * decides both the face normal and which side a viewer draws, so corners must run
 * counter-clockwise seen from outside.
 */
#include "ovra/model_library.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ovra {

namespace {

// The order here is the gallery order. Each id needs a branch of the same spelling in compose(),
// or the model is listed but build_model_glb() gives none for it.
constexpr ModelRow kLibrary[] = {
    {"cube", "Cube", "Primitives"},         {"sphere", "Sphere", "Primitives"},
    {"cylinder", "Cylinder", "Primitives"}, {"cone", "Cone", "Primitives"},
    {"pyramid", "Pyramid", "Primitives"},   {"torus", "Torus", "Primitives"},
    {"arrow", "Arrow", "Diagram"},          {"pin", "Map pin", "Diagram"},
    {"person", "Person", "Figures"},        {"car", "Car", "Figures"},
    {"tree", "Tree", "Figures"},            {"building", "Building", "Figures"},
};

// Angles are worked out in single precision, like every other coordinate.
constexpr float kPi = 3.14159265358979323846f;

// The values index kMaterialColors and also set the order of the primitives in the file. A seventh
// material needs a colour row and a longer `used` array in build_model_glb().
enum Material : uint8_t { kTeal = 0, kRed = 1, kSlate = 2, kWhite = 3, kGreen = 4, kBrown = 5 };

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Cross product of the two edges leaving p0, scaled to length one. For (0,0,0), (1,0,0), (1,1,0)
// the edges are (1,0,0) and (1,1,0), giving (0,0,1): towards a viewer who sees the corners run
// counter-clockwise. Without the early return, corners in one place or on one line would divide
// zero by zero and put NaN in the file.
Vec3 face_normal(Vec3 p0, Vec3 p1, Vec3 p2) {
  Vec3 u = sub(p1, p0);
  Vec3 v = sub(p2, p0);
  Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  float squared = n.x * n.x + n.y * n.y + n.z * n.z;
  // Two corners in one place (a sphere's pole) leave no face to face.
  if (squared == 0.0f) return {0, 1, 0};
  float length = std::sqrt(squared);
  return {n.x / length, n.y / length, n.z / length};
}

// Positions and normals must grow together, as vertex_count() looks at positions alone. Callers
// read that count before pushing, because it is the index of their first new vertex.
void push_vertex(ModelMesh& mesh, Vec3 p, Vec3 n) {
  mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
  mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
}


// Sweeps a tube of radius 0.15 along a circle of radius 0.35 around the y axis. The 24 by 16 cells
// give 384 quads, or 768 triangles.
void add_torus(ModelMesh& mesh, uint8_t material) {
  constexpr int kAround = 24;
  constexpr int kTube = 16;
  // Distance from the y axis at tube angle b: 0.5 on the outer side (b = 0), 0.2 on the inner side
  // (b = pi).
  auto ring = [](float b) { return 0.35f + 0.15f * std::cos(b); };
  for (int i = 0; i < kAround; ++i) {
    float a0 = 2.0f * kPi * static_cast<float>(i) / kAround;
    // On the last turn i + 1 is 24, a full circle, which closes the ring. No index has to wrap,
    // since faces do not share vertices.
    float a1 = 2.0f * kPi * static_cast<float>(i + 1) / kAround;
    for (int j = 0; j < kTube; ++j) {
      float b0 = 2.0f * kPi * static_cast<float>(j) / kTube;
      float b1 = 2.0f * kPi * static_cast<float>(j + 1) / kTube;
      float s0 = ring(b0);
      float s1 = ring(b1);
      const Vec3 p00{s0 * std::cos(a0), 0.15f * std::sin(b0), s0 * std::sin(a0)};
      const Vec3 p01{s0 * std::cos(a1), 0.15f * std::sin(b0), s0 * std::sin(a1)};
      const Vec3 p11{s1 * std::cos(a1), 0.15f * std::sin(b1), s1 * std::sin(a1)};
      const Vec3 p10{s1 * std::cos(a0), 0.15f * std::sin(b1), s1 * std::sin(a0)};
      // Taken the other way round from (a0 b0, a1 b0, a1 b1, a0 b1), which
      // would turn the tube's faces inwards.
      add_quad(mesh, p00, p10, p11, p01, material);
    }
  }
}

void add_pyramid(ModelMesh& mesh, uint8_t material) {
  const Vec3 corner[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
  const Vec3 apex{0, 0.5f, 0};
  // Taken in this order the base faces down, so the sides below take each edge the other way
  // round, from corner k + 1 to corner k, to face outwards.
  add_quad(mesh, corner[0], corner[1], corner[2], corner[3], material);
  // The remainder closes the ring: for k = 3 the edge runs from corner 0 to corner 3.
  for (int k = 0; k < 4; ++k) add_triangle(mesh, corner[(k + 1) % 4], corner[k], apex, material);
}

// The models, part by part in construction order: the order decides the
// order of vertices and indices in the file.
std::optional<ModelMesh> compose(std::string_view id) {
  ModelMesh m;
  if (id == "cube") {
    add_box(m, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kTeal);
  } else if (id == "sphere") {
    add_sphere(m, {0, 0, 0}, 0.5f, 16, 24, kTeal);
  } else if (id == "cylinder") {
    add_cylinder(m, {0, 0, 0}, 0.4f, 1.0f, 1, 24, kTeal);
  } else if (id == "cone") {
    add_cone(m, 24, 0.45f, -0.5f, {0, 0.5f, 0}, true, kTeal);
  } else if (id == "pyramid") {
    add_pyramid(m, kTeal);
  } else if (id == "torus") {
    add_torus(m, kTeal);
  } else if (id == "arrow") {
    // The shaft's centre of -0.15 and height of 0.7 take it from -0.5 to 0.2, exactly where the
    // head's base starts. The whole arrow spans -0.5 to 0.5.
    add_cylinder(m, {0, -0.15f, 0}, 0.12f, 0.7f, 1, 16, kRed);
    add_cone(m, 16, 0.26f, 0.2f, {0, 0.5f, 0}, true, kRed);
  } else if (id == "pin") {
    add_sphere(m, {0, 0.25f, 0}, 0.28f, 12, 18, kRed);
    // The rim lies inside the ball: 0.2 out and 0.1 below its centre is about 0.22 away, against a
    // radius of 0.28. The open end is therefore hidden and needs no base.
    add_cone(m, 18, 0.2f, 0.15f, {0, -0.5f, 0}, false, kRed);
  } else if (id == "person") {
    // The head's lowest point, 0.62 - 0.16 = 0.46, rests on the top of the body.
    add_sphere(m, {0, 0.62f, 0}, 0.16f, 10, 14, kWhite);
    add_box(m, {-0.17f, 0.02f, -0.09f}, {0.17f, 0.46f, 0.09f}, kTeal);
    add_box(m, {-0.28f, 0.06f, -0.07f}, {-0.17f, 0.42f, 0.07f}, kTeal);
    add_box(m, {0.17f, 0.06f, -0.07f}, {0.28f, 0.42f, 0.07f}, kTeal);
    add_box(m, {-0.15f, -0.5f, -0.08f}, {-0.02f, 0.02f, 0.08f}, kSlate);
    add_box(m, {0.02f, -0.5f, -0.08f}, {0.15f, 0.02f, 0.08f}, kSlate);
  } else if (id == "car") {
    add_box(m, {-0.5f, -0.18f, -0.24f}, {0.5f, 0.1f, 0.24f}, kRed);
    add_box(m, {-0.24f, 0.1f, -0.2f}, {0.22f, 0.34f, 0.2f}, kWhite);
    // Four wheels lying along z. Each is 0.09 thick around 0.26, so it runs from 0.215 to 0.305
    // and is partly sunk into the body, whose side is at 0.24.
    for (float x : {-0.3f, 0.3f}) {
      for (float z : {-0.26f, 0.26f}) add_cylinder(m, {x, -0.22f, z}, 0.13f, 0.09f, 2, 14, kSlate);
    }
  } else if (id == "tree") {
    add_cylinder(m, {0, -0.3f, 0}, 0.08f, 0.42f, 1, 12, kBrown);
    add_cone(m, 14, 0.32f, -0.12f, {0, -0.12f + 0.42f, 0}, true, kGreen);
    // Keep the apex as a sum. 0.08f + 0.38f gives 0.4599999785423279, one step below the float
    // nearest to 0.46, and that value reaches the file's bounds.
    add_cone(m, 14, 0.25f, 0.08f, {0, 0.08f + 0.38f, 0}, true, kGreen);
  } else if (id == "building") {
    add_box(m, {-0.28f, -0.5f, -0.24f}, {0.28f, 0.34f, 0.24f}, kWhite);
    add_box(m, {-0.2f, 0.34f, -0.17f}, {0.2f, 0.5f, 0.17f}, kSlate);
    for (int k = 0; k < 3; ++k) {
      // The three window strips start at -0.34, -0.10 and 0.14 and are 0.11 high. They begin just
      // behind the wall's face at 0.24 and stand out 0.005, so no two faces share a plane and
      // flicker.
      float y0 = 0.24f * static_cast<float>(k) - 0.34f;
      add_box(m, {-0.22f, y0, 0.239f}, {0.22f, y0 + 0.11f, 0.245f}, kTeal);
    }
  } else {
    return std::nullopt;
  }
  return m;
}

// Lowest byte first: 720, which is 0x2D0, is written as D0 02 00 00.
void put_u32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Little-endian, whatever the machine.
template <class T>
void put_values(std::string& out, const std::vector<T>& values) {
  for (T v : values) {
    uint32_t bits;
    // Only four-byte types fit here, the floats and the 32-bit indices. The copy below takes a
    // float's bits as they are instead of converting its value.
    static_assert(sizeof(T) == sizeof bits);
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(out, bits);
  }
}

}  // namespace

// The pointer is to a row of the constant table, so it stays valid for the whole run and is not
// the caller's to free.
const ModelRow* model(std::string_view id) {
  for (const ModelRow& row : kLibrary) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

std::vector<ModelEntry> library_model_entries() {
  std::vector<ModelEntry> out;
  for (const ModelRow& row : kLibrary) out.push_back({std::string(row.id), std::string(row.name), std::string(row.category)});
  return out;
}

// Keys come out in the order they are assigned, so these lines must keep theirs.
json::OrderedValue serialize_model_entry(const ModelEntry& entry) {
  json::OrderedValue v = json::OrderedValue::object();
  v["id"] = entry.id;
  v["name"] = entry.name;
  v["category"] = entry.category;
  return v;
}

void add_triangle(ModelMesh& mesh, Vec3 a, Vec3 b, Vec3 c, uint8_t material) {
  // Read before any vertex is pushed; afterwards the count would already include the new corners.
  const auto base = static_cast<uint32_t>(mesh.vertex_count());
  const Vec3 n = face_normal(a, b, c);
  for (Vec3 p : {a, b, c}) push_vertex(mesh, p, n);
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
  mesh.materials.push_back(material);
}

// The normal comes from the first three corners only, so the four should lie in one plane. The
// first and third corner are the shared diagonal: with three vertices already present, the indices
// added are 3 4 5 and 3 5 6.
void add_quad(ModelMesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, uint8_t material) {
  const auto base = static_cast<uint32_t>(mesh.vertex_count());
  const Vec3 n = face_normal(p0, p1, p2);
  for (Vec3 p : {p0, p1, p2, p3}) push_vertex(mesh, p, n);
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  mesh.materials.insert(mesh.materials.end(), {material, material});
}

// Each lo coordinate must be below its hi one. Swapping them on one axis reverses the corner order
// and turns the faces inwards.
void add_box(ModelMesh& mesh, Vec3 lo, Vec3 hi, uint8_t material) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  add_quad(mesh, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, material);  // front +z
  add_quad(mesh, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, material);  // back -z
  add_quad(mesh, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, material);  // right +x
  add_quad(mesh, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, material);  // left -x
  add_quad(mesh, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, material);  // top +y
  add_quad(mesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, material);  // bottom -y
}

// In the first ring both upper corners of a quad are the top pole, so its normal is the upward one
// face_normal() falls back to. At the bottom pole it is the last two corners that meet, and the
// first three still give a true normal.
void add_sphere(ModelMesh& mesh, Vec3 c, float r, int rings, int segments, uint8_t material) {
  // t is the angle down from the top pole, f the angle around the y axis.
  auto at = [&](float t, float f) {
    return Vec3{c.x + r * std::sin(t) * std::cos(f), c.y + r * std::cos(t), c.z + r * std::sin(t) * std::sin(f)};
  };
  for (int i = 0; i < rings; ++i) {
    float t0 = kPi * static_cast<float>(i) / static_cast<float>(rings);
    float t1 = kPi * static_cast<float>(i + 1) / static_cast<float>(rings);
    for (int j = 0; j < segments; ++j) {
      float f0 = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      float f1 = 2.0f * kPi * static_cast<float>(j + 1) / static_cast<float>(segments);
      add_quad(mesh, at(t0, f0), at(t0, f1), at(t1, f1), at(t1, f0), material);
    }
  }
}

// The centre is the middle of the height. Every segment adds one side quad and a triangle on each
// cap, which makes four triangles: a car wheel of 14 segments has 56.
void add_cylinder(ModelMesh& mesh, Vec3 c, float r, float height, int axis, int segments, uint8_t material) {
  const float bottom = -height / 2.0f;
  const float top = height / 2.0f;
  // f is the angle around the axis, e the distance along it from the centre.
  auto point = [&](float f, float e) {
    float u = r * std::cos(f);
    float v = r * std::sin(f);
    // Laid on z, the circle runs the other way round, or every face of the
    // cylinder (the car's wheels) would point inwards.
    return axis == 2 ? Vec3{c.x + u, c.y - v, c.z + e} : Vec3{c.x + u, c.y + e, c.z + v};
  };
  const Vec3 top_centre = axis == 2 ? Vec3{c.x, c.y, c.z + top} : Vec3{c.x, c.y + top, c.z};
  const Vec3 bottom_centre = axis == 2 ? Vec3{c.x, c.y, c.z + bottom} : Vec3{c.x, c.y + bottom, c.z};
  for (int k = 0; k < segments; ++k) {
    float f0 = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
    float f1 = 2.0f * kPi * static_cast<float>(k + 1) / static_cast<float>(segments);
    add_quad(mesh, point(f0, bottom), point(f0, top), point(f1, top), point(f1, bottom), material);
    // The two caps take the rim points in opposite order, so one faces up the axis and the other
    // down.
    add_triangle(mesh, top_centre, point(f1, top), point(f0, top), material);
    add_triangle(mesh, bottom_centre, point(f0, bottom), point(f1, bottom), material);
  }
}

void add_cone(ModelMesh& mesh, int segments, float radius, float base_y, Vec3 apex, bool with_base,
              uint8_t material) {
  const Vec3 centre{0, base_y, 0};
  auto rim = [&](int k) {
    float f = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
    return Vec3{radius * std::cos(f), base_y, radius * std::sin(f)};
  };
  // A point below its rim (the map pin's) turns the side inside out unless
  // its corners are taken the other way round.
  const bool hanging = apex.y < base_y;
  for (int k = 0; k < segments; ++k) {
    Vec3 r0 = rim(k);
    Vec3 r1 = rim(k + 1);
    if (hanging) add_triangle(mesh, r0, r1, apex, material);
    else add_triangle(mesh, r1, r0, apex, material);
    // This triangle faces down whichever way the cone points, so with_base belongs with an apex
    // above the rim.
    if (with_base) add_triangle(mesh, centre, r0, r1, material);
  }
}

// Widening is exact, so the text shows the float's real value: 0.16f appears as
// 0.1599999964237213.
json::Value json_vec3(const float v[3]) {
  return json::Value::array({static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])});
}

std::optional<std::string> build_model_glb(std::string_view id) {
  const ModelRow* row = model(id);
  if (!row) return std::nullopt;
  std::optional<ModelMesh> mesh = compose(id);
  if (!mesh) return std::nullopt;
  const size_t vertices = mesh->vertex_count();

  // One primitive per material in use, lowest number first, each drawing
  // its own run of one shared index list.
  std::array<bool, 6> used{};
  // at() checks the range, so a material number above 5 throws instead of writing past the array.
  for (uint8_t m : mesh->materials) used.at(m) = true;
  std::vector<uint32_t> combined;
  struct Run {
    uint8_t material;
    size_t start;
    size_t count;
  };
  std::vector<Run> runs;
  // One pass over all triangles per material; within a material they keep construction order. For
  // the car this gives runs of 36, 672 and 36 indices starting at 0, 36 and 708.
  for (uint8_t m = 0; m < used.size(); ++m) {
    if (!used[m]) continue;
    Run run{m, combined.size(), 0};
    for (size_t t = 0; t < mesh->materials.size(); ++t) {
      if (mesh->materials[t] != m) continue;
      combined.insert(combined.end(), mesh->indices.begin() + 3 * t, mesh->indices.begin() + 3 * t + 3);
    }
    run.count = combined.size() - run.start;
    runs.push_back(run);
  }

  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    // Starting from the far ends lets the first vertex set both bounds. The upper one needs minus
    // max(), since min() of a float type is the smallest positive normal value.
    lo[k] = std::numeric_limits<float>::max();
    hi[k] = -std::numeric_limits<float>::max();
  }
  for (size_t v = 0; v < vertices; ++v) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], mesh->positions[3 * v + k]);
      hi[k] = std::max(hi[k], mesh->positions[3 * v + k]);
    }
  }

  // Positions, normals, then indices: the three buffer views below describe this order by offset.
  std::string bin;
  put_values(bin, mesh->positions);
  put_values(bin, mesh->normals);
  put_values(bin, combined);
  while (bin.size() % 4 != 0) bin.push_back('\0');
  // Bytes of the positions, and equally of the normals: three four-byte floats per vertex. The
  // cube's 24 vertices give 288, so its indices start at 576.
  const size_t half = 12 * vertices;

  using json::Value;
  // This type writes its keys sorted, unlike OrderedValue, so the order of the assignments below
  // does not show in the file.
  Value doc = Value::object();
  doc["asset"] = {{"generator", "OvraDeck model library"}, {"version", "2.0"}};
  doc["scene"] = 0u;
  doc["scenes"] = Value::array({{{"nodes", Value::array({0u})}}});
  doc["nodes"] = Value::array({{{"mesh", 0u}, {"name", std::string(row->name)}}});
  Value primitives = Value::array();
  Value materials = Value::array();
  Value accessors = Value::array();
  Value position = {{"bufferView", 0u}, {"componentType", 5126u}, {"count", vertices}, {"type", "VEC3"}};
  position["min"] = json_vec3(lo);
  position["max"] = json_vec3(hi);
  accessors.push_back(position);
  accessors.push_back({{"bufferView", 1u}, {"componentType", 5126u}, {"count", vertices}, {"type", "VEC3"}});
  // Accessors 0 and 1 are positions and normals, so run k reads its indices from accessor k + 2.
  // Materials are renumbered from 0 as well: the tree's green (4) and brown (5) become 0 and 1.
  for (size_t k = 0; k < runs.size(); ++k) {
    primitives.push_back({{"attributes", {{"POSITION", 0u}, {"NORMAL", 1u}}},
                          {"indices", k + 2},
                          {"material", k},
                          {"mode", 4u}});
    const float* colour = kMaterialColors[runs[k].material];
    Value factor = json_vec3(colour);
    // The table holds three components; the fourth is opacity.
    factor.push_back(1.0);
    materials.push_back(
        {{"pbrMetallicRoughness", {{"baseColorFactor", factor}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.75}}}});
    // Runs are counted in indices but the file wants bytes, hence the factor 4: the car's third
    // run starts at index 708, byte 2832.
    accessors.push_back({{"bufferView", 2u},
                         {"byteOffset", 4 * runs[k].start},
                         {"componentType", 5125u},
                         {"count", runs[k].count},
                         {"type", "SCALAR"}});
  }
  doc["meshes"] = Value::array({{{"name", std::string(row->name)}, {"primitives", primitives}}});
  doc["materials"] = materials;
  doc["accessors"] = accessors;
  doc["bufferViews"] = Value::array({
      {{"buffer", 0u}, {"byteOffset", 0u}, {"byteLength", half}},
      {{"buffer", 0u}, {"byteOffset", half}, {"byteLength", half}},
      {{"buffer", 0u}, {"byteOffset", 2 * half}, {"byteLength", bin.size() - 2 * half}},
  });
  doc["buffers"] = Value::array({{{"byteLength", bin.size()}}});

  std::string text;
  try {
    text = json::to_compact(doc);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  while (text.size() % 4 != 0) text.push_back(' ');

  std::string glb;
  glb.reserve(28 + text.size() + bin.size());
  glb += "glTF";
  put_u32(glb, 2);
  // The 28 bytes are the 12-byte file header and two 8-byte chunk heads. The text was padded
  // before this point because both the total and the chunk's own length must include its padding.
  put_u32(glb, static_cast<uint32_t>(28 + text.size() + bin.size()));
  put_u32(glb, static_cast<uint32_t>(text.size()));
  glb += "JSON";
  glb += text;
  put_u32(glb, static_cast<uint32_t>(bin.size()));
  // The length is given because appending the literal alone would stop at its zero byte and leave
  // the chunk name one byte short.
  glb.append("BIN\0", 4);
  glb += bin;
  return glb;
}

}  // namespace ovra
