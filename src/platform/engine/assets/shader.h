#pragma once
// Shaders by name. The stand-in renderer draws every sprite the same way, so a shader is only
// a named engine object that materials are built from; what matters is whether a name is
// known: Shader::Find gives nullptr for a name nobody registered, as the engine does for a
// shader that is not part of the build.
//
// The registry is process-wide (shaders belong to the build, not to a scene). Register makes
// the shader of a name (or returns the one already there); Unregister destroys it, so handles
// to it see it absent. Main thread only, like every engine object.
//
// A game names the shaders it ships with an IncludedShaders component in its first scene
// ("IncludedShaders" in scene files, field "names"): each name is registered when it wakes,
// as the engine's list of always-included shaders makes them findable at run time.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {

class Shader final : public Object {
 public:
  std::string TypeName() const override { return "Shader"; }

  // The registered shader of exactly that name, or nullptr.
  static Shader* Find(std::string_view name);
  // The shader of that name, made on the first call.
  static Shader* Register(std::string name);
  // Destroys the shader of that name; false when there is none.
  static bool Unregister(std::string_view name);

 private:
  struct Key {};

 public:
  Shader(Key, std::string name) : Object(std::move(name)) {}
};

class ClassTable;

class IncludedShaders final : public Component {
 public:
  std::string TypeName() const override { return "IncludedShaders"; }
  std::vector<std::string> names;

 protected:
  void Awake() override;
};

// Describes "IncludedShaders" (names, saved with the scene).
void DescribeShaderClasses(ClassTable& table);

}  // namespace engine
