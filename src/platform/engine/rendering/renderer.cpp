/*
 * Turns the active scene into a list of textured, coloured triangles in screen pixels and
 * rasterises that list on the CPU into an RGBA image. CollectScene walks the object tree and
 * appends meshes in painting order, sprites first and UI graphics after; DrawScene clears the
 * target and blends the triangles in that same order. ScreenRenderer keeps the two halves apart:
 * it takes a picture (the list) per frame and turns it into pixels only on demand, and only if the
 * list differs from the one drawn last. ScreenCapture reads through the current ScreenRenderer,
 * found in the shared list of enabled ones, and otherwise renders the scene directly.
 */
#include "platform/engine/rendering/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/engine/base/log.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/ui.h"

namespace engine {
namespace {

uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  // Rounds to nearest, so 0.5 becomes 127.5 and then 128.
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// (a * b) / 255, rounded, for bytes.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  // The shifts replace the division: for 128 * 128, t is 16512, t >> 8 is 64, and (16512 + 64) >>
  // 8 gives 64, the rounded value of 64.25. A factor of 255 returns the other operand unchanged,
  // so a white texel or tint loses nothing.
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// The pixel columns (or rows) whose centres lie in [lo, hi), clamped to [0, size).
bool PixelSpan(double lo, double hi, int size, int* first, int* end) {
  // Pixel i has its centre at i + 0.5, so the first one at or after lo is ceil(lo - 0.5). With lo
  // = 1.5 and hi = 3.5 this gives 1 and 3: pixels 1 and 2 are in, and pixel 3, whose centre is
  // exactly hi, is out.
  double a = std::ceil(lo - 0.5);
  double b = std::ceil(hi - 0.5);
  // Clamped while still double, because converting a value outside the range of int, such as a
  // corner far off screen, would be undefined.
  a = std::clamp(a, 0.0, double(size));
  b = std::clamp(b, 0.0, double(size));
  *first = static_cast<int>(a);
  *end = static_cast<int>(b);
  return *first < *end;
}

// Draws one triangle: screen coordinates from the lower left in pixels, uv across the
// texture with (0, 0) its lower left (nullptr: plain white), a colour per corner; texture
// coordinates and colours are interpolated across the triangle. Nearest sampling, the texel
// times the colour, alpha blended. A pixel is covered when its centre lies inside, or on a
// left or bottom edge, so triangles that share an edge cover each pixel along it once, and a
// rectangle drawn as two triangles covers the pixels whose centres lie in [x0, x1) x [y0, y1).
// Triangles of no area draw nothing.
void DrawTriangle(Image& dst, const DrawVertex* corners, const Image* texture) {
  // A copy, since the winding fix below may reorder the corners.
  DrawVertex v[3] = {corners[0], corners[1], corners[2]};
  for (const DrawVertex& c : v)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.u) || !std::isfinite(c.v)) return;
  // Twice the signed area, positive when the corners run counter-clockwise with y pointing up. The
  // three edge values of a point add up to this same number, so dividing by it later gives weights
  // that sum to 1.
  double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
  if (area == 0) return;
  if (area < 0) {  // counter-clockwise from here on
    // Whole vertices are swapped, so texture coordinates and colours stay with their corners. A
    // sprite flipped by a negative scale arrives here with the opposite winding.
    std::swap(v[1], v[2]);
    area = -area;
  }
  if (v[0].color.a == 0 && v[1].color.a == 0 && v[2].color.a == 0) return;

  int px0, px1, py0, py1;
  const double min_x = std::min({v[0].x, v[1].x, v[2].x}), max_x = std::max({v[0].x, v[1].x, v[2].x});
  const double min_y = std::min({v[0].y, v[1].y, v[2].y}), max_y = std::max({v[0].y, v[1].y, v[2].y});
  // PixelSpan leaves out centres equal to its upper bound. The extra 1 keeps those in the loop,
  // and the edge test makes the final decision on them.
  if (!PixelSpan(min_x, max_x + 1, dst.width, &px0, &px1) || !PixelSpan(min_y, max_y + 1, dst.height, &py0, &py1))
    return;

