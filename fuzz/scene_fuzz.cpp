// Fuzzes the scene file reader with the components the runner registers (the engine's, the
// UI's, with pictures read from the working folder, and the system's), asserting:
//   - a description either builds or is refused with a SceneError, never another exception;
//   - a refused description leaves nothing in the scene;
//   - what was built is removed again without fault.
// The input is the scene file's text. No frame runs, so no component's Start or Update does.
// fuzz/scene.dict holds the format's keys and the registered type and field names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/system_classes.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/ui.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

struct Host {
  engine::Engine engine;
  engine::ComponentRegistry registry;
  Host() {
    engine::RegisterBuiltinComponents(registry);
    engine::RegisterUiComponents(registry, std::filesystem::current_path());
    AppFramework::RegisterSystemComponents(registry);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static Host* host = new Host();
  nlohmann::json description =
      nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (description.is_discarded()) return 0;
  const size_t before = host->engine.RootObjects().size();
  std::vector<engine::GameObject*> built;
  try {
    built = engine::SceneReader(host->registry).Build(description, "fuzz.json");
  } catch (const engine::SceneError& e) {
    Check(*e.what() != '\0', "a refused scene says why");
    Check(host->engine.RootObjects().size() == before, "a refused scene leaves nothing behind");
    return 0;
  }
  for (engine::GameObject* object : built) engine::DestroyImmediate(object);
  // Components may make objects of their own when they wake; those go too.
  for (engine::GameObject* object : host->engine.RootObjects()) engine::DestroyImmediate(object);
  return 0;
}
