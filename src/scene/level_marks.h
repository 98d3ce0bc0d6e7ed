#pragma once
// The data components a level's scene carries around its swim paths:
//   PathList       swim paths looked up by name, the name map filled lazily as names are met
//   PositionSign   named positions (SignInfo marks) for the scripts (bound: position_sign_lua)
//   Emitter        one emitter's settings with its FishInfo entries; InvokeDo turns a
//                  repeating action into an engine task
//   ExportEmitter  a run-time list of named emitter references (EmitterGroup)
// None of them has per-frame behaviour.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/task.h"
#include "platform/engine/objects/transform.h"
#include "scene/fish_path.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class PathList : public engine::Component {
 public:
  PathList() = default;
  std::string TypeName() const override { return "PathList"; }

  // Both supplied by the scene; a missing list counts as empty.
  std::optional<std::vector<std::string>> names;
  std::optional<std::vector<engine::Handle<FishPath::Path>>> monos;
  std::map<std::string, engine::Handle<engine::Object>> name2mono_map;
  bool worldPosition = false;

  int Length() const { return monos ? static_cast<int>(monos->size()) : 0; }
  // Entry `index` of monos; nothing when out of range.
  engine::Object* Get(int index) const;
  // The path of that name: from the map when it is still present, else by scanning on.
  engine::Object* Get(const std::string& name);
  engine::Object* findObject(const std::string& name);
  int scanIndex() const { return scan_index_; }

 private:
  int scan_index_ = 0;
};

// A named position; the name may be nil (a new mark has none).
struct SignInfo {
  std::optional<std::string> name;
  engine::Vector3 localPosition{0, 0, 0};
};

using SignInfoList = std::vector<std::shared_ptr<SignInfo>>;

class PositionSign : public engine::Component {
 public:
  PositionSign() = default;
  std::string TypeName() const override { return "PositionSign"; }

  bool objectSettingsFoldout() const { return m_objectSettingsFoldout; }
  void set_objectSettingsFoldout(bool v) { m_objectSettingsFoldout = v; }
  // The component's own list (shared, never copied); the setter adopts the caller's list.
  const std::shared_ptr<SignInfoList>& Signs() const { return m_signs; }
  void set_Signs(std::shared_ptr<SignInfoList> list) { m_signs = list ? std::move(list) : std::make_shared<SignInfoList>(); }

 private:
  bool m_objectSettingsFoldout = false;
  std::shared_ptr<SignInfoList> m_signs = std::make_shared<SignInfoList>();
};

struct FishInfo {
  int id = 0;
  int count = 0;
};

// What a repeated action returns: a wait for the task runner, or nothing to end the task.
using YieldInstruction = std::optional<engine::WaitForSeconds>;
using YieldAction = std::function<YieldInstruction()>;

class Emitter : public engine::Component {
 public:
  Emitter() = default;
  std::string TypeName() const override { return "Emitter"; }

  float delaytime = 1;
  float initDelay = 0;
  float speed = 0;
  float event_id = 0;
  int path_idx = 0;
  int supplement_id = 0;
  bool limitType = false;
  float lively_ratio = 0;
  engine::Handle<FishPath::Path> path;
  engine::Handle<engine::GameObject> fish;
  int fish_count = 1;
  engine::Handle<engine::Transform> fish_parent;
  bool yunsu = false;
  float debugspeed = 50;
  float minTimeScale = 0;
  std::string minSpeedAnim;
  float maxTimeScale = 1;
  std::string maxSpeedAnim;
  float accelerate = 0;
  float accelerateAdd = 0;
  float accelerateTickTime = 0.25f;
  int maxSpeedFrame = 10;
  int totalFrame = 50;
  int frameCountEverySecond = 30;

  const std::shared_ptr<std::vector<FishInfo>>& Fishes() const { return m_fishes; }
  void set_Fishes(std::shared_ptr<std::vector<FishInfo>> list) {
    m_fishes = list ? std::move(list) : std::make_shared<std::vector<FishInfo>>();
  }

  // A task that calls the action, waits for what it returns and repeats, until it returns
  // nothing. Without an action the task ends with an error line at its first step.
  engine::Task InvokeDo(YieldAction action);

 private:
  std::shared_ptr<std::vector<FishInfo>> m_fishes = std::make_shared<std::vector<FishInfo>>();
};

struct EmitterGroup {
  std::string name;
  engine::Handle<Emitter> emitter;
};

class ExportEmitter : public engine::Component {
 public:
  ExportEmitter() = default;
  std::string TypeName() const override { return "ExportEmitter"; }
  const std::shared_ptr<std::vector<EmitterGroup>>& Emitters() const { return emitters_; }
  void set_Emitters(std::shared_ptr<std::vector<EmitterGroup>> list) {
    emitters_ = list ? std::move(list) : std::make_shared<std::vector<EmitterGroup>>();
  }

 private:
  std::shared_ptr<std::vector<EmitterGroup>> emitters_ = std::make_shared<std::vector<EmitterGroup>>();
};

// Describes PathList, PositionSign, Emitter and ExportEmitter in the class table. Scene files
// give PathList "names" (texts), "monos" (references to objects with a Path; one that names no
// such object stays empty) and worldPosition; PositionSign objectSettingsFoldout and "Signs",
// the marks [{"name": ..., "localPosition": [x, y, z]}]; Emitter every field above, its
// FishInfo entries as "Fishes" [{"id": n, "count": n}], references for path, fish (a scene
// object) and fish_parent (a transform). ExportEmitter saves nothing.
void DescribeLevelMarks(engine::ClassTable& table);

}  // namespace AppFramework
