#pragma once
// Mirror: a mesh effect that adds a faded reflection of its widget below the widget's lowest
// vertex. The copy of every triangle is flipped about the line y = min - distance, scaled
// vertically by `scale` and coloured in the widget's colour, whose alpha fades from full on
// the line to A * (1 - scale) at the copy of the top vertex. The mesh becomes the widget's
// triangles (each vertex its own) followed by their copies in the same order.
//
// A mesh without vertices or without triangles stays as it is. When the fade is undefined
// (all vertices at one height, or a factor that is not a finite number) the copies keep the
// full alpha.
//
// Placed in scenes and templates as "Mirror" (fields distance, scale); scripts do not reach it.
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/ui/ui.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class Mirror : public engine::ui::BaseMeshEffect {
 public:
  Mirror() = default;
  std::string TypeName() const override { return "Mirror"; }
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Mirror>(*this); }

  float distance = 0;
  float scale = 0.5f;

  void ModifyMesh(engine::ui::MeshBuilder& builder) override;
};

// Describes Mirror in the class table: distance and scale are saved with the scene.
void DescribeMirror(engine::ClassTable& table);

}  // namespace AppFramework
