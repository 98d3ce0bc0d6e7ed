// Util: finding and loading the protocol-buffer data files.
//
// The data files are XOR-masked with AppConst::PbxorKey, both the unpacked copies in the data
// folder and the built-in copies among the engine's text resources; the development folder
// holds them plain. Never log the key.
#include <filesystem>
#include <stdexcept>

#include "base/app_const.h"
#include "base/file_util.h"
#include "base/safe_path.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/text_resources.h"
#include "resources/util.h"

namespace AppFramework {
namespace {

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::optional<std::string> Util::SearchPbFilePath(std::string_view file) {
  std::string relative = AppConst::PbPath + "/" + std::string(file);
  if (const auto& map = AppConst::path2md5_Map) {
    const auto it = map->find(relative);
    if (it == map->end()) {
      throw std::runtime_error("SearchPbFilePath: the name map has no entry for '" + relative + "'");
    }
    relative = it->second;
  }
  // The name (a script's, or the name map's stored name) stays inside the data folder.
  std::string path;
  try {
    path = ConfinedPath(DataPath(), relative).string();
  } catch (const UnsafePathError& e) {
    throw std::runtime_error(std::string("SearchPbFilePath: ") + e.what());
  }
  if (!IsFile(path)) return std::nullopt;
  return path;
}

LuaByteBuffer Util::LoadPbString(std::string_view name) {
  if (AppConst::DebugMode) {
    if (!AppConst::DebugPbDir) {
      throw std::runtime_error("LoadPbString: no development folder for data files is set");
    }
    const std::string path = *AppConst::DebugPbDir + std::string(name);
    if (!IsFile(path)) throw std::runtime_error("LoadPbString: no data file at '" + path + "'");
    return LuaByteBuffer(ReadFileBytes(path));
  }
  Bytes masked;
  if (const auto path = SearchPbFilePath(engine::AsciiLower(name) + ".bytes")) {
    masked = ReadFileBytes(*path);
  } else {
    const std::string resource = AppConst::PbPath + "/" + std::string(name);
    auto text = engine::TextResources::Load(resource);
    if (!text) {
      throw std::runtime_error("LoadPbString: no data file '" + std::string(name) +
                               "' in the data folder or the built-in resources");
    }
    masked.assign(text->begin(), text->end());
  }
  return LuaByteBuffer(xor_(masked, AppConst::PbxorKey));
}

}  // namespace AppFramework
