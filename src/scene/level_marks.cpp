/*
 * Fills the level components from scene JSON, finds swim paths by index or name, and runs an
 * action repeatedly as a task. The class table built at the end links scene keys to fields, and
 * the reader functions handle the values that need their own parsing. Each reader builds its
 * result in a local and hands it to the component last, so a FieldError thrown halfway leaves the
 * old value in place. Name lookup depends on state kept between calls: a map of the names met so
 * far and a cursor into the name list.
 */
#include "scene/level_marks.h"

#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"

namespace AppFramework {

// The range is checked on the signed value, because a negative index cast to size_t would become a
// huge one. A valid index can still give null, when its handle is empty.
engine::Object* PathList::Get(int index) const {
  if (!monos || index < 0 || index >= static_cast<int>(monos->size())) return nullptr;
  return (*monos)[static_cast<size_t>(index)].get();
}

// An entry whose handle is empty counts as a miss, so the call goes on to scan the names that have
// not been visited yet.
engine::Object* PathList::Get(const std::string& name) {
  auto it = name2mono_map.find(name);
  if (it != name2mono_map.end() && it->second) return it->second.get();
  return findObject(name);
}

// Resumes at scan_index_ and maps each name it passes, so one pass over the list serves all later
// lookups. With names a, b, c, asking for b maps a and b and leaves the cursor at 2; a is then
// answered from the map, and an unknown name maps c, moves the cursor to 3 and gives null. Names
// behind the cursor are not compared again here.
engine::Object* PathList::findObject(const std::string& name) {
  int i = scan_index_;
  engine::Object* found = nullptr;
  bool matched = false;
  const int count = names ? static_cast<int>(names->size()) : 0;
  while (i < count) {
    const std::string& n = (*names)[static_cast<size_t>(i)];
    // names and monos are matched by position. Where monos is shorter, Get returns null and the
    // name is mapped to an empty handle.
    engine::Object* obj = Get(i);
    // Assignment lets a repeated name replace the earlier entry once the scan reaches it.
    name2mono_map[n] = engine::Handle<engine::Object>(obj);
    i = i + 1;
    if (n == name) {
      found = obj;
      matched = true;
      break;
    }
  }
  // Stored after the increment, so the next scan starts behind the match and not on it.
  scan_index_ = i;
  return matched ? found : nullptr;
}

// The action is taken by value, so it lives in the coroutine's frame and stays valid across the
// waits.
engine::Task Emitter::InvokeDo(YieldAction action) {
  if (!action) {
    engine::Log::Error("Emitter.InvokeDo: no action to repeat");
    co_return;
  }
  for (;;) {
    // The action runs before the first wait, and its result decides whether there is another
    // round. The wait is a local of the loop body, so it outlives the co_await that uses it.
    YieldInstruction wait = action();
    if (!wait) co_return;
    co_await *wait;
  }
}

namespace {

using engine::FieldError;

void ReadPathNames(PathList& list, const nlohmann::json& v, engine::SceneContext& context) {
  std::vector<std::string> names;
  engine::scene_detail::Read(names, v, context);
  list.names = std::move(names);
}

// "monos": references to objects with a Path; an entry that names no such object stays empty.
void ReadPaths(PathList& list, const nlohmann::json& v, engine::SceneContext& context) {
  if (!v.is_array()) throw FieldError("expected an array of references");
  std::vector<engine::Handle<FishPath::Path>> monos;
  for (const auto& e : v) {
    std::string path = engine::scene_detail::RefPath(e);
    engine::GameObject* o = path.empty() ? nullptr : context.Resolve(path);
    // An entry is added even when nothing resolves. Dropping it would shift the later paths
    // against their names.
    monos.emplace_back(o ? o->GetComponent<FishPath::Path>() : nullptr);
  }
  list.monos = std::move(monos);
}

// "Signs": marks {"name": ..., "localPosition": [x, y, z]} (each key optional).
void ReadSigns(PositionSign& sign, const nlohmann::json& v, engine::SceneContext& context) {
  if (!v.is_array()) throw FieldError("expected an array of marks");
  auto list = std::make_shared<SignInfoList>();
  for (const auto& e : v) {
    if (!e.is_object()) throw FieldError("expected a mark {\"name\": ..., \"localPosition\": [x, y, z]}");
    auto mark = std::make_shared<SignInfo>();
    // A missing or null name leaves the optional unset, which differs from an empty text. For
    // localPosition only a missing key is skipped; any other value goes to Read.
    if (e.contains("name") && !e["name"].is_null()) {
      std::string name;
      engine::scene_detail::Read(name, e["name"], context);
      mark->name = std::move(name);
    }
    if (e.contains("localPosition")) engine::scene_detail::Read(mark->localPosition, e["localPosition"], context);
    list->push_back(std::move(mark));
  }
  sign.set_Signs(std::move(list));
}

// "Fishes": entries {"id": n, "count": n} (each key optional).
void ReadFishes(Emitter& emitter, const nlohmann::json& v, engine::SceneContext& context) {
  if (!v.is_array()) throw FieldError("expected an array of fish entries");
  auto list = std::make_shared<std::vector<FishInfo>>();
  for (const auto& e : v) {
    if (!e.is_object()) throw FieldError("expected a fish entry {\"id\": n, \"count\": n}");
    // Starts as id 0 and count 0, so a key left out of the entry keeps 0.
    FishInfo fish;
    if (e.contains("id")) engine::scene_detail::Read(fish.id, e["id"], context);
    if (e.contains("count")) engine::scene_detail::Read(fish.count, e["count"], context);
    list->push_back(fish);
  }
  emitter.set_Fishes(std::move(list));
}

}  // namespace

// The texts given here are the keys looked up in scene files, so changing one cuts existing scenes
// off from that field. Plain fields pass the same member pointer for reading and for writing,
// while PositionSign goes through its getter and setter.
void DescribeLevelMarks(engine::ClassTable& table) {
  using engine::kNoScript;
  using engine::kSaved;
  // Saved with the scene but kept from scripts. A field described with kSaved alone does not carry
  // that restriction.
  constexpr engine::PropertyFlags kSceneOnly = kSaved | kNoScript;
  table.Describe<PathList, engine::Component>("PathList")
      .ScriptModule("AppFramework")
      .SceneField("names", &ReadPathNames)
      .SceneField("monos", &ReadPaths)
      .Property<&PathList::worldPosition, &PathList::worldPosition>("worldPosition", kSceneOnly);

  table.Describe<PositionSign, engine::Component>("PositionSign")
      .ScriptModule("AppFramework")
      .Property<&PositionSign::objectSettingsFoldout, &PositionSign::set_objectSettingsFoldout>("objectSettingsFoldout",
                                                                                              kSaved)
      .SceneField("Signs", &ReadSigns);

  using E = Emitter;
  table.Describe<E, engine::Component>("Emitter")
      .ScriptModule("AppFramework")
      .Property<&E::delaytime, &E::delaytime>("delaytime", kSceneOnly)
      .Property<&E::initDelay, &E::initDelay>("initDelay", kSceneOnly)
      .Property<&E::speed, &E::speed>("speed", kSceneOnly)
      .Property<&E::event_id, &E::event_id>("event_id", kSceneOnly)
      .Property<&E::path_idx, &E::path_idx>("path_idx", kSceneOnly)
      .Property<&E::supplement_id, &E::supplement_id>("supplement_id", kSceneOnly)
      .SceneField("Fishes", &ReadFishes)
      .Property<&E::limitType, &E::limitType>("limitType", kSceneOnly)
      .Property<&E::lively_ratio, &E::lively_ratio>("lively_ratio", kSceneOnly)
      .Property<&E::path, &E::path>("path", kSceneOnly)
      .Property<&E::fish, &E::fish>("fish", kSceneOnly)
      .Property<&E::fish_count, &E::fish_count>("fish_count", kSceneOnly)
      .Property<&E::fish_parent, &E::fish_parent>("fish_parent", kSceneOnly)
      .Property<&E::yunsu, &E::yunsu>("yunsu", kSceneOnly)
      .Property<&E::debugspeed, &E::debugspeed>("debugspeed", kSceneOnly)
      .Property<&E::minTimeScale, &E::minTimeScale>("minTimeScale", kSceneOnly)
      .Property<&E::minSpeedAnim, &E::minSpeedAnim>("minSpeedAnim", kSceneOnly)
      .Property<&E::maxTimeScale, &E::maxTimeScale>("maxTimeScale", kSceneOnly)
      .Property<&E::maxSpeedAnim, &E::maxSpeedAnim>("maxSpeedAnim", kSceneOnly)
      .Property<&E::accelerate, &E::accelerate>("accelerate", kSceneOnly)
      .Property<&E::accelerateAdd, &E::accelerateAdd>("accelerateAdd", kSceneOnly)
      .Property<&E::accelerateTickTime, &E::accelerateTickTime>("accelerateTickTime", kSceneOnly)
      .Property<&E::maxSpeedFrame, &E::maxSpeedFrame>("maxSpeedFrame", kSceneOnly)
      .Property<&E::totalFrame, &E::totalFrame>("totalFrame", kSceneOnly)
      .Property<&E::frameCountEverySecond, &E::frameCountEverySecond>("frameCountEverySecond", kSceneOnly);

  // Its list holds only what callers put into it at run time: nothing is saved.
  table.Describe<ExportEmitter, engine::Component>("ExportEmitter").ScriptModule("AppFramework");
}

}  // namespace AppFramework
