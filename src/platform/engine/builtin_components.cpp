#include "platform/engine/builtin_components.h"

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/engine/animation/animation.h"
#include "platform/engine/animation/animator.h"
#include "platform/engine/assets/shader.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/cameras/sorting_group.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/engine/physics/physics3d.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/layout.h"
#include "platform/engine/ui/persistent_call.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/text_fields.h"
#include "platform/engine/ui/ui.h"

#include "platform/engine/base/application.h"
#include "platform/engine/base/log.h"
#include "platform/engine/cameras/virtual_camera.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {
namespace {
LogLevel LevelOf(const std::string& name) {
  if (name == "warning") return LogLevel::Warning;
  if (name == "error") return LogLevel::Error;
  return LogLevel::Info;
}
}  // namespace

void LogText::Start() { Log::Write(LevelOf(level), text); }

void LogText::Update() {
  if (everyFrame) Log::Write(LevelOf(level), text + " " + std::to_string(Time::frameCount()));
}

void QuitAfter::Update() {
  ++seen_;
  bool due = seconds > 0 ? Time::time() >= seconds : seen_ >= frames;
  if (due) Application::Quit(exitCode);
}

void RegisterBuiltinComponents(ComponentRegistry& registry) {
  registry.Register<LogText>("LogText")
      .Field("text", &LogText::text)
      .Field("level", &LogText::level)
      .Field("everyFrame", &LogText::everyFrame);
  registry.Register<QuitAfter>("QuitAfter")
      .Field("frames", &QuitAfter::frames)
      .Field("seconds", &QuitAfter::seconds)
      .Field("exitCode", &QuitAfter::exitCode);
  RegisterPhysics2DComponents(registry);
  RegisterPhysics3DComponents(registry);
  registry.RegisterDescribed(EngineClasses());
  RegisterAnimationComponents(registry);
  RegisterAnimatorComponent(registry);
  RegisterEventBinding(registry);
  RegisterShaderComponents(registry);
  RegisterSortingGroup(registry);
  registry.Register<MeshRenderer>("MeshRenderer").Field("size", &MeshRenderer::size);
  RegisterVirtualCameraComponents(registry);
}

namespace {

template <class T>
T ReadValue(const nlohmann::json& v, SceneContext& context) {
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
  for (const auto& part : relative)
    if (part == "..") throw FieldError("'" + name + "' leaves the scene's picture folder");
  std::string why;
  std::optional<OwnedSprite> sprite = LoadSpriteFile(folder / relative, {0.5f, 0.5f}, &why);
  if (!sprite) throw FieldError(why);
  return std::move(*sprite);
}

}  // namespace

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

  registry.Register<ui::Canvas>("Canvas")
      .Setter("renderMode",
              [](ui::Canvas& k, const json& v, SceneContext& c) {
                int mode = ReadValue<int>(v, c);
                if (mode < 0 || mode > 2) throw FieldError("expected 0 (overlay), 1 (camera) or 2 (world space)");
                k.set_renderMode(static_cast<ui::RenderMode>(mode));
              })
      .Setter("scaleFactor",
              [](ui::Canvas& k, const json& v, SceneContext& c) {
                float f = ReadValue<float>(v, c);
                if (!(f > 0) || !std::isfinite(f)) throw FieldError("expected a scale factor above 0");
                k.set_scaleFactor(f);
              })
      .Setter("pixelPerfect",
              [](ui::Canvas& k, const json& v, SceneContext& c) { k.set_pixelPerfect(ReadValue<bool>(v, c)); });

  registry.Register<Image>("Image")
      .Setter("color", [](Image& i, const json& v, SceneContext& c) { i.set_color(ReadValue<Color>(v, c)); })
      .Setter("fillAmount", [](Image& i, const json& v, SceneContext& c) { i.set_fillAmount(ReadValue<float>(v, c)); })
      .Setter("raycastTarget",
              [](Image& i, const json& v, SceneContext& c) { i.set_raycastTarget(ReadValue<bool>(v, c)); })
      .Setter("spriteFile", [picture_folder](Image& i, const json& v, SceneContext& c) {
        i.AdoptSprite(LoadScenePicture(picture_folder, v, c));
      });

  RegisterScrollRect(registry);
  AddTextFields(registry.Register<Text>("Text"));
  RegisterLayoutComponents(registry);
  RegisterInputFieldComponents(registry);

  registry.Register<SpriteRenderer>("SpriteRenderer")
      .Setter("color", [](SpriteRenderer& r, const json& v, SceneContext& c) { r.set_color(ReadValue<Color>(v, c)); })
      .Setter("spriteFile", [picture_folder](SpriteRenderer& r, const json& v, SceneContext& c) {
        r.AdoptSprite(LoadScenePicture(picture_folder, v, c));
      });

  registry.Register<ScreenRenderer>("ScreenRenderer")
      .Setter("clearColor",
              [](ScreenRenderer& r, const json& v, SceneContext& c) { r.settings.clearColor = ReadValue<Color>(v, c); })
      .Setter("viewCenter",
              [](ScreenRenderer& r, const json& v, SceneContext& c) { r.settings.viewCenter = ReadValue<Vector2>(v, c); })
      .Setter("orthographicSize", [](ScreenRenderer& r, const json& v, SceneContext& c) {
        float size = ReadValue<float>(v, c);
        if (!(size > 0) || !std::isfinite(size)) throw FieldError("expected a size above 0");
        r.settings.orthographicSize = size;
      });
}

}  // namespace engine
