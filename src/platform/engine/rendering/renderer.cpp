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
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// (a * b) / 255, rounded, for bytes.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// The pixel columns (or rows) whose centres lie in [lo, hi), clamped to [0, size).
bool PixelSpan(double lo, double hi, int size, int* first, int* end) {
  double a = std::ceil(lo - 0.5);
  double b = std::ceil(hi - 0.5);
  a = std::clamp(a, 0.0, double(size));
  b = std::clamp(b, 0.0, double(size));
  *first = static_cast<int>(a);
  *end = static_cast<int>(b);
  return *first < *end;
}

// Draws an axis-aligned textured rectangle. Screen coordinates from the lower left in pixels;
// uv across the texture's pixels with (0, 0) its lower left; nullptr is plain white. Nearest
// sampling, tinted, alpha blended. A rectangle given right to left (or top to bottom) shows the
// texture mirrored.
void DrawRect(Image& dst, double x0, double y0, double x1, double y1, float u0, float v0, float u1, float v1,
              const Image* texture, Color tint) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(u0) ||
      !std::isfinite(v0) || !std::isfinite(u1) || !std::isfinite(v1))
    return;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(u0, u1);
  }
  if (y0 > y1) {
    std::swap(y0, y1);
    std::swap(v0, v1);
  }
  const uint32_t tr = ToByte(tint.r), tg = ToByte(tint.g), tb = ToByte(tint.b), ta = ToByte(tint.a);
  if (ta == 0) return;
  int px0, px1, py0, py1;
  if (!PixelSpan(x0, x1, dst.width, &px0, &px1) || !PixelSpan(y0, y1, dst.height, &py0, &py1)) return;

  const bool textured = texture && texture->width > 0 && texture->height > 0 &&
                        texture->rgba.size() == size_t(texture->width) * size_t(texture->height) * 4;
  const int tw = textured ? texture->width : 1;
  const int th = textured ? texture->height : 1;
  // Texel column of each pixel column and texel row (counted from the top) of each pixel row.
  std::vector<int> texel_x(size_t(px1 - px0));
  for (int px = px0; px < px1; ++px) {
    double u = u0 + (px + 0.5 - x0) / (x1 - x0) * (u1 - u0);
    texel_x[size_t(px - px0)] = static_cast<int>(std::clamp(std::floor(u * tw), 0.0, double(tw - 1)));
  }
  static const uint8_t kWhite[4] = {255, 255, 255, 255};
  const uint8_t* texels = textured ? texture->rgba.data() : kWhite;
  const bool plain = tr == 255 && tg == 255 && tb == 255 && ta == 255;

  // The tinted texels of the texture row in use; rows of the screen that sample the same
  // texture row share it.
  std::vector<uint8_t> tinted(size_t(tw) * 4);
  int tinted_row = -1;
  for (int py = py0; py < py1; ++py) {
    double v = v0 + (py + 0.5 - y0) / (y1 - y0) * (v1 - v0);
    int ty = static_cast<int>(std::clamp(std::floor(v * th), 0.0, double(th - 1)));
    if (ty != tinted_row) {
      const uint8_t* src = texels + size_t(th - 1 - ty) * size_t(tw) * 4;
      if (plain) {
        std::copy(src, src + size_t(tw) * 4, tinted.begin());
      } else {
        for (size_t i = 0; i < size_t(tw) * 4; i += 4) {
          tinted[i] = uint8_t(Mul255(src[i], tr));
          tinted[i + 1] = uint8_t(Mul255(src[i + 1], tg));
          tinted[i + 2] = uint8_t(Mul255(src[i + 2], tb));
          tinted[i + 3] = uint8_t(Mul255(src[i + 3], ta));
        }
      }
      tinted_row = ty;
    }
    uint8_t* out = dst.rgba.data() + (size_t(dst.height - 1 - py) * size_t(dst.width) + size_t(px0)) * 4;
    const int count = px1 - px0;
    for (int i = 0; i < count; ++i, out += 4) {
      const uint8_t* s = tinted.data() + size_t(texel_x[size_t(i)]) * 4;
      const uint32_t a = s[3];
      if (a == 255) {
        std::memcpy(out, s, 4);
      } else if (a != 0) {
        const uint32_t keep = 255 - a;
        out[0] = uint8_t(Mul255(s[0], a) + Mul255(out[0], keep));
        out[1] = uint8_t(Mul255(s[1], a) + Mul255(out[1], keep));
        out[2] = uint8_t(Mul255(s[2], a) + Mul255(out[2], keep));
        out[3] = uint8_t(a + Mul255(out[3], keep));
      }
    }
  }
}

