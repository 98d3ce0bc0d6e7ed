#include "ui/under_line_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "ui/markup_scan.h"

namespace AppFramework {
namespace {

using engine::Vector2;
using engine::ui::UIVertex;

// Indices are 32-bit and vertex indices four times unit indices.
constexpr size_t kMaxIndexedUnits = static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4) - 8;

// The objects of the image widgets below `parent`, parents before children, without going
// into a descendant that carries an UnderLineText.
void CollectImages(const engine::Transform& parent, std::vector<engine::Handle<engine::GameObject>>& out) {
  for (engine::Transform* child : parent.children()) {
    engine::GameObject* object = child->gameObject();
    if (object->GetComponent<UnderLineText>()) continue;
    if (object->GetComponent<engine::ui::Image>()) out.emplace_back(object);
    CollectImages(*child, out);
  }
}

}  // namespace

UnderLineText::UnderLineText() : fontData(&Text::fontData()) {}

int32_t UnderLineText::SpacesFor(float width, float space_width) {
  if (space_width == 0 && width > 0) return 1;
  // In 32-bit floats, as the layout's own arithmetic: a quotient a hair above a whole number
  // in double precision may round to it in float, and then takes no extra space.
  const float quotient = width / space_width;
  if (!std::isfinite(quotient) || !(quotient > 0)) return 0;
  const float spaces = std::min(std::ceil(quotient), static_cast<float>(kMaxSpacesPerIcon));
  return static_cast<int32_t>(spaces);
}

Vector2 UnderLineText::PivotToCentre() const {
  engine::RectTransform* rt = rectTransform();
  if (!rt) return {0, 0};
  Vector2 size = rt->sizeDelta(), pivot = rt->pivot();
  return {size.x * (pivot.x - 0.5f), size.y * (pivot.y - 0.5f)};
}

void UnderLineText::OnPopulateMesh(engine::ui::MeshBuilder& builder) {
  if (!font()) return;
  IgnoreFontTextureNotice ignore(*this);
  const std::vector<UIVertex>* verts = nullptr;
  std::u16string text = ReplaceIconTags(text16(), verts);
  const MaterialTagParser::MaterialList* materials = nullptr;
  tagParser.Parse(text, materials);
  for (const auto& material : *materials)
    if (material->Kind() == TextMaterialKind::Underline)
      AddUnderline(static_cast<const UnderlineMaterial&>(*material), *verts);
  AddGlyphQuads(builder, *verts, quadVerts);
}

