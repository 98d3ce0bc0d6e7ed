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
// order), each with its last built mesh. Every graphic on an object active in the hierarchy
// is on screen, laid out against the screen rectangle, whether or not a canvas (canvas.h) is
// above it; the canvas adds the scale factor, pixel snapping and the raycast lists.
//
// Meshes are built on request: a change of colour, sprite, rectangle or text asks for a
// vertex rebuild (SetVerticesDirty), which queues the graphic in the rebuild queue
// (canvas.h); the queue runs once a frame after LateUpdate and calls Rebuild, which runs
// OnPopulateMesh into a MeshBuilder (mesh_builder.h) (or, for a graphic on the old mesh
// generation, takes the quads of OnFillVBO), then the mesh effects (BaseMeshEffect) on the
// same object, and keeps the result. A graphic is asked for all rebuilds when it is
// enabled. The renderer also rebuilds a dirty graphic, or one whose rectangle changed size
// since its last build, before drawing it (so a frame drawn without the queue is current).
// A graphic whose requests do nothing (NoDrawingRayCast of the UI code) never builds a mesh.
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
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/mesh_builder.h"
#include "platform/engine/ui/raycast_filter.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_generator.h"

namespace engine {

class Camera;
class ComponentRegistry;

namespace ui {

// `rect` laid out inside the parent rectangle `parent` (see Layout above).
Rect LayoutIn(const RectTransform& rect, Rect parent);
// The nearest RectTransform on an ancestor object, or nullptr (the screen is the parent).
RectTransform* ParentRect(const RectTransform& rect);
// The rectangle on the screen, laid out through the chain of parent rectangles.
Rect ScreenRect(const RectTransform& rect);
// The rectangle relative to its own pivot, as meshes use it: {-pivot.x * width,
// -pivot.y * height, width, height} with the size of ScreenRect.
Rect LocalRect(const RectTransform& rect);

class Canvas;

// A graphic's tint as its vertices carry it.
inline Color32 VertexColor(Color color) { return Color32::From(color); }

class Graphic : public Component, public ICanvasElement {
 public:
  // Tint of the graphic (multiplies the texture). White by default. A change asks for a
  // vertex rebuild.
  Color color() const { return color_; }
  virtual void set_color(Color color);
  // The material it is drawn with; nullptr (the default) is the engine's default UI
  // material. A change asks for a material rebuild.
  Material* material() const { return material_.get(); }
  virtual void set_material(Handle<Material> material);
  // Whether UI raycasts hit this graphic's rectangle (on by default). While the graphic is
  // enabled on an active object with the flag on, it is listed with its canvas's raycast
  // targets (canvas.h).
  bool raycastTarget() const { return raycast_target_; }
  virtual void set_raycastTarget(bool value);

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  // The nearest enabled canvas on the object or an ancestor; nullptr when there is none.
  Canvas* canvas() const;
  // The texture the mesh's uv0 refers to; nullptr draws plain white (tinted by the vertex
  // colours).
  virtual Texture2D* mainTexture() const { return nullptr; }

  // ---- rebuild requests ----
  // Mark the mesh / the material / the layout as changed and queue the rebuild (canvas.h),
  // when the graphic is enabled on an active object; the vertex request also tells the
  // dirty-vertices listeners, the layout request the object's layout (layout.h). Graphics
  // that never draw override the first two to do nothing.
  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();
  virtual void SetLayoutDirty();
  void SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
  }
  bool verticesDirty() const { return vertices_dirty_; }
  bool materialDirty() const { return material_dirty_; }

  // Listeners told on every vertex rebuild request that is taken; the id unregisters.
  int RegisterDirtyVerticesCallback(std::function<void()> callback);
  void UnregisterDirtyVerticesCallback(int id);

  // ---- mesh ----
  // PreRender: rebuilds the mesh when the vertices are dirty (UpdateGeometry) and the
  // material when it is dirty. Called by the rebuild queue; anyone may call it.
  void Rebuild(CanvasUpdate stage) override;
  Component* elementComponent() override { return this; }
  // The mesh last built (what the screen renderer draws), with the size of the rectangle it
  // was built for.
  const Mesh& mesh() const { return mesh_; }
  Vector2 meshRectSize() const { return mesh_rect_size_; }
  // The old-style vertex fill: a plain list of vertices, four per quad. The base fills it
  // from OnPopulateMesh (the quads of the builder, in order).
  virtual void OnFillVBO(std::vector<UIVertex>& vertices);
  // Which of the two fills builds the mesh (set_useLegacyMeshGeneration below).
  bool useLegacyMeshGeneration() const { return use_legacy_mesh_generation_; }

