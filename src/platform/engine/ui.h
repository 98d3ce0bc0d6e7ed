#pragma once
// UI components: the graphic base class, images and texts, in the namespace engine::ui (the
// name engine::Image is the decoded picture of image_codec.h), and the layout of UI
// rectangles.
//
// Layout: a RectTransform (rect_transform.h) is placed inside its parent rectangle, which is
// the RectTransform of the nearest ancestor object that has one, or the whole screen
// (Screen::width() x Screen::height(), origin at the lower left, y up, in pixels):
//   the anchor area spans anchorMin..anchorMax of the parent rectangle; the rectangle is the
//   anchor area grown by sizeDelta, placed so that its pivot lies anchoredPosition away from
//   the anchor area's point at the same fractions as the pivot.
// So with both anchors at the centre (the default) anchoredPosition is the pivot's offset
// from the parent's centre and sizeDelta is the size. The object's Transform does not move,
// turn or scale UI rectangles.
//
// A UI graphic (Graphic and everything derived from it) draws into the rectangle of its
// object's RectTransform (rect_transform.h). Graphics are drawn by the screen renderer
// (renderer.h) over the 2D scene, in hierarchy order (parents before children, siblings in
// order), each with the mesh its OnPopulateMesh fills. There is no canvas: every graphic on an
// object active in the hierarchy is on screen, laid out against the screen rectangle.
//
// One graphic per object: AddComponent<ui::Image>() / AddComponent<ui::Text>() on an object
// that already carries a graphic is refused with an error line and returns nullptr. A graphic
// gives its object a RectTransform when it has none: at once when the object is active in the
// hierarchy, else when the graphic wakes (so that a scene file may list the object's
// "RectTransform" after its graphic). Graphics defined elsewhere keep the same rule with
// ENGINE_GRAPHIC_ADD_DECLARE(Type) in their header right after the class (so that every use
// of AddComponent<Type>() sees it) and ENGINE_GRAPHIC_ADD_DEFINE(Type) in one source file
// (Type fully qualified and default constructible). A graphic that arrives some other way
// (AddComponent(std::unique_ptr)) next to another one logs an error when it wakes and is
// never drawn: the renderer draws only an object's first graphic.
//
// Main thread only, like every engine object.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/web_texture.h"

namespace engine {

class ComponentRegistry;

namespace ui {

// A rectangle in pixels: its lower left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};
// `rect` laid out inside the parent rectangle `parent` (see Layout above).
Rect LayoutIn(const RectTransform& rect, Rect parent);
// The nearest RectTransform on an ancestor object, or nullptr (the screen is the parent).
RectTransform* ParentRect(const RectTransform& rect);
// The rectangle on the screen, laid out through the chain of parent rectangles.
Rect ScreenRect(const RectTransform& rect);
// The rectangle relative to its own pivot, as meshes use it: {-pivot.x * width,
// -pivot.y * height, width, height} with the size of ScreenRect.
Rect LocalRect(const RectTransform& rect);

// One corner of a UI mesh.
struct UIVertex {
  Vector3 position;  // in pixels, relative to the rectangle's pivot (LocalRect)
  Color color = Color::White();
  Vector2 uv0;       // 0..1 across the graphic's mainTexture(), (0, 0) its lower left
};

class Graphic : public Component {
 public:
  // Tint of the graphic (multiplies the texture). White by default.
  Color color() const { return color_; }
  void set_color(Color color);
  // Whether pointer raycasts of the UI event system hit this graphic's rectangle.
  bool raycastTarget() const { return raycast_target_; }
  void set_raycastTarget(bool value) { raycast_target_ = value; }

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  // The texture the mesh's uv0 refers to; nullptr draws plain white (tinted by the vertex
  // colours).
  virtual Texture2D* mainTexture() const { return nullptr; }

  // Mark the mesh / the material as changed. The renderer rebuilds every graphic every frame,
  // so these only record the change; derived graphics that never draw override them to do
  // nothing.
  virtual void SetVerticesDirty() { vertices_dirty_ = true; }
  virtual void SetMaterialDirty() { material_dirty_ = true; }
  void SetAllDirty() {
    SetVerticesDirty();
    SetMaterialDirty();
  }
  bool verticesDirty() const { return vertices_dirty_; }
  bool materialDirty() const { return material_dirty_; }

