#pragma once
// The UI code's classes in the class table (platform/engine/objects/class_description.h):
// UiClasses() describes them into ClassTable::Instance() the first time it is called, after
// the engine's classes, and returns the table; scene files name them, and other code adds
// them by name (ComponentRegistry::Find(name)->add(object)). Each description sits beside its
// class and says what scene files give it:
//   NoDrawingRayCast (a Graphic's fields), UnderLineText (a Text's), Collider2DButtonImage (an
//   Image's, areaColliders, isInverse), Mirror (distance, scale), FixedNestScrollRect,
//   TextSetMaxWidth (maxwidth), NonBreakingSpaceText, replaceEmoji,
//   DynamicFontTextureRebuildTracker, ScreenAdjust, HorizontalFOVLock, ShowCameraHorizontalFOV
//   (screen_adjust.h).
// Main thread, before scenes or scripts read the table.
namespace engine {
class ClassTable;
}

namespace AppFramework {

engine::ClassTable& UiClasses();

}  // namespace AppFramework
