#pragma once
// The scene code's classes in the class table (platform/engine/objects/class_description.h):
// SceneClasses() describes them into ClassTable::Instance() the first time it is called,
// after the engine's classes, and returns the table. Each description sits beside its class
// and says what scene files give it:
//   Path (fish_path.h); PathList, PositionSign, Emitter, ExportEmitter (level_marks.h);
//   MapGrids (map_grids.h); Variants (variants.h); AnimationClip2DPlay (animation_clip_2d.h);
//   WhiteFlash, Leaf, Pot (small_effects.h); RandomSpeedCollect, RandomRangeCollect
//   (collect_effects_lua.h).
// Main thread, before scenes or scripts read the table.
namespace engine {
class ClassTable;
}

namespace AppFramework {

engine::ClassTable& SceneClasses();

}  // namespace AppFramework
