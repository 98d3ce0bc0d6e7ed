/*
 * Stores each layout value of the rectangle exactly as given: nothing is clamped, no minimum is
 * checked against its maximum, and no layout runs here.
 */
#include "platform/engine/rect_transform.h"

namespace engine {

void RectTransform::set_anchoredPosition(Vector2 position) { anchored_position_ = position; }
void RectTransform::set_sizeDelta(Vector2 size) { size_delta_ = size; }
void RectTransform::set_pivot(Vector2 pivot) { pivot_ = pivot; }
void RectTransform::set_anchorMin(Vector2 anchor) { anchor_min_ = anchor; }
void RectTransform::set_anchorMax(Vector2 anchor) { anchor_max_ = anchor; }

}  // namespace engine