  // ---- raycast and pixels ----
  // Whether a point in screen pixels hits this graphic: it must be enabled on an active
  // object, with the flag on, the point inside its screen rectangle, and every location
  // filter on its object and its ancestors must accept the point (PassesRaycastFilters).
  virtual bool Raycast(Vector2 screen_point) const;
  // Asks the enabled location filters (raycast_filter.h) of the object and its ancestors,
  // nearest first, with eventCamera(); true when none refuses the point.
  bool PassesRaycastFilters(Vector2 screen_point) const;
  // The camera UI raycasts use for this graphic's canvas (raycast_filter.h), or nullptr.
  const Camera* eventCamera() const;
  // A local point snapped to whole pixels when the canvas is pixel perfect, else unchanged.
  Vector2 PixelAdjustPoint(Vector2 point) const;
  // Tells the graphic that its rectangle changed size or place (RectTransform calls it).
  virtual void OnRectTransformDimensionsChange();

 protected:
  Graphic() = default;
  // Checks the one-graphic rule (see the header comment). Derived graphics that override it
  // call it.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Files the graphic under its new canvas and asks for every rebuild.
  void OnTransformParentChanged() override;

  // Fills the mesh builder, which arrives empty. The default is one quad over the whole
  // rectangle in color().
  virtual void OnPopulateMesh(MeshBuilder& builder);
  // Builds the mesh: OnPopulateMesh, then every enabled mesh effect on the object, in order.
  virtual void UpdateGeometry();
  virtual void UpdateMaterial() { material_dirty_ = false; }

  // Appends one quad from `min` to `max` showing the texture from `uv_min` to `uv_max`, in
  // the order lower left, upper left, upper right, lower right.
  static void AddQuad(MeshBuilder& builder, Vector2 min, Vector2 max, Vector2 uv_min, Vector2 uv_max, Color color);

  // Shared builder for mesh builds (main thread only, one build at a time).
  static MeshBuilder& SharedBuilder();

  // The old way of building the mesh: when on, UpdateGeometry takes the vertices of
  // OnFillVBO (four a quad; a last incomplete quad is dropped) instead of calling
  // OnPopulateMesh itself. On for a plain graphic; Image and Text switch it off.
  void set_useLegacyMeshGeneration(bool value) { use_legacy_mesh_generation_ = value; }

 private:
  void RegisterRaycast();