  // Edge k runs from corner k + 1 to corner k + 2 (opposite corner k); E > 0 inside.
  struct Edge {
    double ax, ay, dx, dy;
    bool inclusive;  // a left edge (going down) or a bottom edge (going right)
    // Cross product of the edge direction and the vector from the edge's start to the point; it is
    // positive to the left of the edge, which is the inner side for counter-clockwise corners.
    double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
  } edges[3];
  for (int k = 0; k < 3; ++k) {
    const DrawVertex& a = v[(k + 1) % 3];
    const DrawVertex& b = v[(k + 2) % 3];
    // Two triangles sharing an edge walk it in opposite directions, so a centre exactly on it is
    // accepted by just one of them. Without this rule translucent rectangles would show a seam
    // along their diagonal, either blended twice or left open.
    edges[k] = {a.x, a.y, b.x - a.x, b.y - a.y, b.y < a.y || (b.y == a.y && b.x > a.x)};
  }

  // The buffer must hold exactly four bytes per texel, as the texel offset computed below relies
  // on it. A texture that does not match is drawn as plain white.
  const bool textured = texture && texture->width > 0 && texture->height > 0 &&
                        texture->rgba.size() == size_t(texture->width) * size_t(texture->height) * 4;
  const int tw = textured ? texture->width : 1;
  const int th = textured ? texture->height : 1;
  static const uint8_t kWhite[4] = {255, 255, 255, 255};
  const bool one_colour = v[0].color == v[1].color && v[1].color == v[2].color;

  for (int py = py0; py < py1; ++py) {
    const double cy = py + 0.5;
    // py counts from the bottom while rows are stored from the top: with a height of 100, py 0 is
    // stored row 99.
    uint8_t* row = dst.rgba.data() + size_t(dst.height - 1 - py) * size_t(dst.width) * 4;
    for (int px = px0; px < px1; ++px) {
      const double cx = px + 0.5;
      double w[3];
      bool inside = true;
      // Stops at the first edge that rejects the pixel, so later entries of w may be unset; they
      // are read only once all three edges have passed.
      for (int k = 0; k < 3 && inside; ++k) {
        w[k] = edges[k].At(cx, cy);
        inside = w[k] > 0 || (w[k] == 0 && edges[k].inclusive);
      }
      if (!inside) continue;
      for (double& weight : w) weight /= area;
      const uint8_t* texel = kWhite;
      if (textured) {
        const double u = w[0] * v[0].u + w[1] * v[1].u + w[2] * v[2].u;
        const double t = w[0] * v[0].v + w[1] * v[1].v + w[2] * v[2].v;
        // At u = 1 the floor gives tw, one past the last column, and the clamp brings it back to
        // tw - 1. Coordinates outside 0 to 1 therefore repeat the border texel instead of
        // wrapping. The same holds for the rows.
        const int tx = static_cast<int>(std::clamp(std::floor(u * tw), 0.0, double(tw - 1)));
        const int ty = static_cast<int>(std::clamp(std::floor(t * th), 0.0, double(th - 1)));
        texel = texture->rgba.data() + (size_t(th - 1 - ty) * size_t(tw) + size_t(tx)) * 4;
      }
      Color32 tint = v[0].color;
      if (!one_colour) {
        auto mix = [&](uint8_t Color32::*channel) {
          const double c = w[0] * (v[0].color.*channel) + w[1] * (v[1].color.*channel) + w[2] * (v[2].color.*channel);
          return static_cast<uint8_t>(std::clamp(std::lround(c), 0L, 255L));
        };
        tint = Color32(mix(&Color32::r), mix(&Color32::g), mix(&Color32::b), mix(&Color32::a));
      }
      const uint32_t s0 = Mul255(texel[0], tint.r), s1 = Mul255(texel[1], tint.g), s2 = Mul255(texel[2], tint.b);
      const uint32_t a = Mul255(texel[3], tint.a);
      uint8_t* out = row + size_t(px) * 4;
      if (a == 255) {
        out[0] = uint8_t(s0), out[1] = uint8_t(s1), out[2] = uint8_t(s2), out[3] = 255;
      } else if (a != 0) {
        const uint32_t keep = 255 - a;
        // The first product is at most a and the second at most 255 - a, so the sum fits a byte.
        // With a = 128 over an opaque pixel, the alpha below becomes 128 + 127 = 255.
        out[0] = uint8_t(Mul255(s0, a) + Mul255(out[0], keep));
        out[1] = uint8_t(Mul255(s1, a) + Mul255(out[1], keep));
        out[2] = uint8_t(Mul255(s2, a) + Mul255(out[2], keep));
        out[3] = uint8_t(a + Mul255(out[3], keep));
      }
    }
  }
}

