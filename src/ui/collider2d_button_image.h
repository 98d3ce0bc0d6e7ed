#pragma once
// Collider2DButtonImage: an invisible UI image whose hit area is the shape of 2D colliders in
// the world instead of its sprite. Put as the graphic of a control, it makes the control react
// only over those shapes.
//
// It draws nothing: its mesh population empties the builder, whatever sprite, colour or fill
// the image holds. Its constructor switches the old mesh generation back on after the image
// base switched it off; the old fill runs the same empty population, so the mesh stays empty
// either way.
//
// As the image's location filter (platform/engine/ui/raycast_filter.h) it replaces the image's
// own test: the screen point (x, y, 0) is carried into the world through the raycast's camera
// (ScreenToWorldPoint) and its x, y tested against `areaColliders` in order. Not inverted, the
// point is valid at the first collider that overlaps it and invalid when none does; inverted,
// the other way round. A canvas that renders over the screen hands no camera: the screen
// point itself is then the world point. Empty entries and destroyed colliders are skipped;
// whether a collider or its object is enabled is left to the collider's own overlap test.
// The UI raycast asks it only inside rectangles (of this image and of the graphics below it
// in the hierarchy), so the colliders narrow those hit areas and never extend them; and only
// while it is enabled on an active object: disabled, it narrows nothing.
//
// Scenes carry it ("Collider2DButtonImage", ui_classes.h); the colliders are referred to,
// not owned. Main thread only.
#include <string>
#include <vector>

#include "platform/engine/physics/physics2d.h"
#include "platform/engine/ui/ui.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class Collider2DButtonImage : public engine::ui::Image {
 public:
  Collider2DButtonImage() { set_useLegacyMeshGeneration(true); }
  std::string TypeName() const override { return "Collider2DButtonImage"; }

  // The shapes making up the hit area, tested in this order.
  std::vector<engine::Handle<engine::Collider2D>> areaColliders;
  // false: a hit inside at least one collider; true: a hit only outside all of them.
  bool isInverse = false;

  void OnPopulateMesh(engine::ui::MeshBuilder& builder) override { builder.Clear(); }
  bool IsRaycastLocationValid(engine::Vector2 screen, const engine::Camera* eventCamera) override;
};

// Describes Collider2DButtonImage in the class table: the Image's saved fields and its own
// areaColliders (references to objects with a 2D collider) and isInverse.
void DescribeCollider2DButtonImage(engine::ClassTable& table);

}  // namespace AppFramework

ENGINE_GRAPHIC_ADD_DECLARE(AppFramework::Collider2DButtonImage)
