/*
 * Computes the framework folder's path from the current device on each call, and puts the AppConst
 * settings back to their starting values.
 */
#include "base/app_const.h"

#include "platform/engine/files/device.h"

namespace AppFramework {

std::string AppConst::FrameworkRoot() {
  return engine::Device::Current().dataPath() + "/" + AppName;
}

// These values repeat the initialisers in app_const.h, so change a default in both places.
void AppConst::ResetToDefaults() {
  DebugMode = true;
  IsOpenUpdate = false;
  LuaByteCode = false;
  PbxorKey = kDefaultPbxorKey;
  AppName = "AppFramework";
  ExtName = kDefaultExtName;
  AssetDir = "StreamingAssets";
  Dependence_file = "StreamingAssets.bytes";
  LuaTempDir = "Lua/";
  path2md5_Map.reset();
  md52path_Map.reset();
  ConfName = "config.json";
  LuaPath = "lua";
  PbPath = "pb";
  ResPath = "res";
  DebugLuaDir.reset();
  DebugPbDir.reset();
  DebugResDir.reset();
  agent_name.reset();
}

}  // namespace AppFramework
