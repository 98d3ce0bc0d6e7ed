// Renderers' visibility to cameras (renderer.h).
#include <algorithm>
#include <cmath>

#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/rendering/renderer.h"

namespace engine {

// Keeps the list of enabled renderers and, in each LateFrame, tests their boxes against the
// cameras and reports the changes to the object's components. Renderers join in OnEnable and leave
// in OnDisable or their destructor. The tracked_ and visible_ flags live on the renderer itself,
// so joining twice or leaving twice does nothing.
class VisibilityTracker final : public EngineService {
 public:
  explicit VisibilityTracker(Engine& engine) : engine_(engine) {}
  ~VisibilityTracker() override {
    // Renderers that outlive the tracker must not look for it again in their destructors.
    for (Renderer* r : renderers_) r->tracked_ = false;
  }

  void Add(Renderer* r) {
    if (r->tracked_) return;
    r->tracked_ = true;
    renderers_.push_back(r);
  }
  void Remove(Renderer* r) {
    if (!r->tracked_) return;
    r->tracked_ = false;
    std::erase(renderers_, r);
    if (r->visible_) {
      // The flag and the list are settled before the handlers run, so a nested Remove returns at
      // once.
      r->visible_ = false;
      Send(r, false);
    }
  }

  void LateFrame() override {
    if (renderers_.empty()) return;
    std::vector<Camera*> cameras = Camera::allCameras();
    std::vector<Handle<Renderer>> changed;
    for (Renderer* r : renderers_) {
      Vector3 center, half;
      r->GetBounds(center, half);
      // Without cameras this is false, so renderers seen before turn invisible.
      bool seen = std::any_of(cameras.begin(), cameras.end(), [&](Camera* c) { return c->SeesBox(center, half); });
      if (seen != r->visible_) {
        r->visible_ = seen;
        // Handlers run after the loop because they may enable, disable or destroy renderers, which
        // would change renderers_ under it. The handles skip those destroyed meanwhile.
        changed.emplace_back(r);
      }
    }
    for (auto& h : changed)
      if (Renderer* r = h.get()) Send(r, r->visible_);
  }

 private:
  void Send(Renderer* r, bool visible) {
    engine_.SendToComponents(r->gameObject(), visible ? "OnBecameVisible" : "OnBecameInvisible", [&](Component& c) {
      if (auto* h = dynamic_cast<VisibilityHandler*>(&c)) visible ? h->OnBecameVisible() : h->OnBecameInvisible();
    });
  }

  Engine& engine_;
  std::vector<Renderer*> renderers_;
};

Renderer::~Renderer() {
  if (tracked_)
    if (auto* t = engine() ? engine()->FindService<VisibilityTracker>() : nullptr) t->Remove(this);
}
void Renderer::OnEnable() { engine()->Service<VisibilityTracker>().Add(this); }
void Renderer::OnDisable() {
  if (auto* t = engine()->FindService<VisibilityTracker>()) t->Remove(this);
}

void Renderer::GetBounds(Vector3& center, Vector3& half_extents) const {
  center = transform()->position();
  // Zero extents make the box a single point at the object's position.
  half_extents = {};
}

void MeshRenderer::GetBounds(Vector3& center, Vector3& half_extents) const {
  center = transform()->position();
  Vector3 s = Vector3::Scale(size, transform()->lossyScale());
  // A mirrored object has a negative scale, but extents must not be: size 2 at scale -3 gives 3.
  half_extents = Vector3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)} * 0.5f;
}

void SpriteRenderer::GetBounds(Vector3& center, Vector3& half_extents) const {
  center = transform()->position();
  half_extents = {};
  const Sprite* s = sprite();
  // Leaves the point box, and keeps the divisions below away from zero.
  if (!s || s->pixelsPerUnit() <= 0) return;
  Vector3 scale = transform()->lossyScale();
  float w = s->rect().width / s->pixelsPerUnit() * std::fabs(scale.x);
  float h = s->rect().height / s->pixelsPerUnit() * std::fabs(scale.y);
  Vector2 pivot = s->normalizedPivot();
  // Moves from the pivot to the middle: 200 pixels at 100 per unit are 2 wide, so pivot.x 0 shifts
  // the centre by 1.
  center += Vector3{(0.5f - pivot.x) * w, (0.5f - pivot.y) * h, 0};
  half_extents = {w / 2, h / 2, 0};
}

}  // namespace engine
