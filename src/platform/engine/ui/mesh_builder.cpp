/*
 * Collects vertices and triangle indices, and converts between the indexed form and a flat list of
 * three vertices per triangle. An effect can take the flat list, change it, clear the builder and
 * add the list back. Adding does not check indices; they are checked when triangles are read out.
 */
#include "platform/engine/ui/mesh_builder.h"

namespace engine {
namespace ui {

void MeshBuilder::PopulateUIVertex(UIVertex& vertex, int i) const {
  if (i >= 0 && static_cast<size_t>(i) < vertices_.size()) vertex = vertices_[static_cast<size_t>(i)];
}

void MeshBuilder::SetUIVertex(const UIVertex& vertex, int i) {
  if (i >= 0 && static_cast<size_t>(i) < vertices_.size()) vertices_[static_cast<size_t>(i)] = vertex;
}

void MeshBuilder::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
  // Taken before the insert, so it is the new quad's first index: with 4 vertices present, the
  // triangles are (4, 5, 6) and (6, 7, 4).
  int first = currentVertCount();
  vertices_.insert(vertices_.end(), quad.begin(), quad.end());
  AddTriangle(first, first + 1, first + 2);
  AddTriangle(first + 2, first + 3, first);
}

void MeshBuilder::AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int> indices) {
  int first = currentVertCount();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  for (int index : indices) indices_.push_back(first + index);
}

void MeshBuilder::AddUIVertexTriangleStream(std::span<const UIVertex> vertices) {
  int first = currentVertCount();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  // One or two leftover vertices are stored but form no triangle: 7 vertices give two triangles.
  for (size_t i = 0; i + 2 < vertices.size(); i += 3)
    AddTriangle(first + int(i), first + int(i) + 1, first + int(i) + 2);
}

void MeshBuilder::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    bool valid = true;
    for (size_t k = 0; k < 3; ++k)
      valid = valid && indices_[t + k] >= 0 && static_cast<size_t>(indices_[t + k]) < vertices_.size();
    if (!valid) continue;
    // Shared vertices are written once per use, so a quad's 4 vertices become 6.
    for (size_t k = 0; k < 3; ++k) stream.push_back(vertices_[static_cast<size_t>(indices_[t + k])]);
  }
}

void MeshBuilder::FillMesh(Mesh& mesh) const {
  // Vertices are copied whole, even unused ones, so the surviving indices need no renumbering.
  mesh.vertices = vertices_;
  mesh.indices.clear();
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    bool valid = true;
    for (size_t k = 0; k < 3; ++k)
      valid = valid && indices_[t + k] >= 0 && static_cast<size_t>(indices_[t + k]) < vertices_.size();
    if (valid) mesh.indices.insert(mesh.indices.end(), indices_.begin() + long(t), indices_.begin() + long(t) + 3);
  }
}

}  // namespace ui
}  // namespace engine
