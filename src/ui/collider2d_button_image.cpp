/*
 * Tests a UI raycast point against a list of 2D colliders, and describes the class so that scenes
 * can save the list and the inversion flag.
 */
#include "ui/collider2d_button_image.h"

#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/class_description.h"

namespace AppFramework {

bool Collider2DButtonImage::IsRaycastLocationValid(engine::Vector2 screen, const engine::Camera* eventCamera) {
  engine::Vector3 world = eventCamera ? eventCamera->ScreenToWorldPoint({screen.x, screen.y, 0})
                                      : engine::Vector3(screen.x, screen.y, 0);
  engine::Vector2 point{world.x, world.y};
  for (const auto& entry : areaColliders) {
    const engine::Collider2D* collider = entry.get();
    // The first overlap settles the answer, so later colliders are not asked.
    if (collider && collider->OverlapPoint(point)) return !isInverse;
  }
  // An empty list, or one holding only dead handles, also ends here: an inverted image then
  // accepts the point.
  return isInverse;
}

void DescribeCollider2DButtonImage(engine::ClassTable& table) {
  using B = Collider2DButtonImage;
  table.Describe<B, engine::ui::Image>("Collider2DButtonImage")
      .ScriptModule("AppFramework")
      .Property<&B::areaColliders, &B::areaColliders>("areaColliders", engine::kSaved | engine::kNoScript)
      .Property<&B::isInverse, &B::isInverse>("isInverse", engine::kSaved | engine::kNoScript);
}

}  // namespace AppFramework

ENGINE_GRAPHIC_ADD_DEFINE(AppFramework::Collider2DButtonImage)
