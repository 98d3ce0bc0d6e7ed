/*
 * Carries out the scene-object operations that scripts call: timers, touch blocking, sorting
 * order, particle emission and an attached Lua table. Timers and the table live in components
 * fetched through their own getters, while the other operations work on engine components found on
 * the object or below it. Sorting walks the hierarchy recursively, and the particle functions
 * share one pass that also computes a maximum.
 */
#include "bridge/scene_object_extensions.h"

#include "bridge/event_forwarders.h"
#include "bridge/ext_behaviour.h"
#include "bridge/timer_ext_behaviour.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/animation/particle_system.h"
#include "platform/engine/cameras/sorting_group.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/ui.h"

namespace AppFramework {

std::shared_ptr<CountTimerInfo> SceneObjectExtensions::addSchedule(engine::GameObject* object, luart::LuaFunction fn,
                                                                   float interval, int32_t count,
                                                                   std::optional<bool> unscaled) {
  // The script's order (function, interval, count) is rearranged for the timer component, and an
  // omitted unscaled flag counts as false.
  return Extends::TimerExtBehaviour::getTimerExtBehaviour(object)->addSchedule(interval, count, std::move(fn),
                                                                               unscaled.value_or(false));
}

void SceneObjectExtensions::setEatTouch(engine::GameObject* object, bool flag) {
  static constexpr char kName[] = "NoDrawingRayCast";
  // The graphic is matched by its type name, the same key the registry uses to add it, so no class
  // definition is needed here.
  engine::Component* found = object->GetComponent([](const engine::Component& c) { return c.TypeName() == kName; });
  if (!found) {
    const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(kName);
    if (!type) throw std::runtime_error("setEatTouch: the raycast graphic NoDrawingRayCast is not registered");
    found = type->add(*object);
    if (!found)
      throw std::runtime_error("setEatTouch: '" + object->name() +
                               "' refuses the raycast graphic NoDrawingRayCast (it carries another UI graphic)");
  }
  auto* graphic = dynamic_cast<engine::ui::Graphic*>(found);
  if (!graphic) throw std::runtime_error("setEatTouch: NoDrawingRayCast is not a UI graphic");
  graphic->set_raycastTarget(flag);
}

void SceneObjectExtensions::setSortingOrder(engine::GameObject* object, int32_t order) {
  ApplySortingOrder(object->transform(), order, true, true, true);
}

// The two searches end independently. With order 5, an overriding canvas on the start node takes 5
// and the walk continues; an overriding canvas on a child also takes 5 but ends the canvas search
// beneath it, while the group search goes on there until it meets a sorting group.
void SceneObjectExtensions::ApplySortingOrder(engine::Transform* node, int32_t order, bool searchCanvas,
                                              bool searchGroup, bool isStart) {
  bool nextCanvas = false;
  if (searchCanvas) {
    nextCanvas = true;
    if (auto* canvas = node->GetComponent<engine::ui::Canvas>(); canvas && canvas->overrideSorting()) {
      canvas->set_sortingOrder(order);
      nextCanvas = isStart;
    }
  }
  bool nextGroup = false;
  if (searchGroup) {
    nextGroup = true;
    if (auto* group = node->GetComponent<engine::SortingGroup>()) {
      group->sortingOrder = order;
      nextGroup = isStart;
    }
  }
  // A subtree is skipped only once both searches have ended on this branch; siblings keep the
  // flags their parent passed down.
  if (!nextCanvas && !nextGroup) return;
  for (engine::Transform* child : node->children()) ApplySortingOrder(child, order, nextCanvas, nextGroup, false);
}

int32_t SceneObjectExtensions::getSortingOrder(engine::GameObject* object) {
  bool added = false;
  auto* canvas = object->GetOrAddComponent<engine::ui::Canvas>(&added);
  if (!canvas) throw std::runtime_error("getSortingOrder: cannot add a canvas to '" + object->name() + "'");
  // Only a canvas created by this call is configured; one already present keeps its settings, even
  // when it does not override sorting.
  if (added) {
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(0);
  }
  return canvas->sortingOrder();
}

namespace {
// One pass over the object's particle systems (the object and its active descendants).
template <class F>
float EachParticleSystem(engine::GameObject* object, F&& f) {
  // Starting from 0 makes an object without particle systems return 0, and a negative result from
  // f can never win.
  float longest = 0;
  for (engine::ParticleSystem* p : object->GetComponentsInChildren<engine::ParticleSystem>(false))
    longest = std::max(longest, f(*p));
  return longest;
}
}  // namespace

void SceneObjectExtensions::stopParticleEmission(engine::GameObject* object) {
  // The comma expression performs the assignment and then yields 0.0f, because the pass needs a
  // float from each call to compare.
  EachParticleSystem(object, [](engine::ParticleSystem& p) { return p.emission.enabled = false, 0.0f; });
}
void SceneObjectExtensions::playParticleEmission(engine::GameObject* object) {
  EachParticleSystem(object, [](engine::ParticleSystem& p) { return p.emission.enabled = true, 0.0f; });
}
float SceneObjectExtensions::getParticleMaxLeftTime(engine::GameObject* object) {
  return EachParticleSystem(object, [](engine::ParticleSystem& p) { return p.main.startLifetime.constant; });
}
float SceneObjectExtensions::stopParticleEmissionAndReturnMaxLeftTime(engine::GameObject* object) {
  // Each system is switched off and measured in the same visit: constants of 1.5 and 4 return 4.
  return EachParticleSystem(object, [](engine::ParticleSystem& p) {
    p.emission.enabled = false;
    return p.main.startLifetime.constant;
  });
}

void SceneObjectExtensions::setLuaTable(engine::GameObject* object, luart::LuaTable table) {
  Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable = std::move(table);
}

luart::LuaTable SceneObjectExtensions::getLuaTable(engine::GameObject* object) {
  // Reading also goes through the getter, so it relies on the same component as setLuaTable. A
  // handle that is no longer alive is replaced by an empty one before it reaches the script.
  const luart::LuaTable& held = Extends::LuaTableExtBehaviour::getLuaTableExtBehaviour(object)->luatable;
  return held.IsAlive() ? held : luart::LuaTable();
}

}  // namespace AppFramework