std::u16string UnderLineText::ReplaceIconTags(std::u16string_view source, const std::vector<UIVertex>*& verts) {
  engine::RectTransform* rt = rectTransform();
  engine::ui::Rect rect = rt ? rt->rect() : engine::ui::Rect{};
  const engine::TextGenerationSettings settings = GetGenerationSettings({rect.width, rect.height});
  engine::TextGenerator& generator = cachedTextGenerator();
  const float unit = 1.0f / pixelsPerUnit();
  const float space_width = unit * generator.GetPreferredWidth(nonBreakingSpace, settings);
  const float icon_unit = static_cast<float>(fontSize()) * 0.5f;
  icons.clear();

  // Tag replacement in one pass. Replacing a tag by spaces can neither make nor break a match
  // before it or after it (a tag needs its own "<" and ">"), so searching on after each
  // replacement finds what searching again from the start would.
  // Tags past the icon cap (or past the indexable units) are taken out and leave nothing.
  std::u16string text;
  text.reserve(source.size());
  size_t from = 0;
  markup::Match tag;
  while (markup::FindIconTag(source, from, tag)) {
    text.append(source.substr(from, tag.index - from));
    from = tag.index + tag.length;
    if (icons.size() >= kMaxIcons || text.size() > kMaxIndexedUnits) continue;
    InlineIconSpan& icon = icons.emplace_back();
    icon.name = std::u16string(tag.group1);
    markup::Match pair;
    for (size_t at = 0; markup::FindAttribute(tag.group2, at, pair); at = pair.index + pair.length)
      icon.SetParam(pair.group1, pair.group2);
    icon.size = {icon_unit * icon.widthScale, icon_unit * icon.heightScale};
    icon.vertexIndex = static_cast<int32_t>(4 * text.size());
    int32_t spaces = SpacesFor(icon.size.x, space_width);
    icon.vertexCount = 4 * spaces;
    text.append(static_cast<size_t>(spaces), nonBreakingSpace[0]);
  }
  text.append(source.substr(from));

  generator.Populate(text, settings);
  const std::vector<UIVertex>* v = &generator.verts();
  int64_t count = static_cast<int64_t>(v->size()) - 4;
  for (size_t i = 0; i < icons.size(); ++i) {
    InlineIconSpan& icon = icons[i];
    int64_t end = std::min<int64_t>(int64_t{icon.vertexIndex} + icon.vertexCount, count);
    if (end - 2 < 0) continue;
    float x = (*v)[static_cast<size_t>(end - 2)].position.x;
    if (unit * x > rect.xMax()) {
      text.insert(static_cast<size_t>(icon.vertexIndex / 4), u"\r\n");
      for (size_t k = i; k < icons.size(); ++k) icons[k].vertexIndex += 8;
      generator.Populate(text, settings);
      v = &generator.verts();
      count = static_cast<int64_t>(v->size()) - 4;
    }
  }

  const Vector2 to_centre = PivotToCentre();
  for (size_t i = icons.size(); i-- > 0;) {
    InlineIconSpan& icon = icons[i];
    if (icon.vertexIndex >= count) {
      icons.erase(icons.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const engine::Vector3& corner = (*v)[static_cast<size_t>(icon.vertexIndex)].position;
    Vector2 p{corner.x * unit, corner.y * unit};
    p.x += icon.size.x * 0.5f;
    p.y += static_cast<float>(fontSize()) * 0.25f;
    p.x += to_centre.x;
    p.y += to_centre.y;
    icon.position = p;
    icon.color = engine::Color(1, 1, 1, 1);
  }
  iconsDirty = true;
  verts = v;
  return text;
}

void UnderLineText::AddUnderline(const UnderlineMaterial& material, const std::vector<UIVertex>& verts) {
  const float unit = 1.0f / pixelsPerUnit();
  const float half = static_cast<float>(fontSize()) * 0.5f;
  const int64_t count = static_cast<int64_t>(verts.size());
  const int64_t s = material.startIndex, t = material.endIndex;
  if (s < 0 || t < s) return;
  const int64_t end = std::min(4 * t + 4, count);
  const int64_t last = end - 2;
  int64_t i = 4 * s + 2;
  if (i > last) return;
  auto at = [&](int64_t k) -> const engine::Vector3& { return verts[static_cast<size_t>(k)].position; };
  const Vector2 to_centre = PivotToCentre();
  auto add_run = [&](float x0, float low, float x1) {
    InlineIconSpan& bar = icons.emplace_back();
    bar.name.reset();
    bar.size = {unit * (x1 - x0), material.height};
    bar.position = {unit * x0 + bar.size.x * 0.5f + to_centre.x, unit * low - material.height * 0.5f + to_centre.y};
    bar.color = engine::Color(material.color.r, material.color.g, material.color.b, material.alpha);
    bar.offsetX = material.offsetX;
    bar.offsetY = material.offsetY;
  };

  float x0 = at(4 * s + 3).x, y0 = at(4 * s + 3).y, low = y0;
  while (i <= last) {
    const float y = at(i).y;
    const float dy = std::abs(y - y0);
    if (i != last && dy <= half) {
      low = std::min(low, y);
      i += 4;
      continue;
    }
    const int64_t j = (i == last && dy <= half) ? i : i - 4;
    if (j >= 0) add_run(x0, std::min(low, at(j).y), at(j).x);
    x0 = at(i + 1).x;
    y0 = at(i + 1).y;
    low = y0;
    if (i == last && dy > half) add_run(x0, std::min(low, at(i).y), at(i).x);
    i += 4;
  }
}

void UnderLineText::Update() {
  if (!iconsDirty) return;
  iconsDirty = false;
  engine::GameObject* self = gameObject();
  if (!self) return;
  InlineImageFactory& factory = InlineImageFactory::Instance();

  // The old images below the text, own object excluded: it is the text's (and carries no
  // other graphic); and nothing below a descendant with its own UnderLineText, whose images
  // are that text's.
  std::vector<engine::Handle<engine::GameObject>> old;
  CollectImages(*self->transform(), old);
  // Last first: each then comes off the end of its siblings (and the end result is the same).
  for (auto it = old.rbegin(); it != old.rend(); ++it)
    if (*it) factory.Destroy(InlineObjectKind::Image, it->get());  // gone with an ancestor: skipped

  engine::RectTransform* own_rect = rectTransform();
  for (const InlineIconSpan& record : icons) {
    engine::GameObject* object = factory.Create(InlineObjectKind::Image);
    if (!object) continue;
    auto* image = object->GetComponent<engine::ui::Image>();
    factory.SetSprite(record.name ? std::u16string_view(*record.name) : std::u16string_view(), image);
    object->transform()->SetParent(own_rect ? own_rect->transform() : self->transform(), true);
    object->transform()->set_localScale({1, 1, 1});
    if (image) {
      if (engine::RectTransform* rt = image->rectTransform()) {
        rt->set_anchoredPosition({record.position.x + record.offsetX, record.position.y + record.offsetY});
        rt->set_sizeDelta(record.size);
      }
      image->set_color(record.color);
    }
  }
}

void DescribeUnderLineText(engine::ClassTable& table) {
  table.Describe<UnderLineText, engine::ui::Text>("UnderLineText").ScriptModule("AppFramework");
}

}  // namespace AppFramework

ENGINE_GRAPHIC_ADD_DEFINE(AppFramework::UnderLineText)