  // Fills the mesh: appends quads of four vertices each, in the order lower left, upper left,
  // upper right, lower right, axis-aligned (the renderer takes a quad's extent from its lower
  // left and upper right corners, and its colour from the lower left one). The default is one
  // quad over the whole rectangle in color(). The list arrives empty.
  virtual void OnPopulateMesh(std::vector<UIVertex>& vertices);
  // Clears `vertices`, fills them through OnPopulateMesh and clears the dirty flags.
  void Rebuild(std::vector<UIVertex>& vertices);

 protected:
  Graphic() = default;
  // Checks the one-graphic rule (see the header comment). Derived graphics that override it
  // call it.
  void Awake() override;

  // Appends one quad from `min` to `max` showing the texture from `uv_min` to `uv_max`.
  static void AddQuad(std::vector<UIVertex>& vertices, Vector2 min, Vector2 max, Vector2 uv_min, Vector2 uv_max,
                      Color color);

 private:
  Color color_ = Color::White();
  bool raycast_target_ = true;
  bool vertices_dirty_ = true;
  bool material_dirty_ = true;
};

// A picture in a rectangle: its sprite stretched over the rectangle (white when it has none),
// tinted by color, cut at the right by fillAmount.
class Image : public Graphic {
 public:
  Image() = default;
  std::string TypeName() const override { return "Image"; }

  // nullptr when unset or when the sprite has been destroyed.
  Sprite* sprite() const { return sprite_.get(); }
  // Shows a sprite someone else owns (a bundle, the caller). Releases an adopted sprite.
  void set_sprite(Handle<Sprite> sprite);
  // Shows a sprite and keeps it (with its texture) as long as this image keeps showing it.
  void AdoptSprite(OwnedSprite sprite);

  // Share of the width shown, from the left: 0 shows nothing, 1 (the default) everything.
  // Clamped to 0..1 (not a number counts as 0).
  float fillAmount() const { return fill_amount_; }
  void set_fillAmount(float amount);

  Texture2D* mainTexture() const override;
  void OnPopulateMesh(std::vector<UIVertex>& vertices) override;

 private:
  Handle<Sprite> sprite_;
  OwnedSprite owned_;
  float fill_amount_ = 1;
};

// A UI text. The renderer has no font rasteriser: texts keep their content, colour and size
// for the game and its tests, and produce no mesh (they are not drawn into the frame).
class Text : public Graphic {
 public:
  Text() = default;
  std::string TypeName() const override { return "Text"; }

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  int fontSize() const { return font_size_; }
  void set_fontSize(int size);

  void OnPopulateMesh(std::vector<UIVertex>& vertices) override { vertices.clear(); }

 private:
  std::string text_;
  int font_size_ = 14;
};

// The one-graphic rule behind the AddComponent specialisations.
Component* AddGraphic(GameObject& object, std::unique_ptr<Graphic> graphic);

}  // namespace ui

// Registers, for scene files:
//   "RectTransform"  anchoredPosition, sizeDelta, pivot, anchorMin, anchorMax ([x, y])
//   "Image"          color ([r, g, b, a]), fillAmount, raycastTarget, spriteFile
//   "Text"           text, color, fontSize, raycastTarget
//   "SpriteRenderer" color, spriteFile
//   "ScreenRenderer" clearColor, viewCenter ([x, y]), orthographicSize
// "spriteFile" names a PNG or JPEG file relative to `picture_folder` (no absolute path, no
// ".."); the component shows the whole picture as its sprite (pivot at the centre, 100
// pixels per unit) and keeps it. A file that is missing or does not decode is an error of the
// scene naming the field.
void RegisterUiComponents(ComponentRegistry& registry, std::filesystem::path picture_folder = {});

}  // namespace engine

// See the header comment: AddComponent<Type>() under the one-graphic rule.
#define ENGINE_GRAPHIC_ADD_DECLARE(Type) \
  namespace engine {                     \
  template <>                            \
  Type* GameObject::AddComponent<Type>(); \
  }
#define ENGINE_GRAPHIC_ADD_DEFINE(Type)                                                          \
  namespace engine {                                                                             \
  template <>                                                                                    \
  Type* GameObject::AddComponent<Type>() {                                                       \
    return static_cast<Type*>(::engine::ui::AddGraphic(*this, std::unique_ptr<Type>(new Type()))); \
  }                                                                                              \
  }

ENGINE_GRAPHIC_ADD_DECLARE(engine::ui::Image)
ENGINE_GRAPHIC_ADD_DECLARE(engine::ui::Text)