// Objects active in the hierarchy, parents before children, siblings in order.
void CollectActive(GameObject* object, std::vector<GameObject*>& out) {
  // An inactive object ends the descent, so its whole subtree is left out.
  if (!object->activeInHierarchy()) return;
  out.push_back(object);
  for (Transform* child : object->transform()->children()) CollectActive(child->gameObject(), out);
}

void AddSprite(DrawList& list, const SpriteRenderer& renderer, const RenderSettings& settings) {
  const Sprite* sprite = renderer.sprite();
  const Texture2D* texture = sprite ? sprite->texture() : nullptr;
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return;
  const SpriteRect& rect = sprite->rect();
  float ppu = sprite->pixelsPerUnit();
  // Both values are divisors below. Written as negated comparisons so that NaN is rejected along
  // with zero and negatives.
  if (!(ppu > 0) || !(settings.orthographicSize > 0)) return;
  Vector3 position = renderer.transform()->position();
  Vector3 scale = renderer.transform()->lossyScale();
  Vector2 pivot = sprite->pivot();
  // The pivot is measured in texture pixels from the rectangle's lower left corner. A 100 pixel
  // wide sprite with pivot 50 and 100 pixels per unit reaches from 0.5 left to 0.5 right of its
  // object at scale 1.
  double wx0 = position.x + (-pivot.x) / ppu * scale.x;
  double wx1 = position.x + (rect.width - pivot.x) / ppu * scale.x;
  double wy0 = position.y + (-pivot.y) / ppu * scale.y;
  double wy1 = position.y + (rect.height - pivot.y) / ppu * scale.y;
  // A screen 600 pixels high with orthographicSize 5 shows 10 units, so one unit is 60 pixels. The
  // width uses the same factor, so a wider screen shows more of the scene without stretching it.
  double pixels_per_unit = list.height / (2.0 * settings.orthographicSize);
  auto sx = [&](double wx) { return list.width / 2.0 + (wx - settings.viewCenter.x) * pixels_per_unit; };
  auto sy = [&](double wy) { return list.height / 2.0 + (wy - settings.viewCenter.y) * pixels_per_unit; };
  float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  const float u0 = rect.x / tw, v0 = rect.y / th, u1 = (rect.x + rect.width) / tw, v1 = (rect.y + rect.height) / th;
  const Color c = renderer.color();
  const Color32 tint{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  // A negative scale makes wx1 smaller than wx0 (or wy1 smaller than wy0) while the texture
  // coordinates stay with their corners, which mirrors the picture.
  const DrawVertex lower_left{sx(wx0), sy(wy0), u0, v0, tint}, upper_left{sx(wx0), sy(wy1), u0, v1, tint};
  const DrawVertex upper_right{sx(wx1), sy(wy1), u1, v1, tint}, lower_right{sx(wx1), sy(wy0), u1, v0, tint};
  list.meshes.push_back({texture->shared_image(), {lower_left, upper_left, upper_right, upper_right, lower_right, lower_left}});
}

// Texts have no font rasteriser behind them: each glyph quad (a pair of triangles) is drawn
// as its box a little smaller than its cell, so that neighbouring letters stay apart. The
// pair's corners are mapped into that smaller box, so whatever the triangles hold (a mirrored
// copy, colours) is drawn shrunk the same way.
void ShrinkGlyphs(std::vector<DrawVertex>& vertices) {
  for (size_t first = 0; first < vertices.size(); first += 6) {
    // The last group may hold fewer than six vertices when the triangle count is odd.
    const size_t end = std::min(first + 6, vertices.size());
    double x0 = vertices[first].x, x1 = x0, y0 = vertices[first].y, y1 = y0;
    for (size_t k = first; k < end; ++k) {
      x0 = std::min(x0, vertices[k].x), x1 = std::max(x1, vertices[k].x);
      y0 = std::min(y0, vertices[k].y), y1 = std::max(y1, vertices[k].y);
    }
    const double w = x1 - x0, h = y1 - y0;
    for (size_t k = first; k < end; ++k) {
      // A glyph from x 20 to 30 ends up from 21.2 to 28.8, with 12% free on either side.
      // Vertically 10% stays free below and 20% above.
      vertices[k].x = x0 + w * 0.12 + (vertices[k].x - x0) * 0.76;
      vertices[k].y = y0 + h * 0.1 + (vertices[k].y - y0) * 0.7;
    }
  }
}

void AddGraphic(DrawList& list, ui::Graphic& graphic) {
  RectTransform* rt = graphic.rectTransform();
  if (!rt) return;
  ui::Rect area = ui::ScreenRect(*rt);
  Vector2 built = graphic.meshRectSize();
  // The mesh was built for a certain rectangle size, so a changed layout must mark it dirty before
  // the check below; otherwise the old shape would be placed in the new rectangle. Collecting a
  // scene can therefore rebuild graphics.
  if (built.x != area.width || built.y != area.height) graphic.SetVerticesDirty();
  if (graphic.verticesDirty() || graphic.materialDirty()) graphic.Rebuild(ui::CanvasUpdate::PreRender);
  const ui::Mesh& mesh = graphic.mesh();
  if (mesh.indices.size() < 3) return;
  // Mesh positions are relative to the pivot. A rectangle at x 100, 200 wide, with pivot 0.5 has
  // its origin at x 200.
  double origin_x = area.x + rt->pivot().x * area.width;
  double origin_y = area.y + rt->pivot().y * area.height;
  const Texture2D* main_texture = graphic.mainTexture();
  DrawMesh drawn{main_texture ? main_texture->shared_image() : nullptr, {}};
  // The triangles as the mesh holds them (FillMesh keeps only indices inside the vertices).
  drawn.vertices.reserve(mesh.indices.size() - mesh.indices.size() % 3);
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    for (size_t k = i; k < i + 3; ++k) {
      const ui::UIVertex& v = mesh.vertices[static_cast<size_t>(mesh.indices[k])];
      drawn.vertices.push_back({origin_x + v.position.x, origin_y + v.position.y, v.uv0.x, v.uv0.y, v.color});
    }
  if (dynamic_cast<ui::Text*>(&graphic)) ShrinkGlyphs(drawn.vertices);
  list.meshes.push_back(std::move(drawn));
}

// Renderers registered by OnEnable, most recent last.
std::vector<Handle<ScreenRenderer>>& EnabledRenderers() {
  // One list for all engines, which is why ScreenRenderer::Current also compares the engine.
  // Handles whose component is gone are removed whenever the list is changed or searched.
  static std::vector<Handle<ScreenRenderer>> renderers;
  return renderers;
}

}  // namespace

