/*
 * Fills the shared class table by running the Describe function of each engine area in a fixed
 * order, then hands the same table to every caller.
 */
#include "platform/engine/engine_classes.h"

#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/animation/tween.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/shader.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/cameras/sorting_group.h"
#include "platform/engine/cameras/virtual_camera.h"
#include "platform/engine/files/input.h"
#include "platform/engine/files/location.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/object_classes.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/ui.h"

namespace engine {

// The function-local static runs the lambda once, and threads arriving during that first call wait
// for it. A Describe function must not call EngineClasses() itself, since re-entering the
// initialisation is undefined behaviour. If one throws, the next call runs the whole list again on
// the same table.
ClassTable& EngineClasses() {
  // In the rooms' order: a class's base is described before it.
  static ClassTable& table = []() -> ClassTable& {
    ClassTable& t = ClassTable::Instance();
    DescribeObjectClasses(t);
    DescribeInput(t);
    DescribeLocationInfo(t);
    DescribeAssetClasses(t);
    DescribeShaderClasses(t);
    DescribePhysics2DClasses(t);
    DescribePhysics3DClasses(t);
    DescribeAnimationClasses(t);
    DescribeAnimator(t);
    DescribeTweenClasses(t);
    DescribeCameraClasses(t);
    DescribeVirtualCamera(t);
    DescribeSortingGroup(t);
    DescribeUiClasses(t);
    DescribeRenderingClasses(t);
    DescribeBuiltinComponents(t);
    return t;
  }();
  return table;
}

}  // namespace engine
