#pragma once
// The vertex record of UI meshes and the builder that graphics fill their meshes with.
//
// UIVertex: position, normal, tangent, a colour of four bytes and four texture-coordinate
// pairs. Positions are in the graphic's local units relative to the pivot of its rectangle
// (ui::LocalRect); uv0 runs 0..1 across the graphic's main texture, (0, 0) its lower left.
//
// MeshBuilder collects vertices and triangles (three vertex indices each) for one graphic's
// mesh. A graphic's OnPopulateMesh fills it; the mesh effects on the same object may then
// rewrite it (ui.h); FillMesh hands the result to the graphic's mesh, which the screen renderer
// draws. Indices that point past the vertices are dropped by FillMesh.
//
// Main thread only.
#include <cstddef>
#include <span>
#include <vector>

#include "platform/engine/base/math.h"

namespace engine {
namespace ui {

struct UIVertex {
  Vector3 position;
  Vector3 normal{0, 0, -1};
  Vector4 tangent{1, 0, 0, -1};
  Color32 color{255, 255, 255, 255};
  Vector2 uv0;
  Vector2 uv1;
  Vector2 uv2;
  Vector2 uv3;

  static UIVertex Simple(Vector3 position, Color32 color, Vector2 uv0 = {}) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    return v;
  }
};

// A built mesh: vertices and a triangle list.
struct Mesh {
  std::vector<UIVertex> vertices;
  std::vector<int> indices;
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

class MeshBuilder {
 public:
  MeshBuilder() = default;

  void Clear() {
    vertices_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  // Reads / overwrites vertex i; out-of-range indices are ignored (PopulateUIVertex leaves
  // `vertex` as it is).
  void PopulateUIVertex(UIVertex& vertex, int i) const;
  void SetUIVertex(const UIVertex& vertex, int i);

  void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
  void AddVert(Vector3 position, Color32 color, Vector2 uv0) { vertices_.push_back(UIVertex::Simple(position, color, uv0)); }
  void AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  }
  // Four vertices and the two triangles (0, 1, 2) and (2, 3, 0) over them.
  void AddUIVertexQuad(std::span<const UIVertex, 4> quad);
  // Vertices and triangles given together; the indices count from the first vertex added.
  void AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int> indices);
  // Every three vertices form one triangle.
  void AddUIVertexTriangleStream(std::span<const UIVertex> vertices);
  // The triangles as a list of vertices, three per triangle (replaces `stream`).
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;

  void FillMesh(Mesh& mesh) const;

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace ui
}  // namespace engine