DrawList CollectScene(const Engine& engine, const RenderSettings& settings) {
  DrawList list;
  list.width = Screen::width();
  list.height = Screen::height();
  list.clear = {ToByte(settings.clearColor.r), ToByte(settings.clearColor.g), ToByte(settings.clearColor.b),
                ToByte(settings.clearColor.a)};
  std::vector<GameObject*> objects;
  for (GameObject* root : engine.RootObjects()) CollectActive(root, objects);
  for (GameObject* object : objects) {
    auto* sprite = object->GetComponent<SpriteRenderer>();
    if (sprite && sprite->enabled()) AddSprite(list, *sprite, settings);
  }
  // A second pass over the same objects, so that every UI graphic lies above every sprite, even if
  // its object comes earlier in the hierarchy.
  for (GameObject* object : objects) {
    auto* graphic = object->GetComponent<ui::Graphic>();
    if (graphic && graphic->enabled()) AddGraphic(list, *graphic);
  }
  return list;
}

void DrawScene(const DrawList& list, Image& target) {
  if (target.width != list.width || target.height != list.height || !target.valid())
    target = Image::Blank(list.width, list.height);
  // Clear: the first pixel, then doubling copies.
  std::memcpy(target.rgba.data(), list.clear.data(), 4);
  // The filled part doubles each round (4, 8, 16 bytes and so on), and the minimum trims the last
  // copy. Since n never exceeds done, source and destination do not overlap.
  for (size_t done = 4; done < target.rgba.size();) {
    size_t n = std::min(done, target.rgba.size() - done);
    std::memcpy(target.rgba.data() + done, target.rgba.data(), n);
    done += n;
  }
  for (const DrawMesh& mesh : list.meshes)
    for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) DrawTriangle(target, &mesh.vertices[i], mesh.texture.get());
}

