#pragma once
// The software renderer: draws the scene into an RGBA frame buffer of the screen's size, and
// the capture of that frame.
//
// What a frame shows, drawn in this order over the clear colour:
//   1. the 2D scene: every SpriteRenderer that is enabled on an object active in the
//      hierarchy (one per object, the first), in hierarchy order (root objects in order, each
//      object before its children, siblings in order), seen through a simple orthographic
//      view: `orthographicSize` world units from the centre to the top edge, centred on
//      `viewCenter`, so a sprite of pixelsPerUnit texture pixels per unit covers
//      Screen::height() / (2 * orthographicSize) screen pixels per unit. A sprite sits with its
//      pivot at its object's world position, scaled by the object's lossyScale (x, y;
//      negative flips); rotation and depth are ignored.
//   2. the UI over it: every enabled UI graphic (ui.h) on an object active in the hierarchy
//      (only an object's first graphic), in hierarchy order, with the mesh it last built (its
//      OnPopulateMesh and mesh effects), placed at its RectTransform's screen rectangle
//      (layout: ui.h): each triangle of the mesh's triangle list, in order, with its
//      vertices' texture coordinates (uv0) and colours interpolated across it. A text's glyph
//      quads (each pair of triangles) are drawn shrunk inside their cells (there is no font
//      rasteriser), so letters show as separate boxes.
// Textures are sampled nearest, multiplied by the colour, and blended over what is below by
// their alpha. A pixel is drawn when its centre lies inside a triangle (on a left or bottom
// edge included), so a rectangle covers exactly the pixels whose centres it holds. Screen
// pixels count from the lower left; the frame buffer's rows are stored top to bottom as every
// Image (image_codec.h).
//
// When a frame is drawn: a ScreenRenderer component (put one on any object of the first
// scene, or add it in the runner) runs a task that waits for the end of each frame and takes
// the frame's picture then: what the frame shows (the triangles to draw, each mesh holding
// its texture's pixels), not its pixels. The engine calls LateUpdate before the end-of-frame
// waits, so the frame shows the state after LateUpdate. The task keeps its place among the
// engine's tasks, so tasks that wait for the end of the frame and were started after it see
// this frame's picture; for those started before it, ScreenCapture takes the picture itself
// when the renderer has not taken it yet in the current frame, so a capture taken after
// `co_await EndOfFrame{}` always sees the finished frame, and two captures of the same frame
// see the same picture.
// The pixels are drawn from the picture only when something asks for them (a capture,
// EnsureDrawn, frame()), or at the end of the frame when a window shows the screen
// (Screen::windowShown), and then only when the picture differs from the one drawn last: a
// headless frame draws nothing.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"

namespace engine {

class Engine;

// Base of the components that show something in the scene, and their visibility to cameras.
// Once a frame, after LateUpdate (an engine service), every renderer that is enabled on an
// active object is tested against every enabled camera (Camera::SeesBox with its bounds);
// when the answer changes the components of its object that implement VisibilityHandler
// receive OnBecameVisible or OnBecameInvisible. A renderer starts invisible, so the first test
// that sees it sends OnBecameVisible; a visible renderer that is disabled (or whose object is
// deactivated or destroyed) becomes invisible at once and sends OnBecameInvisible to an
// object that is still active.
class Renderer : public Component {
 public:
  ~Renderer() override;
  bool isVisible() const { return visible_; }
  // Draw order among renderers (higher draws later, over lower orders).
  int sortingOrder = 0;
  std::string sortingLayerName = "Default";
  // World bounds as centre and half extents; the base class has a point at the object.
  virtual void GetBounds(Vector3& center, Vector3& half_extents) const;

 protected:
  Renderer() = default;
  // For Clone overrides of derived renderers: copies the sorting values; visibility starts afresh.
  Renderer(const Renderer& other)
      : Component(other), sortingOrder(other.sortingOrder), sortingLayerName(other.sortingLayerName) {}
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class VisibilityTracker;
  bool visible_ = false;
  bool tracked_ = false;
};

class VisibilityHandler {
 public:
  virtual void OnBecameVisible() {}
  virtual void OnBecameInvisible() {}

 protected:
  ~VisibilityHandler() = default;
};

// A box of `size` (times the object's lossyScale) around the object, drawn as nothing: the
// stand-in of a 3D mesh for visibility.
class MeshRenderer final : public Renderer {
 public:
  std::string TypeName() const override { return "MeshRenderer"; }
  Vector3 size{1, 1, 1};
  void GetBounds(Vector3& center, Vector3& half_extents) const override;
};

// A sprite placed in the 2D scene at its object's position. Its bounds are the sprite's
// rectangle in world units (scaled by lossyScale), a point without a sprite.
class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer() = default;
  // Copies the colour and the sprite; an adopted sprite is copied with its texture, so the
  // copy keeps showing it after the original is gone.
  SpriteRenderer(const SpriteRenderer& other);
  void GetBounds(Vector3& center, Vector3& half_extents) const override;
  std::string TypeName() const override { return "SpriteRenderer"; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SpriteRenderer>(*this); }

