/*
 * Builds the UI part of the engine's class table on first use and hands out the same table
 * afterwards.
 */
#include "ui/ui_classes.h"

#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "ui/collider2d_button_image.h"
#include "ui/dynamic_font_texture_rebuild_tracker.h"
#include "ui/fixed_nest_scroll_rect.h"
#include "ui/mirror.h"
#include "ui/no_drawing_ray_cast.h"
#include "ui/non_breaking_space_text.h"
#include "ui/replace_emoji.h"
#include "ui/screen_adjust.h"
#include "ui/text_set_max_width.h"
#include "ui/under_line_text.h"

namespace AppFramework {

engine::ClassTable& UiClasses() {
  // The static's initialiser runs once, so no class is described twice. The describe functions
  // must not call UiClasses themselves, as that would re-enter the initialisation.
  static engine::ClassTable& table = []() -> engine::ClassTable& {
    // Fetched first because the UI descriptions name engine classes as their bases.
    engine::ClassTable& t = engine::EngineClasses();
    DescribeNoDrawingRayCast(t);
    DescribeUnderLineText(t);
    DescribeFixedNestScrollRect(t);
    DescribeMirror(t);
    DescribeCollider2DButtonImage(t);
    DescribeScreenAdjust(t);
    DescribeDynamicFontTextureRebuildTracker(t);
    DescribeTextSetMaxWidth(t);
    DescribeNonBreakingSpaceText(t);
    DescribeReplaceEmoji(t);
    return t;
  }();
  return table;
}

}  // namespace AppFramework