void RenderScene(const Engine& engine, Image& target, const RenderSettings& settings) {
  DrawScene(CollectScene(engine, settings), target);
}

// ---- SpriteRenderer ----

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : Renderer(other), sprite_(other.sprite_), material_(other.material_), color_(other.color_) {
  // The copied handle still points at the sprite owned by the original. If that is the adopted
  // one, texture and sprite are duplicated, the texture first because the new sprite refers to it.
  // If the original currently shows some other sprite, the copy just refers to that one and owns
  // nothing.
  const Sprite* adopted = other.owned_.sprite.get();
  if (adopted && other.owned_.texture && sprite_.get() == adopted) {
    owned_.texture = std::make_unique<Texture2D>(other.owned_.texture->name(), other.owned_.texture->image());
    owned_.sprite = std::make_unique<Sprite>(adopted->name(), Handle<Texture2D>(owned_.texture.get()), adopted->rect(),
                                             adopted->normalizedPivot(), adopted->pixelsPerUnit());
    sprite_ = Handle<Sprite>(owned_.sprite.get());
  }
}

void SpriteRenderer::set_sprite(Handle<Sprite> sprite) { sprite_ = std::move(sprite); }

void SpriteRenderer::AdoptSprite(OwnedSprite sprite) {
  // The handle is taken before the move hands the sprite over. The assignment then releases the
  // sprite adopted earlier, which by now is no longer shown.
  sprite_ = Handle<Sprite>(sprite.sprite.get());
  owned_ = std::move(sprite);
}

// ---- ScreenRenderer ----

ScreenRenderer::~ScreenRenderer() {
  std::erase_if(EnabledRenderers(), [this](const Handle<ScreenRenderer>& h) { return !h || h.get() == this; });
}

ScreenRenderer* ScreenRenderer::Current() {
  Engine* current = Engine::Current();
  if (!current) return nullptr;
  auto& renderers = EnabledRenderers();
  std::erase_if(renderers, [](const Handle<ScreenRenderer>& h) { return !h; });
  // Walks from the back, as the most recently enabled renderer is last.
  for (auto it = renderers.rbegin(); it != renderers.rend(); ++it) {
    ScreenRenderer* r = it->get();
    if (r->engine() == current && r->isActiveAndEnabled()) return r;
  }
  return nullptr;
}

void ScreenRenderer::OnEnable() {
  auto& renderers = EnabledRenderers();
  // Its own entry is removed before it is appended, so a renderer is listed once and enabling it
  // again moves it to the end.
  std::erase_if(renderers, [this](const Handle<ScreenRenderer>& h) { return !h || h.get() == this; });
  renderers.emplace_back(this);
  // Tasks keep running while the component is disabled, and stop when its object is
  // deactivated: start the drawing task only when none runs.
  if (!task_.running()) task_ = StartCoroutine(DrawEachFrame(this));
}

void ScreenRenderer::OnDisable() {
  std::erase_if(EnabledRenderers(), [this](const Handle<ScreenRenderer>& h) { return !h || h.get() == this; });
}

Task ScreenRenderer::DrawEachFrame(ScreenRenderer* self) {
  while (true) {
    co_await EndOfFrame{};
    // A disabled renderer keeps its task and skips the frame, so enabling it again resumes drawing
    // with the task's place unchanged.
    if (!self->isActiveAndEnabled()) continue;
    // Reuses a picture that a capture already took in this frame, so both show the same state.
    self->EnsurePicture();
    if (Screen::windowShown()) self->Draw();
  }
}

void ScreenRenderer::TakePicture() {
  Engine* e = engine();
  if (!e) return;
  // A new list is allocated each time and never modified afterwards, so drawn_ can hold on to an
  // older one for comparison.
  picture_ = std::make_shared<const DrawList>(CollectScene(*e, settings));
  drawn_frame_ = e->time().frame_count;
}

void ScreenRenderer::EnsurePicture() {
  Engine* e = engine();
  // A change of screen size also invalidates the picture, because its triangles are stored in
  // screen pixels.
  const bool current = e && picture_ && drawn_frame_ == e->time().frame_count && picture_->width == Screen::width() &&
                       picture_->height == Screen::height();
  if (!current) TakePicture();
}

