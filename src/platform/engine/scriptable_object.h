#pragma once
// Data assets made in the editor: plain engine objects that carry settings shared between
// scene objects. Whoever creates one owns it (the asset system or a test); everything else
// holds a Handle, which turns empty once the asset is destroyed.
#include <string>

#include "platform/engine/object.h"

namespace engine {

class ScriptableObject : public Object {
 public:
  std::string TypeName() const override { return "ScriptableObject"; }

 protected:
  explicit ScriptableObject(std::string name = {}) : Object(std::move(name)) {}
};

}  // namespace engine
