#include "platform/engine/reflection.h"

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_generator.h"
#include "platform/engine/ui/ui.h"

namespace engine::reflection {

std::string BoxedTypeName(const Value& value) {
  struct Names {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(const Rect2D&) const { return "Rect"; }
    std::string operator()(const Color&) const { return "Color"; }
    std::string operator()(const Vector4&) const { return "Vector4"; }
    std::string operator()(const Vector3&) const { return "Vector3"; }
    std::string operator()(const Vector2&) const { return "Vector2"; }
    std::string operator()(int32_t) const { return "int"; }
    std::string operator()(int64_t) const { return "long"; }
    std::string operator()(float) const { return "float"; }
    std::string operator()(double) const { return "double"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(bool) const { return "bool"; }
    std::string operator()(const Handle<Object>& h) const {
      return h ? Registry::Instance().RuntimeType(*h.get()).name() : "null";
    }
  };
  return std::visit(Names{}, value);
}

namespace detail {
void ThrowMismatch(const Value& value, const Type& type) {
  throw ReflectionError("Object of type '" + BoxedTypeName(value) + "' cannot be converted to type '" + type.name() +
                        "'.");
}
}  // namespace detail

Value Property::GetValue(const Object& target) const {
  if (!get_) throw ReflectionError("Property get method not found.");
  if (!declaring_->IsInstance(target)) throw ReflectionError("Object does not match target type.");
  return get_(target);
}

void Property::SetValue(Object& target, const Value& value) const {
  if (!set_) throw ReflectionError("Property set method not found.");
  if (!declaring_->IsInstance(target)) throw ReflectionError("Object does not match target type.");
  set_(target, value);
}

bool Type::IsSubclassOf(const Type& other) const {
  for (const Type* t = base_; t; t = t->base_)
    if (t == &other) return true;
  return false;
}

const Property* Type::GetProperty(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_) {
    auto it = t->properties_.find(name);
    if (it != t->properties_.end()) return &it->second;
  }
  return nullptr;
}

const Field* Type::GetField(std::string_view name) const {
  for (const Type* t = this; t; t = t->base_) {
    auto it = t->fields_.find(name);
    if (it != t->fields_.end()) return &it->second;
  }
  return nullptr;
}

int Type::depth() const {
  int n = 0;
  for (const Type* t = base_; t; t = t->base_) ++n;
  return n;
}

Registry::Registry() {
  AddValueType<Rect2D>("Rect");
  AddValueType<Color>("Color");
  AddValueType<Vector4>("Vector4");
  AddValueType<Vector3>("Vector3");
  AddValueType<Vector2>("Vector2");
  AddValueType<int32_t>("int");
  AddValueType<int64_t>("long");
  AddValueType<float>("float");
  AddValueType<double>("double");
  AddValueType<std::string>("string");
  AddValueType<bool>("bool");
  Type& object = Add(std::type_index(typeid(Object)), "Object");
  object.is_class_ = true;
  object.is_instance_ = [](const Object&) { return true; };
  object_type_ = &object;
  Extend<Object>().Property<std::string>(
      "name", [](const Object& o) { return o.name(); }, [](Object& o, std::string v) { o.set_name(std::move(v)); });
}

Type& Registry::Add(std::type_index key, std::string name) {
  if (auto it = by_cpp_.find(key); it != by_cpp_.end() && it->second->name_ != name)
    throw std::logic_error("reflection: " + name + " is registered as " + it->second->name_);
  std::unique_ptr<Type>& slot = by_name_[name];
  if (slot) {
    // Declared again: the record stays (others point at it), its members start afresh.
    if (by_cpp_.at(key) != slot.get()) throw std::logic_error("reflection: two types named " + name);
    slot->properties_.clear();
    slot->fields_.clear();
    return *slot;
  }
  slot = std::make_unique<Type>();
  slot->name_ = std::move(name);
  by_cpp_[key] = slot.get();
  in_order_.push_back(slot.get());
  return *slot;
}

const Type* Registry::Find(std::type_index type) const {
  auto it = by_cpp_.find(type);
  return it == by_cpp_.end() ? nullptr : it->second;
}

const Type* Registry::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const Type& Registry::RuntimeType(const Object& object) const {
  if (const Type* exact = Find(std::type_index(typeid(object))); exact && exact->isClass()) return *exact;
  const Type* best = object_type_;
  for (const Type* t : in_order_)
    if (t->isClass() && t->depth() > best->depth() && t->IsInstance(object)) best = t;
  return *best;
}

namespace {

void RegisterEngineClasses(Registry& r) {
  r.Enum<TextAnchor>("TextAnchor");

  // Assets first: properties of the scene classes are declared with them.
  r.Class<Asset, Object>("Asset");
  r.Class<Texture2D, Asset>("Texture2D");
  r.Class<Sprite, Asset>("Sprite");
  r.Class<Material, Asset>("Material");
  r.Class<TextAsset, Asset>("TextAsset");
  r.Class<Font, Object>("Font");
  r.Class<ScriptableObject, Object>("ScriptableObject");

  r.Class<GameObject, Object>("GameObject")
      .Property<std::string>("tag", &GameObject::tag, [](GameObject& o, std::string v) { o.set_tag(std::move(v)); })
      .Property<int32_t>("layer", &GameObject::layer, &GameObject::set_layer)
      .Property<bool>("activeSelf", &GameObject::activeSelf)  // SetActive is a method, not a setter
      .Property<bool>("activeInHierarchy", &GameObject::activeInHierarchy);

  r.Class<Component, Object>("Component")
      .Property<bool>("enabled", &Component::enabled, &Component::set_enabled)
      .Property<bool>("isActiveAndEnabled", &Component::isActiveAndEnabled)
      .Property<Handle<GameObject>>("gameObject", &Component::gameObject);

  r.Class<Transform, Component>("Transform")
      .Property<Vector3>("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property<Vector3>("position", &Transform::position, &Transform::set_position)
      .Property<Vector3>("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property<Vector3>("lossyScale", &Transform::lossyScale)
      .Property<Vector3>("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
      .Property<Vector3>("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .Property<Handle<Transform>>("parent", &Transform::parent,
                                   [](Transform& t, Handle<Transform> p) { t.set_parent(p.get()); });
  r.Extend<Component>().Property<Handle<Transform>>("transform", &Component::transform);

  r.Class<RectTransform, Component>("RectTransform")
      .Property<Vector2>("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
      .Property<Vector2>("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
      .Property<Vector2>("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
      .Property<Vector2>("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
      .Property<Vector2>("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
      .Property<Rect2D>("rect", [](const RectTransform& t) {
        ui::Rect local = t.rect();
        return Rect2D{local.x, local.y, local.width, local.height};
      });

  r.Class<Camera, Component>("Camera")
      .Property<bool>("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .Property<float>("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
      .Property<float>("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView)
      .Property<float>("aspect", &Camera::aspect, &Camera::set_aspect)
      .Property<float>("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane)
      .Property<float>("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane)
      .Property<float>("depth", &Camera::depth, &Camera::set_depth)
      .Property<Rect2D>("rect", &Camera::rect, &Camera::set_rect)
      .Property<Rect2D>("pixelRect", &Camera::pixelRect, &Camera::set_pixelRect);

  r.Class<Renderer, Component>("Renderer")
      .Property<bool>("isVisible", &Renderer::isVisible)
      .Property<int32_t>(
          "sortingOrder", [](const Renderer& x) { return x.sortingOrder; },
          [](Renderer& x, int32_t v) { x.sortingOrder = v; })
      .Property<std::string>(
          "sortingLayerName", [](const Renderer& x) { return x.sortingLayerName; },
          [](Renderer& x, std::string v) { x.sortingLayerName = std::move(v); });
  r.Class<MeshRenderer, Renderer>("MeshRenderer");
  r.Class<SpriteRenderer, Renderer>("SpriteRenderer")
      .Property<Handle<Sprite>>("sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite)
      .Property<Color>("color", &SpriteRenderer::color, &SpriteRenderer::set_color);

  r.Class<ui::Graphic, Component>("Graphic")
      .Property<Color>("color", &ui::Graphic::color, &ui::Graphic::set_color)
      .Property<bool>("raycastTarget", &ui::Graphic::raycastTarget, &ui::Graphic::set_raycastTarget);
  r.Class<ui::Image, ui::Graphic>("Image")
      .Property<Handle<Sprite>>("sprite", &ui::Image::sprite, &ui::Image::set_sprite)
      .Property<float>("fillAmount", &ui::Image::fillAmount, &ui::Image::set_fillAmount);
  r.Class<ui::Text, ui::Graphic>("Text")
      .Property<std::string>("text", &ui::Text::text, [](ui::Text& t, std::string v) { t.set_text(v); })
      .Property<Handle<Font>>("font", &ui::Text::font, [](ui::Text& t, Handle<Font> f) { t.set_font(f.get()); })
      .Property<int32_t>("fontSize", &ui::Text::fontSize, &ui::Text::set_fontSize)
      .Property<TextAnchor>("alignment", &ui::Text::alignment, &ui::Text::set_alignment)
      .Property<float>("lineSpacing", &ui::Text::lineSpacing, &ui::Text::set_lineSpacing)
      .Property<bool>("supportRichText", &ui::Text::supportRichText, &ui::Text::set_supportRichText);
}

}  // namespace

Registry& Registry::Instance() {
  static Registry* registry = [] {
    auto* r = new Registry();
    RegisterEngineClasses(*r);
    return r;
  }();
  return *registry;
}

}  // namespace engine::reflection