void ScreenRenderer::Draw() const {
  // The pointer test is the cheap way out; the full comparison then catches a newly taken picture
  // with identical content, such as a still scene. In that case neither the pixels nor the draw
  // count change.
  if (!picture_ || picture_ == drawn_ || (drawn_ && *drawn_ == *picture_)) return;
  DrawScene(*picture_, frame_);
  drawn_ = picture_;
  ++draw_count_;
}

void ScreenRenderer::Render() {
  // Takes a new picture even if this frame already has one, so changes made since then are
  // included.
  TakePicture();
  Draw();
}

const Image& ScreenRenderer::EnsureDrawn() {
  EnsurePicture();
  Draw();
  return frame_;
}

const Image& ScreenRenderer::frame() const {
  Draw();
  return frame_;
}

// ---- ScreenCapture ----

Image ScreenCapture::ReadScreenImage() {
  Engine* e = Engine::Current();
  if (!e) throw std::logic_error("ScreenCapture: no engine is running");
  Image image;
  if (ScreenRenderer* renderer = ScreenRenderer::Current())
    image = renderer->EnsureDrawn();
  else
    RenderScene(*e, image);
  // Starts at 3 to touch just the alpha bytes. The image is a copy, so the renderer's own frame
  // keeps its alpha.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

std::unique_ptr<Texture2D> ScreenCapture::ReadPixels(std::string name) {
  return std::make_unique<Texture2D>(std::move(name), ReadScreenImage());
}

std::vector<uint8_t> ScreenCapture::EncodeToPNG(const Texture2D& texture) { return EncodePng(texture.image()); }

std::vector<uint8_t> ScreenCapture::EncodeToJPG(const Texture2D& texture, int quality) {
  return EncodeJpeg(texture.image(), quality);
}

// ---- the class table ----

namespace {
// These accessors give the class table a getter and a setter for values that sit inside the nested
// settings struct.
Color ClearColor(const ScreenRenderer& r) { return r.settings.clearColor; }
void SetClearColor(ScreenRenderer& r, Color c) { r.settings.clearColor = c; }
Vector2 ViewCenter(const ScreenRenderer& r) { return r.settings.viewCenter; }
void SetViewCenter(ScreenRenderer& r, Vector2 v) { r.settings.viewCenter = v; }
float ViewSize(const ScreenRenderer& r) { return r.settings.orthographicSize; }
void SetViewSize(ScreenRenderer& r, float size) { r.settings.orthographicSize = size; }
}  // namespace

void DescribeRenderingClasses(ClassTable& table) {
  table.Describe<Renderer, Component>("Renderer")
      .Property<&Renderer::isVisible>("isVisible")
      .Property<&Renderer::sortingOrder, &Renderer::sortingOrder>("sortingOrder", kSaved)
      .Property<&Renderer::sortingLayerName, &Renderer::sortingLayerName>("sortingLayerName", kSaved);
  table.Describe<MeshRenderer, Renderer>("MeshRenderer").Property<&MeshRenderer::size, &MeshRenderer::size>("size", kSaved);
  // The two ways to give a sprite differ in ownership: the sprite property only refers to one,
  // while spriteFile loads a picture that the renderer adopts and keeps.
  table.Describe<SpriteRenderer, Renderer>("SpriteRenderer")
      .Property<&SpriteRenderer::sprite, &SpriteRenderer::set_sprite>("sprite")
      .Property<&SpriteRenderer::color, &SpriteRenderer::set_color>("color", kSaved)
      .SceneField("spriteFile", [](SpriteRenderer& r, const nlohmann::json& v, SceneContext& context) {
        r.AdoptSprite(ScenePicture(v, context));
      });
  // orthographicSize is marked positive because the view scale divides by it; AddSprite draws
  // nothing for a size that is not above zero.
  table.Describe<ScreenRenderer, Component>("ScreenRenderer")
      .Property<&ClearColor, &SetClearColor>("clearColor", kSaved)
      .Property<&ViewCenter, &SetViewCenter>("viewCenter", kSaved)
      .Property<&ViewSize, &SetViewSize>("orthographicSize", kSaved | kPositive);
}

}  // namespace engine
