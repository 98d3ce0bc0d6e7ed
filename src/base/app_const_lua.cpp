#include "base/app_const_lua.h"

#include <memory>
#include <optional>

#include "base/app_const.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using MapValue = std::optional<AppConst::NameMap>;

template <AppConst::NameMapPtr* M>
MapValue GetMap() {
  if (!*M) return std::nullopt;
  return **M;
}

template <AppConst::NameMapPtr* M>
void SetMap(MapValue value) {
  *M = value ? std::make_shared<AppConst::NameMap>(std::move(*value)) : nullptr;
}

}  // namespace

void BindAppConst(luart::LuaState& state) {
  using A = AppConst;
  luart::Module(state, "AppFramework")
      .Class<AppConst>("AppConst")
      .StaticProperty<&A::DebugMode, &A::DebugMode>("DebugMode")
      .StaticProperty<&A::IsOpenUpdate, &A::IsOpenUpdate>("IsOpenUpdate")
      .StaticProperty<&A::LuaByteCode, &A::LuaByteCode>("LuaByteCode")
      .StaticProperty<&A::PbxorKey, &A::PbxorKey>("PbxorKey")
      .StaticProperty<&A::AppName, &A::AppName>("AppName")
      .StaticProperty<&A::ExtName, &A::ExtName>("ExtName")
      .StaticProperty<&A::AssetDir, &A::AssetDir>("AssetDir")
      .StaticProperty<&A::Dependence_file, &A::Dependence_file>("Dependence_file")
      .StaticProperty<&A::LuaTempDir, &A::LuaTempDir>("LuaTempDir")
      .StaticProperty<&GetMap<&A::path2md5_Map>, &SetMap<&A::path2md5_Map>>("path2md5_Map")
      .StaticProperty<&GetMap<&A::md52path_Map>, &SetMap<&A::md52path_Map>>("md52path_Map")
      .StaticProperty<&A::ConfName, &A::ConfName>("ConfName")
      .StaticProperty<&A::LuaPath, &A::LuaPath>("LuaPath")
      .StaticProperty<&A::PbPath, &A::PbPath>("PbPath")
      .StaticProperty<&A::ResPath, &A::ResPath>("ResPath")
      .StaticProperty<&A::DebugLuaDir, &A::DebugLuaDir>("DebugLuaDir")
      .StaticProperty<&A::DebugPbDir, &A::DebugPbDir>("DebugPbDir")
      .StaticProperty<&A::DebugResDir, &A::DebugResDir>("DebugResDir")
      .StaticProperty<&A::agent_name, &A::agent_name>("agent_name")
      .StaticProperty<&A::FrameworkRoot>("FrameworkRoot");
}

}  // namespace AppFramework
