/*
 * Computes UI rectangles, builds the quad meshes of graphics and lets scene files set up the UI
 * and renderer components. A rectangle is resolved from the screen inwards through its ancestors'
 * RectTransforms, and meshes use the result relative to the pivot. Setters only store a value and
 * mark the graphic dirty; Rebuild later turns the stored state into vertices through the virtual
 * OnPopulateMesh. Scene values pass through ReadValue into the component, and a value that is
 * refused surfaces as a FieldError.
 */
#include "platform/engine/ui.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_reader.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"

namespace engine {
namespace ui {

// ---- layout ----

Rect LayoutIn(const RectTransform& rect, Rect parent) {
  Vector2 anchor_min = rect.anchorMin(), anchor_max = rect.anchorMax();
  Vector2 pivot = rect.pivot(), size_delta = rect.sizeDelta(), position = rect.anchoredPosition();
  // The anchors are fractions of the parent: in a parent 800 wide at x 0, anchors 0.5 and 0.5 both
  // give 400, an anchor area of no width.
  float ax0 = parent.x + anchor_min.x * parent.width;
  float ay0 = parent.y + anchor_min.y * parent.height;
  float ax1 = parent.x + anchor_max.x * parent.width;
  float ay1 = parent.y + anchor_max.y * parent.height;
  Rect out;
  // With equal anchors sizeDelta is the size itself; with anchors 0 and 1 it is a difference from
  // the parent, so -20 in a parent 800 wide gives 780.
  out.width = (ax1 - ax0) + size_delta.x;
  out.height = (ay1 - ay0) + size_delta.y;
  float pivot_x = ax0 + (ax1 - ax0) * pivot.x + position.x;
  float pivot_y = ay0 + (ay1 - ay0) * pivot.y + position.y;
  // Steps back from the pivot to the lower left corner: pivot 0.5 at 410 with width 100 gives x
  // 360.
  out.x = pivot_x - out.width * pivot.x;
  out.y = pivot_y - out.height * pivot.y;
  return out;
}

RectTransform* ParentRect(const RectTransform& rect) {
  Transform* t = rect.transform();
  // Starts at the parent, so the rectangle never finds itself; ancestors without a RectTransform
  // are skipped.
  for (Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
    if (auto* found = p->gameObject()->GetComponent<RectTransform>()) return found;
  return nullptr;
}

Rect ScreenRect(const RectTransform& rect) {
  // Outermost first; UI trees are shallow.
  std::vector<const RectTransform*> chain{&rect};
  while (const RectTransform* parent = ParentRect(*chain.back())) chain.push_back(parent);
  Rect area{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  // Each rectangle needs its parent's finished one, so the chain is walked backwards, from the
  // outermost to `rect` itself.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) area = LayoutIn(**it, area);
  return area;
}

Rect LocalRect(const RectTransform& rect) {
  Rect screen = ScreenRect(rect);
  Vector2 pivot = rect.pivot();
  // Only the size comes from the screen layout; the position drops out. A 100 x 50 rectangle with
  // its pivot at the centre gives {-50, -25, 100, 50}.
  return {-pivot.x * screen.width, -pivot.y * screen.height, screen.width, screen.height};
}

// ---- Graphic ----

void Graphic::set_color(Color color) {
  if (color == color_) return;
  color_ = color;
  SetVerticesDirty();
}

void Graphic::Awake() {
  GameObject* object = gameObject();
  if (!object) return;
  Graphic* first = object->GetComponent<Graphic>();
  // Only the object's first graphic adds the RectTransform; a later one just reports itself below.
  if (first == this && !object->GetComponent<RectTransform>()) object->AddComponent<RectTransform>();
  if (first && first != this)
    Log::Error("'" + object->name() + "' carries the graphic " + first->TypeName() + " and also " + TypeName() +
               "; an object carries at most one graphic, so " + TypeName() + " is not drawn");
}

void Graphic::AddQuad(std::vector<UIVertex>& vertices, Vector2 min, Vector2 max, Vector2 uv_min, Vector2 uv_max,
                      Color color) {
  // Each corner pairs its position with the matching uv corner, so swapping the order here would
  // break how the renderer reads extents.
  vertices.push_back({Vector3(min.x, min.y), color, {uv_min.x, uv_min.y}});
  vertices.push_back({Vector3(min.x, max.y), color, {uv_min.x, uv_max.y}});
  vertices.push_back({Vector3(max.x, max.y), color, {uv_max.x, uv_max.y}});
  vertices.push_back({Vector3(max.x, min.y), color, {uv_max.x, uv_min.y}});
}

void Graphic::OnPopulateMesh(std::vector<UIVertex>& vertices) {
  RectTransform* rt = rectTransform();
  // Without a RectTransform there is nothing to lay out, and the mesh stays empty.
  if (!rt) return;
  Rect r = LocalRect(*rt);
  AddQuad(vertices, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {0, 0}, {1, 1}, color_);
}

void Graphic::Rebuild(std::vector<UIVertex>& vertices) {
  vertices.clear();
  OnPopulateMesh(vertices);
  // Cleared after the mesh is filled, so a setter called from within OnPopulateMesh does not leave
  // the graphic dirty.
  vertices_dirty_ = false;
  material_dirty_ = false;
}

Component* AddGraphic(GameObject& object, std::unique_ptr<Graphic> graphic) {
  if (Graphic* existing = object.GetComponent<Graphic>()) {
    Log::Error("AddComponent: '" + object.name() + "' already carries the graphic " + existing->TypeName() +
               "; " + graphic->TypeName() + " not added (an object carries at most one graphic)");
    // The refused graphic is still owned by the parameter and is destroyed on return.
    return nullptr;
  }
  // On an inactive object the RectTransform comes when the graphic wakes (see ui.h).
  if (object.activeInHierarchy() && !object.GetComponent<RectTransform>() && !object.AddComponent<RectTransform>())
    return nullptr;  // refused: the object is going away
  // Returns the component under its base type; the AddComponent specialisations cast it back to
  // the concrete one.
  return object.AddComponent(std::move(graphic));
}

// ---- Image ----

void Image::set_sprite(Handle<Sprite> sprite) {
  owned_ = {};
  sprite_ = std::move(sprite);
  SetAllDirty();
}

void Image::AdoptSprite(OwnedSprite sprite) {
  // The handle is taken before the move below, which hands the sprite's ownership on to owned_.
  sprite_ = Handle<Sprite>(sprite.sprite.get());
  owned_ = std::move(sprite);
  SetAllDirty();
}

void Image::set_fillAmount(float amount) {
  // NaN equals nothing, itself included, so it would get past the comparison below and end up in
  // the vertices.
  amount = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
  if (amount == fill_amount_) return;
  fill_amount_ = amount;
  SetVerticesDirty();
}

Texture2D* Image::mainTexture() const {
  Sprite* s = sprite();
  return s ? s->texture() : nullptr;
}

void Image::OnPopulateMesh(std::vector<UIVertex>& vertices) {
  RectTransform* rt = rectTransform();
  if (!rt || fill_amount_ <= 0) return;
  Rect r = LocalRect(*rt);
  Vector2 uv_min{0, 0}, uv_max{1, 1};
  Texture2D* texture = mainTexture();
  // A texture here implies a sprite, since mainTexture() gets it from there, so sprite() can be
  // dereferenced. Without a usable size the uvs stay 0..1, which avoids dividing by zero.
  if (texture && texture->width() > 0 && texture->height() > 0) {
    const SpriteRect& sr = sprite()->rect();
    float tw = static_cast<float>(texture->width());
    float th = static_cast<float>(texture->height());
    // Turns the sprite's pixel rectangle into texture fractions: x 64 and width 32 in a texture
    // 128 wide give 0.5 to 0.75.
    uv_min = {sr.x / tw, sr.y / th};
    uv_max = {(sr.x + sr.width) / tw, (sr.y + sr.height) / th};
  }
  // Horizontal fill from the left: the rectangle and the picture are cut at the same place,
  // so the visible part is not squeezed.
  float right = r.x + r.width * fill_amount_;
  // With those uvs, a fill of 0.5 ends at 0.625.
  float u_right = uv_min.x + (uv_max.x - uv_min.x) * fill_amount_;
  AddQuad(vertices, {r.x, r.y}, {right, r.y + r.height}, uv_min, {u_right, uv_max.y}, color());
}

// ---- Text ----

void Text::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  SetVerticesDirty();
}

void Text::set_fontSize(int size) {
  if (size == font_size_) return;
  font_size_ = size;
  SetVerticesDirty();
}

}  // namespace ui

// ---- scene files ----

namespace {

template <class T>
T ReadValue(const nlohmann::json& v, SceneContext& context) {
  // Value-initialised, so plain numbers start at zero before Read fills them in.
  T out{};
  scene_detail::Read(out, v, context);
  return out;
}

// A picture named by a scene file, relative to the picture folder.
OwnedSprite LoadScenePicture(const std::filesystem::path& folder, const nlohmann::json& v, SceneContext& context) {
  std::string name = ReadValue<std::string>(v, context);
  std::filesystem::path relative(name);
  if (name.empty() || relative.is_absolute() || relative.has_root_name() || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw FieldError("'" + name + "' is not a picture file name relative to the scene's picture folder");
  // Compares whole path parts, so "a..b.png" passes while "icons/../b.png" is refused.
  for (const auto& part : relative)
    if (part == "..") throw FieldError("'" + name + "' leaves the scene's picture folder");
  std::string why;
  std::optional<OwnedSprite> sprite = LoadSpriteFile(folder / relative, {0.5f, 0.5f}, &why);
  // The loader's own reason becomes the text of the field error.
  if (!sprite) throw FieldError(why);
  // The explicit move is needed because *sprite is not a plain local variable, so returning it
  // would ask for a copy.
  return std::move(*sprite);
}

}  // namespace

// Most setters go through the component's public methods, so clamping and dirty marking apply to
// scene values too. The setters that load pictures capture the folder by value, since they run
// after this function has returned.
void RegisterUiComponents(ComponentRegistry& registry, std::filesystem::path picture_folder) {
  using nlohmann::json;
  using ui::Image;
  using ui::Text;
  registry.Register<RectTransform>("RectTransform")
      .Setter("anchoredPosition",
              [](RectTransform& t, const json& v, SceneContext& c) { t.set_anchoredPosition(ReadValue<Vector2>(v, c)); })
      .Setter("sizeDelta", [](RectTransform& t, const json& v, SceneContext& c) { t.set_sizeDelta(ReadValue<Vector2>(v, c)); })
      .Setter("pivot", [](RectTransform& t, const json& v, SceneContext& c) { t.set_pivot(ReadValue<Vector2>(v, c)); })
      .Setter("anchorMin", [](RectTransform& t, const json& v, SceneContext& c) { t.set_anchorMin(ReadValue<Vector2>(v, c)); })
      .Setter("anchorMax", [](RectTransform& t, const json& v, SceneContext& c) { t.set_anchorMax(ReadValue<Vector2>(v, c)); });

  registry.Register<Image>("Image")
      .Setter("color", [](Image& i, const json& v, SceneContext& c) { i.set_color(ReadValue<Color>(v, c)); })
      .Setter("fillAmount", [](Image& i, const json& v, SceneContext& c) { i.set_fillAmount(ReadValue<float>(v, c)); })
      .Setter("raycastTarget",
              [](Image& i, const json& v, SceneContext& c) { i.set_raycastTarget(ReadValue<bool>(v, c)); })
      .Setter("spriteFile", [picture_folder](Image& i, const json& v, SceneContext& c) {
        // The picture is loaded before AdoptSprite is called, so a file that fails leaves the
        // image's current sprite in place.
        i.AdoptSprite(LoadScenePicture(picture_folder, v, c));
      });

  registry.Register<Text>("Text")
      .Setter("text", [](Text& t, const json& v, SceneContext& c) { t.set_text(ReadValue<std::string>(v, c)); })
      .Setter("color", [](Text& t, const json& v, SceneContext& c) { t.set_color(ReadValue<Color>(v, c)); })
      .Setter("fontSize", [](Text& t, const json& v, SceneContext& c) { t.set_fontSize(ReadValue<int>(v, c)); })
      .Setter("raycastTarget",
              [](Text& t, const json& v, SceneContext& c) { t.set_raycastTarget(ReadValue<bool>(v, c)); });

  registry.Register<SpriteRenderer>("SpriteRenderer")
      .Setter("color", [](SpriteRenderer& r, const json& v, SceneContext& c) { r.set_color(ReadValue<Color>(v, c)); })
      .Setter("spriteFile", [picture_folder](SpriteRenderer& r, const json& v, SceneContext& c) {
        r.AdoptSprite(LoadScenePicture(picture_folder, v, c));
      });

  // These setters write straight into the settings struct, so a range check has to stand in the
  // setter itself.
  registry.Register<ScreenRenderer>("ScreenRenderer")
      .Setter("clearColor",
              [](ScreenRenderer& r, const json& v, SceneContext& c) { r.settings.clearColor = ReadValue<Color>(v, c); })
      .Setter("viewCenter",
              [](ScreenRenderer& r, const json& v, SceneContext& c) { r.settings.viewCenter = ReadValue<Vector2>(v, c); })
      .Setter("orthographicSize", [](ScreenRenderer& r, const json& v, SceneContext& c) {
        float size = ReadValue<float>(v, c);
        // Written as !(size > 0) so that NaN fails as well; infinity needs the second test. The
        // throw comes before the assignment, so the old size stays.
        if (!(size > 0) || !std::isfinite(size)) throw FieldError("expected a size above 0");
        r.settings.orthographicSize = size;
      });
}

}  // namespace engine

// Stands outside the namespace because the macro opens namespace engine itself, hence the fully
// qualified type.
ENGINE_GRAPHIC_ADD_DEFINE(engine::ui::Image)
ENGINE_GRAPHIC_ADD_DEFINE(engine::ui::Text)
