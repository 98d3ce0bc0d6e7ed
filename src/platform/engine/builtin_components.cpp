/*
 * Supplies two small test components, their class descriptions and the registration calls for
 * scene registries. Both registration calls go through EngineClasses(), so the class table is
 * filled before the registry reads it.
 */
#include "platform/engine/builtin_components.h"

#include <filesystem>
#include <utility>

#include "platform/engine/base/application.h"
#include "platform/engine/base/log.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {
namespace {
// Matching is exact and case-sensitive: "info", an empty name and a misspelt one such as "Warning"
// all give Info.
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
  // A positive seconds makes frames irrelevant. Otherwise seen_, raised just before, counts this
  // component's own updates, so frames = 1 quits in its first Update. Once due, the condition
  // normally stays true, and later updates ask again.
  bool due = seconds > 0 ? Time::time() >= seconds : seen_ >= frames;
  if (due) Application::Quit(exitCode);
}

void DescribeBuiltinComponents(ClassTable& table) {
  table.Describe<LogText, Component>("LogText")
      .Property<&LogText::text, &LogText::text>("text", kSaved)
      .Property<&LogText::level, &LogText::level>("level", kSaved)
      .Property<&LogText::everyFrame, &LogText::everyFrame>("everyFrame", kSaved);
  table.Describe<QuitAfter, Component>("QuitAfter")
      .Property<&QuitAfter::frames, &QuitAfter::frames>("frames", kSaved)
      .Property<&QuitAfter::seconds, &QuitAfter::seconds>("seconds", kSaved)
      .Property<&QuitAfter::exitCode, &QuitAfter::exitCode>("exitCode", kSaved);
}

void RegisterBuiltinComponents(ComponentRegistry& registry) { registry.RegisterDescribed(EngineClasses()); }

void RegisterUiComponents(ComponentRegistry& registry, std::filesystem::path picture_folder) {
  registry.set_picture_folder(std::move(picture_folder));
  registry.RegisterDescribed(EngineClasses());
}

}  // namespace engine
