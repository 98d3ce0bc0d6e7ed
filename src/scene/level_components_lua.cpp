/*
 * Gives Lua access to the map grid and position sign components and to the mark lists the latter
 * hold. Small free functions adapt fields and vector operations to the shape the binder takes, and
 * BindLevelComponents registers them after the described fields. Grids cross as copies, whereas
 * marks and their lists cross as shared pointers, so a script edits the same objects as the
 * component.
 */
#include "scene/level_components_lua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/objects/class_description.h"
#include "platform/lua/described.h"
#include "platform/lua/luart.h"
#include "scene/fish_path.h"
#include "scene/level_marks.h"
#include "scene/map_grids.h"
#include "scene/scene_classes.h"
#include "scene/small_effects.h"
#include "scene/variants.h"

namespace AppFramework {
namespace {

using engine::Vector2;
using engine::Vector3;

// Returns a copy, so a script that changes the sequence has to assign it back to `grids` for the
// component to see it.
std::optional<std::vector<int32_t>> GetGrids(MapGrids* g) { return g->grids; }
void SetGrids(MapGrids* g, std::optional<std::vector<int32_t>> v) { g->grids = std::move(v); }

// Works on the raw Lua stack, so it checks the argument count itself; the 1 it returns is the
// number of results left on the stack.
int NewSignInfo(lua_State* L) {
  if (lua_gettop(L) != 0) throw std::invalid_argument("invalid arguments to ctor method: SignInfo.New");
  luart::Stack<std::shared_ptr<SignInfo>>::Push(L, std::make_shared<SignInfo>());
  return 1;
}
std::optional<std::string> SignName(SignInfo* s) { return s->name; }
void SetSignName(SignInfo* s, std::optional<std::string> v) { s->name = std::move(v); }

size_t CheckedIndex(const SignInfoList* list, int i) {
  // The sign is tested first, because a negative index cast to size_t would become a huge number.
  // Valid indices run from 0 to Count - 1, so an empty list refuses every index.
  if (i < 0 || static_cast<size_t>(i) >= list->size()) throw std::out_of_range("index out of range");
  return static_cast<size_t>(i);
}
int ListCount(SignInfoList* list) { return static_cast<int>(list->size()); }
// Hands out shared ownership: a mark a script has fetched stays alive after RemoveAt or Clear.
std::shared_ptr<SignInfo> ListGet(SignInfoList* list, int i) { return (*list)[CheckedIndex(list, i)]; }
void ListSet(SignInfoList* list, int i, std::shared_ptr<SignInfo> v) { (*list)[CheckedIndex(list, i)] = std::move(v); }
void ListAdd(SignInfoList* list, std::shared_ptr<SignInfo> v) { list->push_back(std::move(v)); }
// Later marks move down by one: removing index 1 of 4 puts the former 2 and 3 at 1 and 2, so a
// script removing in a loop should count downwards.
void ListRemoveAt(SignInfoList* list, int i) { list->erase(list->begin() + static_cast<ptrdiff_t>(CheckedIndex(list, i))); }
void ListClear(SignInfoList* list) { list->clear(); }

std::shared_ptr<SignInfoList> GetSigns(PositionSign* p) { return p->Signs(); }
void SetSigns(PositionSign* p, std::shared_ptr<SignInfoList> v) { p->set_Signs(std::move(v)); }

}  // namespace

void BindLevelComponents(luart::LuaState& state) {
  // Their saved fields as their descriptions have them (map_grids.cpp, level_marks.cpp); the
  // lists and the methods of several arguments here.
  const engine::ClassTable& table = SceneClasses();
  // Both classes must already be in the table that SceneClasses returns, since the result of Find
  // is dereferenced here.
  luart::BindDescribedClass(state, *table.Find<MapGrids>());
  luart::BindDescribedClass(state, *table.Find<PositionSign>());
  luart::Module m(state, "AppFramework");
  m.Class<MapGrids, engine::Component>("MapGrids")
      .Property<&GetGrids, &SetGrids>("grids")
      .Method<&MapGrids::WorldPoint2GridIndex>("WorldPoint2GridIndex")
      .Method<&MapGrids::getGridInfoByIndex>("getGridInfoByIndex")
      .Method<&MapGrids::setGridInfoByIndex>("setGridInfoByIndex")
      .Method<&MapGrids::getGridInfoByWorldPoint>("getGridInfoByWorldPoint")
      .Method<&MapGrids::setGridInfoByWorldPoint>("setGridInfoByWorldPoint");
  m.Class<SignInfo>("SignInfo")
      .RawStaticMethod<&NewSignInfo>("New")
      .Property<&SignName, &SetSignName>("name")
      .Property<&SignInfo::localPosition, &SignInfo::localPosition>("localPosition");
  m.Class<SignInfoList>("SignInfoList")
      .Constructor<luart::Ctor<>>()
      .Property<&ListCount>("Count")
      .Method<&ListGet>("Get")
      .Method<&ListSet>("Set")
      .Method<&ListAdd>("Add")
      .Method<&ListRemoveAt>("RemoveAt")
      .Method<&ListClear>("Clear");
  m.Class<PositionSign, engine::Component>("PositionSign").Property<&GetSigns, &SetSigns>("Signs");
}

}  // namespace AppFramework
