/*
 * Carries the boot scene's settings into the process-wide AppConst values and puts the managers on
 * one scene object that outlives scene loads. Init first asks GameRuns, then takes the object
 * through AppGameManager, whose cached handle is static and so shared by all GameBegin components.
 * DescribeGameBegin exposes the settings and entry points by name.
 */
#include "core/game_begin.h"

#include <stdexcept>

#include "core/game_manager.h"
#include "core/lua_manager.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_manager.h"
#include "resources/location_manager.h"
#include "resources/resource_manager.h"
#include "resources/timer_manager.h"
#include "resources/web_request_manager.h"

namespace AppFramework {

void GameBegin::setAppConfig() {
  const std::string data_path = engine::Device::Current().dataPath();
  // With the data path "/d" and a folder "x" the result is "/d/GameRes/x/"; the closing slash lets
  // a file name be appended directly.
  AppConst::DebugLuaDir = data_path + "/GameRes/" + LuaPath + "/";
  AppConst::DebugPbDir = data_path + "/GameRes/" + PbPath + "/";
  AppConst::DebugResDir = data_path + "/GameRes/" + ResPath + "/";
  AppConst::DebugMode = DebugMode;
  AppConst::IsOpenUpdate = IsOpenUpdate;
  AppConst::ConfName = ConfName;
}

engine::GameObject* GameBegin::AppGameManager() {
  if (!app_game_manager_) app_game_manager_ = engine::GameObject::Find("GameManager");
  return app_game_manager_.get();
}

bool GameBegin::GameRuns() { return GameManager::Instanse() != nullptr; }

void GameBegin::Init() {
  // This test precedes the lookup, so a repeated call returns without needing the scene object and
  // without adding a second set.
  if (GameRuns()) return;
  engine::GameObject* manager = AppGameManager();
  if (!manager) throw std::runtime_error("the scene has no active object named \"GameManager\"");
  // The managers and the Lua state live for the whole run: no scene load replaces them.
  engine::SceneManager::DontDestroyOnLoad(manager);
  manager->AddComponent<LocationManager>();
  manager->AddComponent<WebRequestManager>();
  manager->AddComponent<TimerManager>();
  manager->AddComponent<LuaManager>();
  manager->AddComponent<ResourceManager>();
  // GameRuns tests for this manager, so it is added after the five others: a true answer then
  // implies they were added too.
  manager->AddComponent<GameManager>();
}

void GameBegin::OnDestroy() { app_game_manager_.reset(); }

void DescribeGameBegin(engine::ClassTable& table) {
  table.Describe<GameBegin, engine::Component>("GameBegin")
      .ScriptModule("AppFramework")
      .Property<&GameBegin::DebugMode, &GameBegin::DebugMode>("DebugMode", engine::kSaved)
      .Property<&GameBegin::IsOpenUpdate, &GameBegin::IsOpenUpdate>("IsOpenUpdate", engine::kSaved)
      .Property<&GameBegin::ConfName, &GameBegin::ConfName>("ConfName", engine::kSaved)
      .Method<&GameBegin::setAppConfig>("setAppConfig")
      .StaticMethod<&GameBegin::Init>("Init")
      .StaticProperty<&GameBegin::AppGameManager>("AppGameManager");
}

}  // namespace AppFramework
