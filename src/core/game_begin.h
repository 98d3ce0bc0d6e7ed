#pragma once
// GameBegin: the start-up settings of the boot scene, and the installation of the managers.
#include <string>

#include "base/app_const.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class GameBegin : public engine::Component {
 public:
  // ---- scene settings (initial values: the AppConst defaults when constructed)
  bool DebugMode = AppConst::DebugMode;
  bool IsOpenUpdate = AppConst::IsOpenUpdate;
  std::string ConfName = AppConst::ConfName;

  // Copies the settings into AppConst and sets the three development folders to the
  // application data path + "/GameRes/" + folder + "/".
  void setAppConfig();

  // Keeps the "GameManager" object across scene loads (its root, when it is not one) and adds
  // the managers to it, in this order: LocationManager, WebRequestManager, TimerManager,
  // LuaManager, ResourceManager, GameManager. Throws std::runtime_error when the scene has no
  // active object named "GameManager". Does nothing while the managers of an earlier Init are
  // alive (GameRuns): the game has one set of managers and one Lua state, however often the
  // boot scene is loaded or a script calls Init.
  static void Init();

  // True while a GameManager installed by Init is alive: the game has started and runs on the
  // kept managers.
  static bool GameRuns();

  // The scene object named "GameManager", looked up on first use and cached until a GameBegin
  // component is destroyed; nullptr when there is none.
  static engine::GameObject* AppGameManager();

 protected:
  void OnDestroy() override;

 private:
  std::string LuaPath = AppConst::LuaPath;
  std::string PbPath = AppConst::PbPath;
  std::string ResPath = AppConst::ResPath;
  static inline engine::Handle<engine::GameObject> app_game_manager_;
};

// Describes GameBegin in the class table, its whole face for scripts too: DebugMode,
// IsOpenUpdate and ConfName are saved with the scene; setAppConfig is callable by name; Init
// and AppGameManager are class-wide.
void DescribeGameBegin(engine::ClassTable& table);

}  // namespace AppFramework
