#include "platform/engine/builtin_components.h"

#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
#include "platform/engine/persistent_call.h"
#include "platform/engine/camera.h"
#include "platform/engine/physics2d.h"
#include "platform/engine/physics3d.h"
#include "platform/engine/renderer.h"
#include "platform/engine/shader.h"
#include "platform/engine/sorting_group.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_reader.h"
#include "platform/engine/virtual_camera.h"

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
  RegisterCameraComponents(registry);
  RegisterAnimationComponents(registry);
  RegisterAnimatorComponent(registry);
  RegisterEventBinding(registry);
  RegisterShaderComponents(registry);
  RegisterSortingGroup(registry);
  registry.Register<MeshRenderer>("MeshRenderer").Field("size", &MeshRenderer::size);
  RegisterVirtualCameraComponents(registry);
}

}  // namespace engine
