/*
 * Holds the process-wide table that owns each shader under its exact name. Waking an
 * IncludedShaders component registers its names, after which Find returns them until Unregister.
 */
#include "platform/engine/assets/shader.h"

#include <map>
#include <memory>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {
namespace {

std::map<std::string, std::unique_ptr<Shader>, std::less<>>& Shaders() {
  // Allocated and never deleted, so no shader is destroyed during static destruction at exit.
  static auto* shaders = new std::map<std::string, std::unique_ptr<Shader>, std::less<>>();
  return *shaders;
}

}  // namespace

Shader* Shader::Find(std::string_view name) {
  auto it = Shaders().find(name);
  return it == Shaders().end() ? nullptr : it->second.get();
}

Shader* Shader::Register(std::string name) {
  auto& slot = Shaders()[name];
  // The table already has its own copy of the name as key, so the argument can be moved.
  if (!slot) slot = std::make_unique<Shader>(Key{}, std::move(name));
  return slot.get();
}

bool Shader::Unregister(std::string_view name) {
  auto it = Shaders().find(name);
  if (it == Shaders().end()) return false;
  // Holding the shader here delays its destruction until the entry is gone.
  std::unique_ptr<Shader> gone = std::move(it->second);
  Shaders().erase(it);
  return true;
}

void IncludedShaders::Awake() {
  for (const std::string& name : names) Shader::Register(name);
}

void DescribeShaderClasses(ClassTable& table) {
  table.Describe<IncludedShaders, Component>("IncludedShaders")
      .Property<&IncludedShaders::names, &IncludedShaders::names>("names", kSaved);
}

}  // namespace engine
