#include "scene/level_components_lua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/objects/scene_reader.h"
#include "platform/lua/luart.h"
#include "scene/fish_path.h"
#include "scene/level_marks.h"
#include "scene/map_grids.h"
#include "scene/small_effects.h"
#include "scene/variants.h"

namespace AppFramework {
namespace {

using engine::Vector2;
using engine::Vector3;

std::optional<std::vector<int32_t>> GetGrids(MapGrids* g) { return g->grids; }
void SetGrids(MapGrids* g, std::optional<std::vector<int32_t>> v) { g->grids = std::move(v); }

int NewSignInfo(lua_State* L) {
  if (lua_gettop(L) != 0) throw std::invalid_argument("invalid arguments to ctor method: SignInfo.New");
  luart::Stack<std::shared_ptr<SignInfo>>::Push(L, std::make_shared<SignInfo>());
  return 1;
}
std::optional<std::string> SignName(SignInfo* s) { return s->name; }
void SetSignName(SignInfo* s, std::optional<std::string> v) { s->name = std::move(v); }

size_t CheckedIndex(const SignInfoList* list, int i) {
  if (i < 0 || static_cast<size_t>(i) >= list->size()) throw std::out_of_range("index out of range");
  return static_cast<size_t>(i);
}
int ListCount(SignInfoList* list) { return static_cast<int>(list->size()); }
std::shared_ptr<SignInfo> ListGet(SignInfoList* list, int i) { return (*list)[CheckedIndex(list, i)]; }
void ListSet(SignInfoList* list, int i, std::shared_ptr<SignInfo> v) { (*list)[CheckedIndex(list, i)] = std::move(v); }
void ListAdd(SignInfoList* list, std::shared_ptr<SignInfo> v) { list->push_back(std::move(v)); }
void ListRemoveAt(SignInfoList* list, int i) { list->erase(list->begin() + static_cast<ptrdiff_t>(CheckedIndex(list, i))); }
void ListClear(SignInfoList* list) { list->clear(); }

std::shared_ptr<SignInfoList> GetSigns(PositionSign* p) { return p->Signs(); }
void SetSigns(PositionSign* p, std::shared_ptr<SignInfoList> v) { p->set_Signs(std::move(v)); }

}  // namespace

void BindLevelComponents(luart::LuaState& state) {
  luart::Module m(state, "AppFramework");
  m.Class<MapGrids, engine::Component>("MapGrids")
      .Property<&MapGrids::col, &MapGrids::col>("col")
      .Property<&MapGrids::row, &MapGrids::row>("row")
      .Property<&MapGrids::gridSize, &MapGrids::gridSize>("gridSize")
      .Property<&GetGrids, &SetGrids>("grids")
      .Property<&MapGrids::brushId, &MapGrids::brushId>("brushId")
      .Property<&MapGrids::showGraphs, &MapGrids::showGraphs>("showGraphs")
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
  m.Class<PositionSign, engine::Component>("PositionSign")
      .Property<&PositionSign::objectSettingsFoldout, &PositionSign::set_objectSettingsFoldout>("objectSettingsFoldout")
      .Property<&GetSigns, &SetSigns>("Signs");
}

namespace {

std::vector<FishPath::point> ReadPoints(const nlohmann::json& v) {
  if (!v.is_array()) throw engine::FieldError("expected an array of path nodes");
  std::vector<FishPath::point> out;
  for (const auto& e : v) {
    if (!e.is_object()) throw engine::FieldError("expected a path node {\"local_pos\": [x, y, z], \"stay_time\": s}");
    FishPath::point node;
    if (e.contains("stay_time")) node.stay_time = engine::scene_detail::Number(e["stay_time"]);
    if (e.contains("local_pos")) {
      auto n = engine::scene_detail::Numbers(e["local_pos"], 3);
      node.local_pos = {n[0], n[1], n[2]};
    }
    out.push_back(node);
  }
  return out;
}

std::vector<int32_t> ReadInts(const nlohmann::json& v) {
  if (!v.is_array()) throw engine::FieldError("expected an array of whole numbers");
  std::vector<int32_t> out;
  for (const auto& e : v) {
    if (!e.is_number_integer()) throw engine::FieldError("expected an array of whole numbers");
    out.push_back(e.get<int32_t>());
  }
  return out;
}

}  // namespace

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
  registry.Register<FishPath::Path>("Path")
      .Field("closed", &FishPath::Path::closed)
      .Field("smooth", &FishPath::Path::smooth)
      .Field("showhandles", &FishPath::Path::showhandles)
      .Field("lineColor", &FishPath::Path::lineColor)
      .Setter("p", [](FishPath::Path& path, const nlohmann::json& v, engine::SceneContext&) {
        path.set_points(std::make_shared<std::vector<FishPath::point>>(ReadPoints(v)));
      });
  registry.Register<PathList>("PathList")
      .Field("worldPosition", &PathList::worldPosition)
      .Setter("names", [](PathList& list, const nlohmann::json& v, engine::SceneContext& context) {
        std::vector<std::string> names;
        engine::scene_detail::Read(names, v, context);
        list.names = std::move(names);
      })
      .Setter("monos", [](PathList& list, const nlohmann::json& v, engine::SceneContext& context) {
        if (!v.is_array()) throw engine::FieldError("expected an array of references");
        std::vector<std::string> paths;
        for (const auto& e : v) paths.push_back(engine::scene_detail::RefPath(e));
        engine::Handle<PathList> self(&list);
        context.AfterBuild([self, paths, &context] {
          if (!self) return;
          std::vector<engine::Handle<FishPath::Path>> monos;
          for (const std::string& p : paths) {
            engine::GameObject* o = p.empty() ? nullptr : context.Resolve(p);
            monos.emplace_back(o ? o->GetComponent<FishPath::Path>() : nullptr);
          }
          self->monos = std::move(monos);
        });
      });
  registry.Register<PositionSign>("PositionSign")
      .Setter("Signs", [](PositionSign& sign, const nlohmann::json& v, engine::SceneContext&) {
        if (!v.is_array()) throw engine::FieldError("expected an array of marks");
        auto list = std::make_shared<SignInfoList>();
        for (const auto& e : v) {
          if (!e.is_object()) throw engine::FieldError("expected a mark {\"name\": ..., \"localPosition\": [x, y, z]}");
          auto mark = std::make_shared<SignInfo>();
          if (e.contains("name") && e["name"].is_string()) mark->name = e["name"].get<std::string>();
          if (e.contains("localPosition")) {
            auto n = engine::scene_detail::Numbers(e["localPosition"], 3);
            mark->localPosition = {n[0], n[1], n[2]};
          }
          list->push_back(mark);
        }
        sign.set_Signs(list);
      });
  registry.Register<Emitter>("Emitter")
      .Field("delaytime", &Emitter::delaytime)
      .Field("initDelay", &Emitter::initDelay)
      .Field("speed", &Emitter::speed)
      .Field("path_idx", &Emitter::path_idx)
      .Field("path", &Emitter::path)
      .Field("fish_count", &Emitter::fish_count);
  registry.Register<ExportEmitter>("ExportEmitter");
  registry.Register<MapGrids>("MapGrids")
      .Field("col", &MapGrids::col)
      .Field("row", &MapGrids::row)
      .Field("gridSize", &MapGrids::gridSize)
      .Field("brushId", &MapGrids::brushId)
      .Field("showGraphs", &MapGrids::showGraphs)
      .Setter("grids", [](MapGrids& g, const nlohmann::json& v, engine::SceneContext&) { g.grids = ReadInts(v); });
  RegisterVariants(registry);
  // Small effects: their no-argument methods are for the scenes' event bindings.
  registry.Register<WhiteFlash>("WhiteFlash").Method("DoWhiteFlash", &WhiteFlash::DoWhiteFlash);
  registry.Register<Leaf>("Leaf")
      .Field("animator", &Leaf::animator)
      .Field("dir_x", &Leaf::dir_x)
      .Field("x_delta_1", &Leaf::x_delta_1)
      .Field("x_delta_2", &Leaf::x_delta_2)
      .Field("y_delta_1", &Leaf::y_delta_1)
      .Field("y_delta_2", &Leaf::y_delta_2)
      .Field("jump_time", &Leaf::jump_time)
      .Field("jump_power_1", &Leaf::jump_power_1)
      .Field("jump_power_2", &Leaf::jump_power_2)
      .Method("DoFall", &Leaf::DoFall)
      .Method("DoGrow", &Leaf::DoGrow)
      .Method("DoEmpty", &Leaf::DoEmpty);
  registry.Register<Pot>("Pot")
      .Field("dark", &Pot::dark)
      .Field("bright", &Pot::bright)
      .Method("DOBright", &Pot::DOBright)
      .Method("DODark", &Pot::DODark);
}

}  // namespace AppFramework
