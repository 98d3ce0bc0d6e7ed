/*
 * Doubles a widget's mesh with a flipped, fading copy. ModifyMesh takes the triangle stream out of
 * the builder, measures its vertical extent, appends one recomputed vertex per original and puts
 * the whole stream back. DescribeMirror registers the two fields that shape the copy.
 */
#include "ui/mirror.h"
#include "platform/engine/objects/class_description.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace AppFramework {

using engine::Color32;
using engine::ui::UIVertex;

void Mirror::ModifyMesh(engine::ui::MeshBuilder& builder) {
  if (!isActiveAndEnabled()) return;
  if (builder.currentVertCount() == 0) return;
  std::vector<UIVertex> list;
  builder.GetUIVertexStream(list);
  const size_t n = list.size();
  if (n == 0) return;

  float min = list[0].position.y, max = list[0].position.y;
  for (const UIVertex& v : list) {
    min = std::min(min, v.position.y);
    max = std::max(max, v.position.y);
  }
  const engine::ui::Graphic* widget = graphic();
  const Color32 start = Color32::From(widget ? widget->color() : engine::Color::White());
  const Color32 end{start.r, start.g, start.b, 0};
  const float h = max - min;
  // Height at which the fade reaches zero, one mesh height below the line. With min 0, max 100,
  // distance 10 and scale 0.5, f is -110; the top vertex lands at -60 (t = 0.5), the bottom one at
  // -10 (t = 1).
  const float f = (min + min - max) - distance;

  // Each channel goes from the end colour to the start colour by t, cut to a whole byte; t is
  // always a finite number in 0..1 here.
  auto lerp = [](uint8_t e, uint8_t s, float t) {
    return static_cast<uint8_t>(static_cast<float>(e) + (static_cast<float>(s) - static_cast<float>(e)) * t);
  };

  list.reserve(2 * n);
  // Bounded by the old count, so the appended copies are not mirrored again.
  for (size_t i = 0; i < n; ++i) {
    UIVertex copy = list[i];
    const float y = (min + (min - copy.position.y) * scale) - distance;
    float t = (y - f) / h;
    // With all vertices at one height this is 0 / 0, which clamp would not catch.
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    copy.position.y = y;
    copy.color = Color32(lerp(end.r, start.r, t), lerp(end.g, start.g, t), lerp(end.b, start.b, t), lerp(end.a, start.a, t));
    list.push_back(copy);
  }
  // The list already holds the originals; without clearing they would be in the mesh twice.
  builder.Clear();
  builder.AddUIVertexTriangleStream(list);
}

void DescribeMirror(engine::ClassTable& table) {
  // The mesh-effect base saves nothing of its own.
  table.Describe<Mirror, engine::Component>("Mirror")
      .ScriptModule("AppFramework")
      .Property<&Mirror::distance, &Mirror::distance>("distance", engine::kSaved | engine::kNoScript)
      .Property<&Mirror::scale, &Mirror::scale>("scale", engine::kSaved | engine::kNoScript);
}

}  // namespace AppFramework