  // nullptr when unset or destroyed.
  Sprite* sprite() const { return sprite_.get(); }
  // Shows a sprite someone else owns. An adopted sprite stays kept, so that it can be shown
  // again (a sprite clip puts the renderer's own picture back when it stops).
  void set_sprite(Handle<Sprite> sprite);
  // Shows a sprite and keeps it (with its texture) until another is adopted or the renderer
  // goes.
  void AdoptSprite(OwnedSprite sprite);
  Color color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  // The material it draws with, by identity (shared, never copied); nullptr when unset or
  // destroyed. The software renderer draws every sprite the same way whatever it is.
  Material* material() const { return material_.get(); }
  void set_material(Handle<Material> material) { material_ = std::move(material); }

 private:
  Handle<Sprite> sprite_;
  Handle<Material> material_;
  OwnedSprite owned_;
  Color color_ = Color::White();
};

struct RenderSettings {
  Color clearColor = Color::Black();
  Vector2 viewCenter{0, 0};
  float orthographicSize = 5;  // world units from the centre to the top edge
};

// Draws the scene of `engine` as described above into `target`, which is first resized to
// Screen::width() x Screen::height().
void RenderScene(const Engine& engine, Image& target, const RenderSettings& settings = {});

// What a frame shows: the clear colour and the textured triangles in drawing order, in screen
// pixels from the lower left; a sprite is two triangles, a UI graphic the triangles of its mesh.
struct DrawVertex {
  double x, y;
  float u, v;    // texture coordinates, (0, 0) the texture's lower left
  Color32 color;  // multiplies the texel
  bool operator==(const DrawVertex& other) const = default;
};
struct DrawMesh {
  std::shared_ptr<const Image> texture;  // null: plain white
  std::vector<DrawVertex> vertices;      // three per triangle
  bool operator==(const DrawMesh& other) const = default;  // exact, texture by identity
};
struct DrawList {
  int width = 0, height = 0;
  std::array<uint8_t, 4> clear{};
  std::vector<DrawMesh> meshes;
  bool operator==(const DrawList& other) const = default;
};
// The scene of `engine` as RenderScene draws it, at the current screen size; and the drawing.
DrawList CollectScene(const Engine& engine, const RenderSettings& settings = {});
void DrawScene(const DrawList& list, Image& target);

// Draws the scene at the end of every frame into its frame buffer (see the header comment).
// Disabled, it keeps its last frame and draws no more until enabled again.
class ScreenRenderer : public Component {
 public:
  ScreenRenderer() = default;
  ~ScreenRenderer() override;
  std::string TypeName() const override { return "ScreenRenderer"; }

  RenderSettings settings;

  // The current engine's renderer: the most recently enabled one of that engine that is
  // enabled on an active object; nullptr when there is none.
  static ScreenRenderer* Current();

  // Takes the frame's picture now and draws it.
  void Render();
  // Takes the picture unless it was already taken in the current frame (or, between frames,
  // in the last one) at the current screen size; returns it drawn.
  const Image& EnsureDrawn();
  // The last picture taken, drawn (empty before the first).
  const Image& frame() const;
  // The engine frame (frameCount) whose picture the frame buffer shows; -1 before the first.
  int64_t drawnFrame() const { return drawn_frame_; }
  // How many times the frame buffer was drawn.
  int64_t drawCount() const { return draw_count_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static Task DrawEachFrame(ScreenRenderer* self);
  void TakePicture();
  void EnsurePicture();
  // Draws the picture into the frame buffer unless it shows that picture already.
  void Draw() const;

  std::shared_ptr<const DrawList> picture_;        // the last picture taken
  mutable std::shared_ptr<const DrawList> drawn_;  // the picture frame_ shows
  mutable Image frame_;
  mutable int64_t draw_count_ = 0;
  int64_t drawn_frame_ = -1;
  TaskHandle task_;
};

// Reading the screen back.
class ScreenCapture {
 public:
  // The engine's default JPEG quality.
  static constexpr int kDefaultJpegQuality = 75;

  // The screen as it is drawn in the current frame: the current engine's ScreenRenderer's
  // frame (drawn first when it has not been drawn this frame), or, with no renderer, the scene
  // drawn now with the default settings. A 24-bit RGB picture: alpha is 255 everywhere.
  // Throws std::logic_error when no engine is running.
  static Image ReadScreenImage();
  // The same as a texture of the screen's width and height.
  static std::unique_ptr<Texture2D> ReadPixels(std::string name = "ScreenCapture");

  // Encoders for captures (and any texture). Throw as EncodePng / EncodeJpeg do.
  static std::vector<uint8_t> EncodeToPNG(const Texture2D& texture);
  static std::vector<uint8_t> EncodeToJPG(const Texture2D& texture, int quality = kDefaultJpegQuality);
};

class ClassTable;
// Describes Renderer (isVisible, sortingOrder, sortingLayerName), MeshRenderer (size),
// SpriteRenderer (sprite, color, the scene field spriteFile) and ScreenRenderer (clearColor,
// viewCenter, orthographicSize above 0) (class_description.h).
void DescribeRenderingClasses(ClassTable& table);

}  // namespace engine