// Objects active in the hierarchy, parents before children, siblings in order.
void CollectActive(GameObject* object, std::vector<GameObject*>& out) {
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
  if (!(ppu > 0) || !(settings.orthographicSize > 0)) return;
  Vector3 position = renderer.transform()->position();
  Vector3 scale = renderer.transform()->lossyScale();
  Vector2 pivot = sprite->pivot();
  double wx0 = position.x + (-pivot.x) / ppu * scale.x;
  double wx1 = position.x + (rect.width - pivot.x) / ppu * scale.x;
  double wy0 = position.y + (-pivot.y) / ppu * scale.y;
  double wy1 = position.y + (rect.height - pivot.y) / ppu * scale.y;
  double pixels_per_unit = list.height / (2.0 * settings.orthographicSize);
  auto sx = [&](double wx) { return list.width / 2.0 + (wx - settings.viewCenter.x) * pixels_per_unit; };
  auto sy = [&](double wy) { return list.height / 2.0 + (wy - settings.viewCenter.y) * pixels_per_unit; };
  float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  list.quads.push_back({sx(wx0), sy(wy0), sx(wx1), sy(wy1), rect.x / tw, rect.y / th, (rect.x + rect.width) / tw,
                        (rect.y + rect.height) / th, texture->shared_image(), renderer.color()});
}

void AddGraphic(DrawList& list, ui::Graphic& graphic) {
  RectTransform* rt = graphic.rectTransform();
  if (!rt) return;
  ui::Rect area = ui::ScreenRect(*rt);
  Vector2 built = graphic.meshRectSize();
  if (built.x != area.width || built.y != area.height) graphic.SetVerticesDirty();
  if (graphic.verticesDirty() || graphic.materialDirty()) graphic.Rebuild(ui::CanvasUpdate::PreRender);
  const std::vector<ui::UIVertex>& mesh = graphic.mesh().vertices;
  if (mesh.size() < 4) return;
  double origin_x = area.x + rt->pivot().x * area.width;
  double origin_y = area.y + rt->pivot().y * area.height;
  const Texture2D* main_texture = graphic.mainTexture();
  std::shared_ptr<const Image> texture = main_texture ? main_texture->shared_image() : nullptr;
  // Texts have no font rasteriser behind them: each glyph quad is drawn as a box a little
  // smaller than its cell, so that neighbouring letters stay apart.
  const bool glyph_boxes = dynamic_cast<ui::Text*>(&graphic) != nullptr;
  for (size_t q = 0; q + 3 < mesh.size(); q += 4) {
    // Every four vertices are drawn as the axis-aligned box over them, textured from the
    // corner nearest the lower left to the one nearest the upper right, in the colour of the
    // lower-left one.
    const ui::UIVertex* lower_left = &mesh[q];
    const ui::UIVertex* upper_right = &mesh[q];
    float x0 = mesh[q].position.x, x1 = x0, y0 = mesh[q].position.y, y1 = y0;
    for (size_t k = q; k < q + 4; ++k) {
      const Vector3& p = mesh[k].position;
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      if (p.x + p.y < lower_left->position.x + lower_left->position.y) lower_left = &mesh[k];
      if (p.x + p.y > upper_right->position.x + upper_right->position.y) upper_right = &mesh[k];
    }
    if (glyph_boxes) {
      float w = x1 - x0, h = y1 - y0;
      x0 += w * 0.12f, x1 -= w * 0.12f, y0 += h * 0.1f, y1 -= h * 0.2f;
    }
    list.quads.push_back({origin_x + x0, origin_y + y0, origin_x + x1, origin_y + y1, lower_left->uv0.x,
                          lower_left->uv0.y, upper_right->uv0.x, upper_right->uv0.y, texture,
                          lower_left->color.ToColor()});
  }
}

