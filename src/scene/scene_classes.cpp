/*
 * Adds the scene code's class descriptions to the engine's class table exactly once. The lambda
 * initialises a function-local static, so the first call to SceneClasses() runs every Describe
 * function and later calls return the stored reference.
 */
#include "scene/scene_classes.h"

#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "scene/animation_clip_2d.h"
#include "scene/collect_effects_lua.h"
#include "scene/fish_path.h"
#include "scene/level_marks.h"
#include "scene/map_grids.h"
#include "scene/small_effects.h"
#include "scene/variants.h"

namespace AppFramework {

engine::ClassTable& SceneClasses() {
  static engine::ClassTable& table = []() -> engine::ClassTable& {
    engine::ClassTable& t = engine::EngineClasses();
    FishPath::DescribePath(t);
    DescribeLevelMarks(t);
    DescribeMapGrids(t);
    DescribeVariants(t);
    DescribeAnimationClips(t);
    DescribeSmallEffects(t);
    DescribeCollectEffects(t);
    return t;
  }();
  return table;
}

}  // namespace AppFramework