  Color color_ = Color::White();
  Handle<Material> material_;
  bool raycast_target_ = true;
  bool vertices_dirty_ = false;
  bool material_dirty_ = false;
  bool layout_dirty_ = false;
  bool use_legacy_mesh_generation_ = true;
  Mesh mesh_;
  Vector2 mesh_rect_size_;
  int next_listener_ = 1;
  std::vector<std::pair<int, std::function<void()>>> dirty_vertices_listeners_;
};

// A component that rewrites the mesh of the graphic on its object after the graphic built it.
// Enabling, disabling or destroying it asks the graphic for a vertex rebuild.
class BaseMeshEffect : public Component {
 public:
  virtual void ModifyMesh(MeshBuilder& builder) = 0;
  Graphic* graphic() const { return GetComponent<Graphic>(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A picture in a rectangle: its sprite stretched over the rectangle (white when it has none),
// tinted by color, cut at the right by fillAmount. As a location filter it accepts every
// point (its sprite's transparency is not tested).
class Image : public Graphic, public ICanvasRaycastFilter {
 public:
  Image() { set_useLegacyMeshGeneration(false); }
  std::string TypeName() const override { return "Image"; }

  bool IsRaycastLocationValid(Vector2, const Camera*) override { return true; }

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
  void OnPopulateMesh(MeshBuilder& builder) override;

 private:
  Handle<Sprite> sprite_;
  OwnedSprite owned_;
  float fill_amount_ = 1;
};

// The text settings a Text keeps in one record, shared with code that reads them (a text
// that derives from Text reads its alignment from here at every build).
struct FontData {
  Handle<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool alignByGeometry = false;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1;
};

// A UI text: its string (UTF-16 inside, UTF-8 through text() and set_text(string_view)) laid
// out by a TextGenerator (text_generator.h) with its font's synthetic metrics (font.h). The
// mesh holds the generator's quads, one per unit, without the generator's four trailing
// vertices; the renderer draws them as glyph boxes. Without a font (the default) it builds an
// empty mesh. A change of text or setting asks for a vertex rebuild.
class Text : public Graphic {
 public:
  Text() { set_useLegacyMeshGeneration(false); }
  std::string TypeName() const override { return "Text"; }

  std::string text() const;
  const std::u16string& text16() const { return text_; }
  void set_text(std::string_view utf8);
  void set_text(std::u16string text);

  Font* font() const { return font_data_.font.get(); }
  void set_font(Font* font);
  int fontSize() const { return font_data_.fontSize; }
  void set_fontSize(int size);
  FontStyle fontStyle() const { return font_data_.fontStyle; }
  void set_fontStyle(FontStyle style);
  TextAnchor alignment() const { return font_data_.alignment; }
  void set_alignment(TextAnchor alignment);
  bool supportRichText() const { return font_data_.richText; }
  void set_supportRichText(bool value);
  HorizontalWrapMode horizontalOverflow() const { return font_data_.horizontalOverflow; }
  void set_horizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode verticalOverflow() const { return font_data_.verticalOverflow; }
  void set_verticalOverflow(VerticalWrapMode mode);
  float lineSpacing() const { return font_data_.lineSpacing; }
  void set_lineSpacing(float spacing);
  bool resizeTextForBestFit() const { return font_data_.bestFit; }
  void set_resizeTextForBestFit(bool value);
  // The settings record itself; a change made through it shows at the next build (ask for
  // one with SetVerticesDirty).
  FontData& fontData() { return font_data_; }
  const FontData& fontData() const { return font_data_; }

  // Generator units per local unit: the canvas's scale factor (1 without a canvas).
  float pixelsPerUnit() const;
  // The generation settings for a rectangle of that size.
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  TextGenerator& cachedTextGenerator() const { return generator_; }
  TextGenerator& cachedTextGeneratorForLayout() const { return layout_generator_; }
  static Vector2 GetTextAnchorPivot(TextAnchor anchor) { return TextAnchorPivot(anchor); }
  // The width / height of the text laid out on one line / in the rectangle's width, in local
  // units.
  float preferredWidth() const;
  float preferredHeight() const;

  // Set while the text builds its mesh: a notice that a font's glyph texture was rebuilt is
  // then ignored (the text is being generated anyway).
  bool disableFontTextureRebuiltCallback() const { return disable_font_texture_rebuilt_callback_; }
  // The font's glyph texture was rebuilt: unless the flag above is set or the text is not
  // enabled on an active object, the text regenerates its glyph geometry now. The UI text
  // system's font-update tracker calls it (font_update_tracker.h); enabled texts are filed
  // there.
  void FontTextureChanged();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnPopulateMesh(MeshBuilder& builder) override;
  // Fills `builder` (cleared first) with the quads of `verts` without their last four
  // vertices, each position times 1 / pixelsPerUnit() and moved by the pixel snap of the
  // alignment's reference point of the rectangle; `scratch` holds one quad at a time.
  void AddGlyphQuads(MeshBuilder& builder, const std::vector<UIVertex>& verts, std::array<UIVertex, 4>& scratch) const;
  void set_disableFontTextureRebuiltCallback(bool value) { disable_font_texture_rebuilt_callback_ = value; }
  // Sets the flag above for its lifetime: cleared on every exit of a build, exceptions
  // included.
  class IgnoreFontTextureNotice {
   public:
    explicit IgnoreFontTextureNotice(Text& text) : text_(text) { text_.set_disableFontTextureRebuiltCallback(true); }
    ~IgnoreFontTextureNotice() { text_.set_disableFontTextureRebuiltCallback(false); }
    IgnoreFontTextureNotice(const IgnoreFontTextureNotice&) = delete;
    IgnoreFontTextureNotice& operator=(const IgnoreFontTextureNotice&) = delete;

   private:
    Text& text_;
  };

 private:
  std::u16string text_;
  FontData font_data_;
  mutable TextGenerator generator_;
  mutable TextGenerator layout_generator_;
  std::array<UIVertex, 4> scratch_{};
  bool disable_font_texture_rebuilt_callback_ = false;
};

// The one-graphic rule behind the AddComponent specialisations.
Component* AddGraphic(GameObject& object, std::unique_ptr<Graphic> graphic);

}  // namespace ui

class ClassTable;
// Describes the UI room's classes (class_description.h), bases first: RectTransform, Canvas,
// Font, Graphic (color, raycastTarget), Image (sprite, fillAmount, the scene field spriteFile),
// Text (text, font: by name in scene files, fontSize, fontStyle, alignment,
// horizontalOverflow, verticalOverflow, lineSpacing, supportRichText, resizeTextForBestFit),
// LayoutElement, ContentSizeFitter, ScrollRect, InputField and EventBinding, with the text
// enumerations.
void DescribeUiClasses(ClassTable& table);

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