// Renderers registered by OnEnable, most recent last.
std::vector<Handle<ScreenRenderer>>& EnabledRenderers() {
  static std::vector<Handle<ScreenRenderer>> renderers;
  return renderers;
}

}  // namespace

bool DrawQuad::operator==(const DrawQuad& o) const {
  return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && u0 == o.u0 && v0 == o.v0 && u1 == o.u1 &&
         v1 == o.v1 && texture == o.texture && tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b &&
         tint.a == o.tint.a;
}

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
  for (size_t done = 4; done < target.rgba.size();) {
    size_t n = std::min(done, target.rgba.size() - done);
    std::memcpy(target.rgba.data() + done, target.rgba.data(), n);
    done += n;
  }
  for (const DrawQuad& q : list.quads)
    DrawRect(target, q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, q.texture.get(), q.tint);
}

void RenderScene(const Engine& engine, Image& target, const RenderSettings& settings) {
  DrawScene(CollectScene(engine, settings), target);
}

// ---- SpriteRenderer ----

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : Renderer(other), sprite_(other.sprite_), material_(other.material_), color_(other.color_) {
  const Sprite* adopted = other.owned_.sprite.get();
  if (adopted && other.owned_.texture && sprite_.get() == adopted) {
    owned_.texture = std::make_unique<Texture2D>(other.owned_.texture->name(), other.owned_.texture->image());
    owned_.sprite = std::make_unique<Sprite>(adopted->name(), Handle<Texture2D>(owned_.texture.get()), adopted->rect(),
                                             adopted->normalizedPivot(), adopted->pixelsPerUnit());
    sprite_ = Handle<Sprite>(owned_.sprite.get());
  }
}

void SpriteRenderer::set_sprite(Handle<Sprite> sprite) {
  owned_ = {};
  sprite_ = std::move(sprite);
}

void SpriteRenderer::AdoptSprite(OwnedSprite sprite) {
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
  for (auto it = renderers.rbegin(); it != renderers.rend(); ++it) {
    ScreenRenderer* r = it->get();
    if (r->engine() == current && r->isActiveAndEnabled()) return r;
  }
  return nullptr;
}

void ScreenRenderer::OnEnable() {
  auto& renderers = EnabledRenderers();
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
    if (!self->isActiveAndEnabled()) continue;
    self->EnsurePicture();
    if (Screen::windowShown()) self->Draw();
  }
}

void ScreenRenderer::TakePicture() {
  Engine* e = engine();
  if (!e) return;
  picture_ = std::make_shared<const DrawList>(CollectScene(*e, settings));
  drawn_frame_ = e->time().frame_count;
}

void ScreenRenderer::EnsurePicture() {
  Engine* e = engine();
  const bool current = e && picture_ && drawn_frame_ == e->time().frame_count && picture_->width == Screen::width() &&
                       picture_->height == Screen::height();
  if (!current) TakePicture();
}

void ScreenRenderer::Draw() const {
  if (!picture_ || picture_ == drawn_ || (drawn_ && *drawn_ == *picture_)) return;
  DrawScene(*picture_, frame_);
  drawn_ = picture_;
  ++draw_count_;
}

void ScreenRenderer::Render() {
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
  table.Describe<SpriteRenderer, Renderer>("SpriteRenderer")
      .Property<&SpriteRenderer::sprite, &SpriteRenderer::set_sprite>("sprite")
      .Property<&SpriteRenderer::color, &SpriteRenderer::set_color>("color", kSaved)
      .SceneField("spriteFile", [](SpriteRenderer& r, const nlohmann::json& v, SceneContext& context) {
        r.AdoptSprite(ScenePicture(v, context));
      });
  table.Describe<ScreenRenderer, Component>("ScreenRenderer")
      .Property<&ClearColor, &SetClearColor>("clearColor", kSaved)
      .Property<&ViewCenter, &SetViewCenter>("viewCenter", kSaved)
      .Property<&ViewSize, &SetViewSize>("orthographicSize", kSaved | kPositive);
}

}  // namespace engine
