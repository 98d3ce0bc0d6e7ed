/*
 * Turns anchored UI rectangles into screen and pivot-relative ones, and keeps each graphic's mesh,
 * queue entries and raycast listing in step with its state. A setter marks the graphic dirty and
 * queues it; a later Rebuild at PreRender runs UpdateGeometry, which fills a builder from the
 * rectangle, lets the mesh effects rewrite it and stores the result. Requests are taken only while
 * the graphic is enabled on an active object, so OnEnable asks for everything anew and OnDisable
 * undoes the registrations. Mesh builds share one static builder, guarded by a nesting count. The
 * last part describes the UI classes, their properties and the text enumerations to the class
 * table.
 */
#include "platform/engine/ui/ui.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/base/log.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/event_system.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/layout.h"
#include "platform/engine/ui/persistent_call.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/scroll_rect.h"

namespace engine {
namespace ui {

// ---- layout ----

Rect LayoutIn(const RectTransform& rect, Rect parent) {
  // Example for x: in an 800 wide parent with anchors and pivot at 0.5, sizeDelta 100 and
  // anchoredPosition 10, both anchor edges fall on 400, the width is 100, the pivot lies at 410
  // and the left edge at 360. With anchors 0 and 1, sizeDelta -20 and position 0, the width is 780
  // and the left edge 10, so a negative sizeDelta insets a stretched rectangle.
  Vector2 anchor_min = rect.anchorMin(), anchor_max = rect.anchorMax();
  Vector2 pivot = rect.pivot(), size_delta = rect.sizeDelta(), position = rect.anchoredPosition();
  float ax0 = parent.x + anchor_min.x * parent.width;
  float ay0 = parent.y + anchor_min.y * parent.height;
  float ax1 = parent.x + anchor_max.x * parent.width;
  float ay1 = parent.y + anchor_max.y * parent.height;
  Rect out;
  out.width = (ax1 - ax0) + size_delta.x;
  out.height = (ay1 - ay0) + size_delta.y;
  float pivot_x = ax0 + (ax1 - ax0) * pivot.x + position.x;
  float pivot_y = ay0 + (ay1 - ay0) * pivot.y + position.y;
  out.x = pivot_x - out.width * pivot.x;
  out.y = pivot_y - out.height * pivot.y;
  return out;
}

RectTransform* ParentRect(const RectTransform& rect) {
  Transform* t = rect.transform();
  // The walk starts at the parent, so the result is never the rectangle itself, and ancestors
  // without a RectTransform are skipped.
  for (Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
    if (auto* found = p->gameObject()->GetComponent<RectTransform>()) return found;
  return nullptr;
}

Rect ScreenRect(const RectTransform& rect) {
  // Outermost first; UI trees are shallow.
  std::vector<const RectTransform*> chain{&rect};
  while (const RectTransform* parent = ParentRect(*chain.back())) chain.push_back(parent);
  // The screen is the parent of the outermost rectangle, and each pass's result is the parent of
  // the next. Nothing is cached, so a change to an ancestor shows at the next call.
  Rect area{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) area = LayoutIn(**it, area);
  return area;
}

Rect LocalRect(const RectTransform& rect) {
  Rect screen = ScreenRect(rect);
  Vector2 pivot = rect.pivot();
  // Only size and pivot enter, not the place on the screen: 100 x 50 with the pivot at the centre
  // gives {-50, -25, 100, 50}.
  return {-pivot.x * screen.width, -pivot.y * screen.height, screen.width, screen.height};
}

// ---- Graphic ----

void Graphic::set_color(Color color) {
  if (color == color_) return;
  color_ = color;
  SetVerticesDirty();
}

void Graphic::set_material(Handle<Material> material) {
  // A handle may give nullptr without being empty, so emptiness is compared too; otherwise
  // swapping such a handle for an empty one would pass as no change.
  if (material.get() == material_.get() && material.empty() == material_.empty()) return;
  material_ = std::move(material);
  SetMaterialDirty();
}

void Graphic::set_raycastTarget(bool value) {
  if (value == raycast_target_) return;
  raycast_target_ = value;
  // On a disabled graphic the flag is only stored; OnEnable files it later.
  if (isActiveAndEnabled()) RegisterRaycast();
}

Canvas* Graphic::canvas() const { return gameObject() ? Canvas::Of(*gameObject()) : nullptr; }

// Looks the canvas up at every call, which is why a graphic moved to another parent has to come
// through here again. The canvas passed on is nullptr when none is found.
void Graphic::RegisterRaycast() {
  if (raycast_target_ && isActiveAndEnabled())
    GraphicRegistry::RegisterGraphicForCanvas(canvas(), this);
  else
    GraphicRegistry::Unregister(this);
}

void Graphic::SetVerticesDirty() {
  // A request on a disabled graphic is dropped, not remembered; OnEnable makes up for it with
  // SetAllDirty.
  if (!isActiveAndEnabled()) return;
  vertices_dirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
  // A listener may unregister itself (or others) while being told: walk a copy.
  auto listeners = dirty_vertices_listeners_;
  // Because of the copy, a listener removed during the walk is still told this time, and one added
  // during it is first told at the next request. Calling an empty std::function would throw, hence
  // the check.
  for (auto& [id, callback] : listeners)
    if (callback) callback();
}

void Graphic::SetMaterialDirty() {
  if (!isActiveAndEnabled()) return;
  material_dirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty() {
  if (!isActiveAndEnabled()) return;
  layout_dirty_ = true;
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
  LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

int Graphic::RegisterDirtyVerticesCallback(std::function<void()> callback) {
  // Ids start at 1 and are not handed out again after removal, so a stale id cannot remove a later
  // listener.
  int id = next_listener_++;
  dirty_vertices_listeners_.emplace_back(id, std::move(callback));
  return id;
}

void Graphic::UnregisterDirtyVerticesCallback(int id) {
  std::erase_if(dirty_vertices_listeners_, [id](const auto& entry) { return entry.first == id; });
}

// The layout stages only clear the layout flag; the mesh and the material wait for PreRender, by
// which time the rectangles should have settled.
void Graphic::Rebuild(CanvasUpdate stage) {
  if (stage == CanvasUpdate::Layout || stage == CanvasUpdate::PostLayout) layout_dirty_ = false;
  if (stage != CanvasUpdate::PreRender) return;
  if (vertices_dirty_) UpdateGeometry();
  if (material_dirty_) UpdateMaterial();
}

MeshBuilder& Graphic::SharedBuilder() {
  static MeshBuilder builder;
  return builder;
}

void Graphic::UpdateGeometry() {
  // Cleared before the build, so that a request made while building leaves the graphic dirty
  // instead of being wiped at the end.
  vertices_dirty_ = false;
  RectTransform* rt = rectTransform();
  Rect r = rt ? LocalRect(*rt) : Rect{};
  mesh_rect_size_ = {r.width, r.height};
  // A mesh build may start another (a text measuring itself): only the outermost one uses
  // the shared builder.
  static int depth = 0;
  MeshBuilder local;
  MeshBuilder& builder = depth == 0 ? SharedBuilder() : local;
  // Counts the builds under way. The builder above is picked before the count goes up, so the
  // outermost build sees 0. The destructor also runs when a build throws; without it the count
  // would stay above 0 and later builds would no longer use the shared builder.
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;
  // The shared builder still holds the previous graphic's quads.
  builder.Clear();
  if (rt && use_legacy_mesh_generation_) {
    std::vector<UIVertex> vertices;
    OnFillVBO(vertices);
    // Ten vertices give quads at 0 and 4; at 8 the test 12 <= 10 fails and the last two are left
    // out.
    for (size_t i = 0; i + 4 <= vertices.size(); i += 4)
      builder.AddUIVertexQuad(std::span<const UIVertex, 4>(vertices.data() + i, 4));
  } else if (rt) {
    OnPopulateMesh(builder);
  }
  // Each effect works on what the one before it left, so component order matters. Effects run even
  // without a RectTransform, on an empty builder.
  if (GameObject* object = gameObject())
    for (BaseMeshEffect* effect : object->GetComponents<BaseMeshEffect>())
      if (effect->isActiveAndEnabled()) effect->ModifyMesh(builder);
  builder.FillMesh(mesh_);
}

// Needs a builder of its own: UpdateGeometry has the shared one in use while it calls this.
void Graphic::OnFillVBO(std::vector<UIVertex>& vertices) {
  vertices.clear();
  MeshBuilder builder;
  if (rectTransform()) OnPopulateMesh(builder);
  vertices = builder.vertices();
}

bool Graphic::Raycast(Vector2 screen_point) const {
  if (!raycast_target_ || !isActiveAndEnabled()) return false;
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  Rect r = ScreenRect(*rt);
  // The edges count as inside, so a point on the common border of two touching rectangles is
  // inside both. The filters come last because they walk all the ancestors.
  return screen_point.x >= r.x && screen_point.x <= r.x + r.width && screen_point.y >= r.y &&
         screen_point.y <= r.y + r.height && PassesRaycastFilters(screen_point);
}

const Camera* Graphic::eventCamera() const {
  Canvas* c = canvas();
  Canvas* root = c ? c->rootCanvas() : nullptr;
  // The root canvas decides the mode, not the nearest one. The cast below also gives nullptr when
  // the world camera is unset or is no Camera.
  if (!root || root->renderMode() == RenderMode::ScreenSpaceOverlay) return nullptr;
  return dynamic_cast<const Camera*>(root->worldCamera());
}

bool Graphic::PassesRaycastFilters(Vector2 screen_point) const {
  const Camera* camera = eventCamera();
  // Starts at the graphic's own object, so a graphic that is itself a filter is asked too, and
  // goes on to the top of the hierarchy without stopping at a canvas. The first refusal ends it.
  for (Transform* t = transform(); t; t = t->parent())
    for (Component* c : t->gameObject()->components())
      if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
          filter && c->isActiveAndEnabled() && !filter->IsRaycastLocationValid(screen_point, camera))
        return false;
  return true;
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point) const {
  Canvas* c = canvas();
  RectTransform* rt = rectTransform();
  if (!c || !c->pixelPerfect() || !rt) return point;
  // Local units are pivot-relative; the pivot's screen place decides where whole pixels lie.
  Rect area = ScreenRect(*rt);
  float scale = c->scaleFactor();
  float origin_x = area.x + rt->pivot().x * area.width;
  float origin_y = area.y + rt->pivot().y * area.height;
  // Example: with the pivot at 100.3 on the screen, scale 2 and a local x of 5, the point lies at
  // 110.3, rounds to 110 and comes back as (110 - 100.3) / 2 = 4.85.
  float sx = std::round(origin_x + point.x * scale), sy = std::round(origin_y + point.y * scale);
  return {(sx - origin_x) / scale, (sy - origin_y) / scale};
}

void Graphic::OnRectTransformDimensionsChange() {
  SetLayoutDirty();
  SetVerticesDirty();
}

void Graphic::Awake() {
  GameObject* object = gameObject();
  if (!object) return;
  // GetComponent finds the object's first graphic, so only that one adds the RectTransform. A
  // later one is reported but stays on the object.
  Graphic* first = object->GetComponent<Graphic>();
  if (first == this && !object->GetComponent<RectTransform>()) object->AddComponent<RectTransform>();
  if (first && first != this)
    Log::Error("'" + object->name() + "' carries the graphic " + first->TypeName() + " and also " + TypeName() +
               "; an object carries at most one graphic, so " + TypeName() + " is not drawn");
}

void Graphic::OnEnable() {
  RegisterRaycast();
  SetAllDirty();
}

// A new parent can change both the canvas and the parent rectangle, so the raycast listing and all
// the rebuilds are renewed.
void Graphic::OnTransformParentChanged() {
  if (!isActiveAndEnabled()) return;
  RegisterRaycast();
  SetAllDirty();
}

// Both registries were given this graphic's pointer and must let go of it before it can be
// destroyed. An override has to call this version. The dirty flags may stay set, as OnEnable sets
// them again anyway.
void Graphic::OnDisable() {
  GraphicRegistry::Unregister(this);
  CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
  mesh_.Clear();
}

void Graphic::AddQuad(MeshBuilder& builder, Vector2 min, Vector2 max, Vector2 uv_min, Vector2 uv_max, Color color) {
  Color32 c = VertexColor(color);
  UIVertex quad[4] = {UIVertex::Simple(Vector3(min.x, min.y), c, {uv_min.x, uv_min.y}),
                      UIVertex::Simple(Vector3(min.x, max.y), c, {uv_min.x, uv_max.y}),
                      UIVertex::Simple(Vector3(max.x, max.y), c, {uv_max.x, uv_max.y}),
                      UIVertex::Simple(Vector3(max.x, min.y), c, {uv_max.x, uv_min.y})};
  builder.AddUIVertexQuad(quad);
}

void Graphic::OnPopulateMesh(MeshBuilder& builder) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = LocalRect(*rt);
  AddQuad(builder, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {0, 0}, {1, 1}, color_);
}

// ---- BaseMeshEffect ----

void BaseMeshEffect::OnEnable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// The mesh is not touched here. The rebuild starts again from the graphic's own quads and skips
// effects that are not enabled, which is how this one's changes disappear.
void BaseMeshEffect::OnDisable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

// Takes ownership in every case: on a refusal the new graphic is destroyed on return and the
// caller gets nullptr.
Component* AddGraphic(GameObject& object, std::unique_ptr<Graphic> graphic) {
  if (Graphic* existing = object.GetComponent<Graphic>()) {
    Log::Error("AddComponent: '" + object.name() + "' already carries the graphic " + existing->TypeName() +
               "; " + graphic->TypeName() + " not added (an object carries at most one graphic)");
    return nullptr;
  }
  // On an inactive object the RectTransform comes when the graphic wakes (see ui.h).
  if (object.activeInHierarchy() && !object.GetComponent<RectTransform>() && !object.AddComponent<RectTransform>())
    return nullptr;  // refused: the object is going away
  return object.AddComponent(std::move(graphic));
}

// ---- Image ----

void Image::set_sprite(Handle<Sprite> sprite) {
  owned_ = {};
  sprite_ = std::move(sprite);
  SetAllDirty();
}

void Image::AdoptSprite(OwnedSprite sprite) {
  // The handle is taken before the move, which may leave the source without its sprite. The
  // previously adopted sprite is released only after sprite_ has stopped referring to it.
  sprite_ = Handle<Sprite>(sprite.sprite.get());
  owned_ = std::move(sprite);
  SetAllDirty();
}

void Image::set_fillAmount(float amount) {
  // Not a number is caught first because it equals nothing, itself included: once stored, it would
  // defeat the comparison below at every call. Clamping before comparing makes 1.5 on a full image
  // no change.
  amount = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
  if (amount == fill_amount_) return;
  fill_amount_ = amount;
  SetVerticesDirty();
}

Texture2D* Image::mainTexture() const {
  Sprite* s = sprite();
  return s ? s->texture() : nullptr;
}

void Image::OnPopulateMesh(MeshBuilder& builder) {
  RectTransform* rt = rectTransform();
  // With nothing to show no quad is added, so the mesh comes out empty.
  if (!rt || fill_amount_ <= 0) return;
  Rect r = LocalRect(*rt);
  Vector2 uv_min{0, 0}, uv_max{1, 1};
  Texture2D* texture = mainTexture();
  if (texture && texture->width() > 0 && texture->height() > 0) {
    // The sprite exists here, since the texture came from it. A 32 x 32 sprite at (64, 0) in a 128
    // x 64 texture gives u from 0.5 to 0.75 and v from 0 to 0.5. The size test above keeps the
    // divisions from dividing by zero.
    const SpriteRect& sr = sprite()->rect();
    float tw = static_cast<float>(texture->width());
    float th = static_cast<float>(texture->height());
    uv_min = {sr.x / tw, sr.y / th};
    uv_max = {(sr.x + sr.width) / tw, (sr.y + sr.height) / th};
  }
  // Horizontal fill from the left: the rectangle and the picture are cut at the same place,
  // so the visible part is not squeezed.
  float right = r.x + r.width * fill_amount_;
  // With u from 0.5 to 0.75 and half filled, the cut is at 0.625.
  float u_right = uv_min.x + (uv_max.x - uv_min.x) * fill_amount_;
  AddQuad(builder, {r.x, r.y}, {right, r.y + r.height}, uv_min, {u_right, uv_max.y}, color());
}

}  // namespace ui

// ---- the class table ----

namespace {

// Text::set_text is overloaded; this gives the table a single setter taking the same std::string
// type that text() returns.
void SetText(ui::Text& text, std::string value) { text.set_text(std::string_view(value)); }

// A scene file names a font ("Arial", the built-in one).
void FontByName(const nlohmann::json& v, SceneContext&, void* storage) {
  // Storage is written only after both checks pass, so a bad value leaves it as it was. It must
  // point to an Object*, as the font is stored through its base pointer.
  if (!v.is_string()) throw FieldError("expected a text");
  std::string name = v.get<std::string>();
  Font* font = Font::Named(name);
  if (!font) throw FieldError("no font named '" + name + "' (the built-in font is 'Arial')");
  *static_cast<Object**>(storage) = font;
}

void DescribeTextEnums(ClassTable& table) {
  table.Enum<TextAnchor>("TextAnchor")
      .Value("UpperLeft", TextAnchor::UpperLeft)
      .Value("UpperCenter", TextAnchor::UpperCenter)
      .Value("UpperRight", TextAnchor::UpperRight)
      .Value("MiddleLeft", TextAnchor::MiddleLeft)
      .Value("MiddleCenter", TextAnchor::MiddleCenter)
      .Value("MiddleRight", TextAnchor::MiddleRight)
      .Value("LowerLeft", TextAnchor::LowerLeft)
      .Value("LowerCenter", TextAnchor::LowerCenter)
      .Value("LowerRight", TextAnchor::LowerRight);
  table.Enum<HorizontalWrapMode>("HorizontalWrapMode")
      .Value("Wrap", HorizontalWrapMode::Wrap)
      .Value("Overflow", HorizontalWrapMode::Overflow);
  table.Enum<VerticalWrapMode>("VerticalWrapMode")
      .Value("Truncate", VerticalWrapMode::Truncate)
      .Value("Overflow", VerticalWrapMode::Overflow);
  table.Enum<FontStyle>("FontStyle")
      .Value("Normal", FontStyle::Normal)
      .Value("Bold", FontStyle::Bold)
      .Value("Italic", FontStyle::Italic)
      .Value("BoldAndItalic", FontStyle::BoldAndItalic);
}

// Image and Text name Graphic as their base, so Graphic is described before them. The preferred
// sizes have no setter and can only be read.
void DescribeGraphics(ClassTable& table) {
  using ui::Graphic;
  using ui::Image;
  using ui::Text;
  table.Describe<Font>("Font");
  table.Describe<Graphic, Component>("Graphic")
      .Property<&Graphic::color, &Graphic::set_color>("color", kSaved)
      .Property<&Graphic::raycastTarget, &Graphic::set_raycastTarget>("raycastTarget", kSaved);
  table.Describe<Image, Graphic>("Image")
      .Property<&Image::sprite, &Image::set_sprite>("sprite")
      .Property<&Image::fillAmount, &Image::set_fillAmount>("fillAmount", kSaved)
      .SceneField("spriteFile", [](Image& image, const nlohmann::json& v, SceneContext& context) {
        // The image adopts the loaded picture because set_sprite would keep only a handle, leaving
        // nothing here to own it.
        image.AdoptSprite(ScenePicture(v, context));
      });
  table.Describe<Text, Graphic>("Text")
      .Property<&Text::text, &SetText>("text", kSaved)
      .Property<&Text::font, &Text::set_font>("font", kSaved)
      .SceneReads(&FontByName)
      .Property<&Text::fontSize, &Text::set_fontSize>("fontSize", kSaved)
      .Property<&Text::fontStyle, &Text::set_fontStyle>("fontStyle", kSaved)
      .Property<&Text::alignment, &Text::set_alignment>("alignment", kSaved)
      .Property<&Text::horizontalOverflow, &Text::set_horizontalOverflow>("horizontalOverflow", kSaved)
      .Property<&Text::verticalOverflow, &Text::set_verticalOverflow>("verticalOverflow", kSaved)
      .Property<&Text::lineSpacing, &Text::set_lineSpacing>("lineSpacing", kSaved | kFinite)
      .Property<&Text::supportRichText, &Text::set_supportRichText>("supportRichText", kSaved)
      .Property<&Text::resizeTextForBestFit, &Text::set_resizeTextForBestFit>("resizeTextForBestFit", kSaved)
      .Property<&Text::preferredWidth>("preferredWidth")
      .Property<&Text::preferredHeight>("preferredHeight");
}

}  // namespace

// The enumerations go first because the Text properties described later have those types. Keep a
// new class behind its base and the types it uses.
void DescribeUiClasses(ClassTable& table) {
  DescribeTextEnums(table);
  DescribeRectTransform(table);
  DescribeCanvas(table);
  DescribeGraphics(table);
  DescribeLayoutClasses(table);
  DescribeScrollRect(table);
  DescribeInputField(table);
  DescribeEventBinding(table);
  DescribePointerEventData(table);
}

}  // namespace engine

// Stands outside the namespace because the macro opens engine itself. A refusal by AddGraphic
// stays nullptr through the static_cast and so reaches the caller.
ENGINE_GRAPHIC_ADD_DEFINE(engine::ui::Image)
ENGINE_GRAPHIC_ADD_DEFINE(engine::ui::Text)
