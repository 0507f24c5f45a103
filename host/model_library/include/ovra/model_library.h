// The model library: twelve ready-made 3D models that no deck has to ship.
// Each is built on demand from a few mesh builders and written as a binary
// glTF 2.0 file (GLB); once a deck holds one it is an ordinary model file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ovra/json/value.h"

namespace ovra {

// One row of the library, as the gallery lists it.
struct ModelEntry {
  std::string id;        // file-name stem and lookup key, lower-case ASCII
  std::string name;      // display name, also the glTF mesh and node name
  std::string category;  // gallery group
};

struct ModelRow {
  std::string_view id;
  std::string_view name;
  std::string_view category;
};

// The row whose id is exactly `id` (case and spaces count), or none.
const ModelRow* model(std::string_view id);

// The rows in gallery order, as owned values.
std::vector<ModelEntry> library_model_entries();

// {"id", "name", "category"}, in that order.
json::OrderedValue serialize_model_entry(const ModelEntry& entry);

// The whole GLB file of a library model, or none for an id outside the
// library.
std::optional<std::string> build_model_glb(std::string_view id);

// ---- building a mesh ----------------------------------------------------

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
};

// What the builders append to. Vertices are never shared between faces, so
// every face is flat-shaded by its own normal.
struct ModelMesh {
  std::vector<float> positions;       // x, y, z per vertex
  std::vector<float> normals;         // one unit normal per vertex
  std::vector<uint32_t> indices;      // three per triangle
  std::vector<uint8_t> materials;     // one per triangle

  size_t vertex_count() const { return positions.size() / 3; }
};

// The six colours (red, green, blue) by material number.
inline constexpr float kMaterialColors[6][3] = {
    {0.16f, 0.6f, 0.63f},   // teal
    {0.76f, 0.19f, 0.29f},  // red
    {0.25f, 0.28f, 0.35f},  // dark slate
    {0.9f, 0.9f, 0.92f},    // near white
    {0.35f, 0.52f, 0.3f},   // green
    {0.55f, 0.42f, 0.3f},   // brown
};

// Triangle a, b, c with the face normal of (b - a) x (c - a).
void add_triangle(ModelMesh& mesh, Vec3 a, Vec3 b, Vec3 c, uint8_t material);
// Triangles p0 p1 p2 and p0 p2 p3, all four corners with the normal of the first.
void add_quad(ModelMesh& mesh, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, uint8_t material);
// Six outward faces between the two corners: 24 vertices, 12 triangles.
void add_box(ModelMesh& mesh, Vec3 min, Vec3 max, uint8_t material);
// One quad per ring and segment, from the top pole down.
void add_sphere(ModelMesh& mesh, Vec3 centre, float radius, int rings, int segments, uint8_t material);
// A closed cylinder along y (axis 1) or z (axis 2; anything else is y).
void add_cylinder(ModelMesh& mesh, Vec3 centre, float radius, float height, int axis, int segments,
                  uint8_t material);

// A cone around the y axis: rim at base_y, then side triangles to the apex,
// each followed by its base triangle when with_base.
void add_cone(ModelMesh& mesh, int segments, float radius, float base_y, Vec3 apex, bool with_base,
              uint8_t material);

// Three single-precision values as a JSON list, each widened to double.
json::Value json_vec3(const float v[3]);

}  // namespace ovra
