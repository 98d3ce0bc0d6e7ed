#pragma once
// ReferGameObjects: engine objects wired to a component in the scene, reached by position or by
// name, so that a script finds the parts of a ready-made piece of scene without searching it.
//
// `names` and `monos` are parallel lists from the scene data (entry i pairs names[i] with
// monos[i]; a name beyond monos resolves to no object). Name lookups fill `name2mono_map`
// lazily: a scan starts at `search_index`, adds every name it passes, and stops at the
// name it looks for, so each entry is examined at most once over the component's life. A name
// met a second time is reported on the log at error level as <object name> + "的RefGameObject
// name-->" + name + "重复了！", and the later entry replaces the earlier one.
//
//   Length            the length of monos
//   Get(index)        monos[index], or null out of range (indices from 0)
//   Get(name)         the mapped object when it is still present, else findObject(name)
//   findObject(name)  the scan; null when the name is not met before the end of names
//   Set(i, name, o)   sets monos[i] and names[i] when i is a valid index of both; else nothing
//                     (the map and the scan position are left as they are)
//
// RendererShadowToggle only carries two flags from the scene data (receiveShadows,
// castShadows); nothing reads them at run time.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class ReferGameObjects : public engine::Component {
 public:
  std::vector<std::string> names;
  std::vector<engine::Handle<engine::Object>> monos;
  std::map<std::string, engine::Handle<engine::Object>> name2mono_map;
  int32_t search_index = 0;

  int32_t Length() const { return static_cast<int32_t>(monos.size()); }
  engine::Object* Get(int32_t index) const;
  engine::Object* Get(const std::string& name);
  engine::Object* findObject(const std::string& name);
  void Set(int32_t index, const std::string& name, engine::Object* object);
};

class RendererShadowToggle : public engine::Component {
 public:
  bool receiveShadows = false;
  bool castShadows = false;
};

// Describes both in the class table. Scene files give ReferGameObjects "names" (texts) and
// "monos", a list of references, each null, {"ref": "/Path"} (the object) or {"ref": "/Path",
// "component": "TypeName"} (that object's first component of the type); RendererShadowToggle
// "receiveShadows" and "castShadows".
void DescribeReferGameObjects(engine::ClassTable& table);

}  // namespace AppFramework
