#include "core/boot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/safe_path.h"
#include "core/game_begin.h"
#include "core/game_manager.h"
#include "core/package_reader.h"
#include "core/unpack_names.h"
#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/files/settings.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "resources/util.h"
#include "sdk/apps_flyer_client_callback.h"

namespace fs = std::filesystem;

namespace AppFramework {
namespace {

using engine::AsText;
using engine::Trim;
using engine::TrimmedCopy;

// Parses the configuration; returns an error text naming `source`, or nothing.
std::optional<std::string> ParseConfig(const std::string& text, const std::string& source, Main::PackagedConfig& out) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers out of range ("1e400").
    return source + ": not valid JSON (" + e.what() + ")";
  }
  if (!json.is_object()) return source + ": not a JSON object";
  if (!json.contains("main_version")) return source + ": \"main_version\" is missing";
  const auto& version = json["main_version"];
  if (!version.is_number()) return source + ": \"main_version\" is not a number";
  double value = version.get<double>();
  if (!std::isfinite(value) || std::trunc(value) < std::numeric_limits<int32_t>::min() ||
      std::trunc(value) > std::numeric_limits<int32_t>::max())
    return source + ": \"main_version\" " + version.dump() + " is outside the 32-bit range";
  out.main_version = version.is_number_integer() ? static_cast<int32_t>(version.get<int64_t>())
                                                 : static_cast<int32_t>(std::trunc(value));
  // -1 stands for "no version stored": a package of that version would never be unpacked on
  // its first start.
  if (out.main_version == -1)
    return source + ": \"main_version\" " + version.dump() +
           " is refused: -1 stands for no stored version, so a first start would unpack nothing";
  if (!version.is_number_integer() && std::trunc(value) != value)
    engine::Log::Warning(source + ": \"main_version\" " + version.dump() + " is not a whole number; taken as " +
                         std::to_string(out.main_version));
  if (json.contains("unzip_bg")) {
    if (!json["unzip_bg"].is_string()) return source + ": \"unzip_bg\" is not a text";
    out.unzip_bg = json["unzip_bg"].get<std::string>();
    std::string reason;
    if (!IsSafeRelativePath(out.unzip_bg, &reason))
      return source + ": \"unzip_bg\" is refused: " + UnsafePathError(out.unzip_bg, reason).what();
  }
  if (json.contains("OriginUnzip")) {
    if (!json["OriginUnzip"].is_boolean()) return source + ": \"OriginUnzip\" is not true or false";
    out.origin_unzip = json["OriginUnzip"].get<bool>();
  }
  if (json.contains("unzips")) {
    const auto& parts = json["unzips"];
    if (!parts.is_array()) return source + ": \"unzips\" is not a list";
    for (const auto& part : parts) {
      if (!part.is_string()) return source + ": \"unzips\" holds " + part.dump() + ", which is not a file name";
      const std::string name(Trim(part.get<std::string>()));
      std::string reason;
      if (!IsSafeRelativePath(name, &reason))
        return source + ": the archive part is refused: " + UnsafePathError(name, reason).what();
      out.unzips.push_back(part.get<std::string>());
    }
  }
  return std::nullopt;
}

// Where the configuration is copied to (and read from by a later pass on Android).
std::string ConfigCopyPath() { return TrimmedCopy(Util::ConfigPath() + AppConst::ConfName); }

// The text of a file, or nothing when it is missing or cannot be read.
std::optional<std::string> TextOf(const std::string& path) {
  try {
    if (!fs::exists(path)) return std::nullopt;
    return std::string(AsText(ReadFileBytes(path)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The screen's references are checked when Main starts; one destroyed since is skipped
// rather than dereferenced.
template <class T>
void SetEnabled(const engine::Handle<T>& component, bool enabled) {
  if (T* c = component.get()) c->set_enabled(enabled);
}

template <class T>
void Deactivate(const engine::Handle<T>& component) {
  if (T* c = component.get()) c->gameObject()->SetActive(false);
}

}  // namespace

void Main::ResetProcessState() {
  path2md5_Map.reset();
  game_is_first = true;
  OriginUnzip = true;
}

template <class T>
T* Main::Required(const engine::Handle<T>& handle, const char* field) {
  T* value = handle.get();
  if (!value) Fail(std::string("the boot component's reference \"") + field + "\" is not set");
  return value;
}

bool Main::CheckReferences() {
  return Required(loadingbar_di, "loadingbar_di") && Required(loadingbar_image, "loadingbar_image") &&
         Required(unzip_text, "unzip_text") && Required(unzip_bg, "unzip_bg") && Required(logo, "logo") &&
         Required(gb, "gb");
}

void Main::Awake() {
  // The name-map file depends only on the key, so every boot component names it.
  name_map_file_ = Util::md5(AppConst::PbxorKey) + ".bytes";
  if (!game_is_first) return;
  if (GameBegin* settings = gb.get()) settings->setAppConfig();
  AppsFlyerClientCallBack::getAppsFlyerClientCallBack();
}

void Main::Start() {
  if (!CheckReferences()) return;
  StartCoroutine(CheckMainVersionRoutine());
}

void Main::OnDestroy() {
  // The extraction is told to stop before its task does, so the wait for it is short.
  archive_unpack_.Cancel();
  StopAllCoroutines();
  unpack_.SavePendingList();
}

void Main::Fail(const std::string& message) {
  if (phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  engine::Log::Error("start-up failed: " + message);
  engine::Application::Fail(message);
}

engine::Task Main::CheckMainVersionRoutine() {
  const bool first_pass = game_is_first;
  if (first_pass) {
    game_is_first = false;
    co_await engine::EndOfFrame{};
  }
  phase_ = Phase::Checking;
  if (!check_unzip) {
    EndOfStartup();
    co_return;
  }
  co_await ReadPackagedConfig(first_pass);
  if (phase_ == Phase::Failed) co_return;
  if (!UnpackIsDue()) {
    EndOfStartup();
    co_return;
  }
  co_await ShowUnpackScreen(first_pass);
  co_await PrepareDataFolder();
  if (phase_ == Phase::Failed) co_return;
  co_await CopyConfigFileRoutine();
  if (phase_ == Phase::Failed) co_return;
  if (config_.unzips.empty()) co_await UnpackByFileListRoutine();
  else co_await UnpackFromArchivePartsRoutine(config_.unzips);
  if (phase_ == Phase::Failed) co_return;
  engine::Settings& settings = engine::Device::Current().settings();
  settings.SetInt("main_version", config_.main_version);
  settings.SetInt("main_version_is_new", 1);
  if (!SaveSettings(settings)) co_return;
  EndOfStartup();
}

engine::Task Main::ReadPackagedConfig(bool first_pass) {
  const PackageReader reader = PackageReader::ForThisDevice();
  const std::string& config_name = AppConst::ConfName;
  const std::string config_path = reader.Name(config_name);
  std::string source = config_path;
  // Through requests (Android), a later pass of the process reads the configuration copy.
  const std::string copy_path = Util::ConfigPath() + AppConst::ConfName;
  if (reader.through_requests() && !first_pass && fs::exists(copy_path)) {
    source = copy_path;
    try {
      config_text_ = AsText(ReadFileBytes(copy_path));
    } catch (const std::exception& e) {
      Fail(e.what());
      co_return;
    }
  } else {
    PackageRead read;
    co_await reader.Read(config_name, read);
    if (read.missing()) {
      // Through requests the reason says where the configuration was looked for.
      Fail(config_path + ": the packaged configuration is missing" +
           (reader.through_requests() ? " (" + read.error + ")" : std::string()));
      co_return;
    }
    if (!read.ok()) {
      Fail(config_path + ": cannot read the packaged configuration (" + read.error + ")");
      co_return;
    }
    config_text_ = AsText(read.bytes);
    if (reader.through_requests()) co_await engine::NextFrame{};
  }
  if (auto error = ParseConfig(config_text_, source, config_)) {
    Fail(*error);
    co_return;
  }
  if (config_.origin_unzip) OriginUnzip = *config_.origin_unzip;
}

bool Main::UnpackIsDue() const {
  engine::Settings& settings = engine::Device::Current().settings();
  const int stored = settings.HasKey("main_version") ? settings.GetInt("main_version", -1) : -1;
  return stored != config_.main_version && !AppConst::DebugMode;
}

engine::Task Main::ShowUnpackScreen(bool first_pass) {
  if (first_pass) SetEnabled(unzip_bg, true);
  const PackageReader reader = PackageReader::ForThisDevice();
  const std::string picture = reader.Address(config_.unzip_bg);
  auto request = engine::WebRequestTexture::GetTexture(picture);
  auto operation = request->SendWebRequest();
  co_await operation;
  std::string why;
  if (auto texture = engine::DownloadHandlerTexture::GetContent(*request, &why)) {
    if (engine::ui::Image* bg = unzip_bg.get()) bg->AdoptSprite(engine::MakeOwnedSprite(std::move(texture), {0, 0}));
  } else {
    // Tell a picture the package lacks from one that could not be read or decoded.
    PackageRead probe;
    const std::string& picture_name = config_.unzip_bg;
    co_await reader.Read(picture_name, probe);
    if (probe.missing()) {
      engine::Log::Warning(reader.Name(picture_name) + ": the background picture is not in the package");
    } else {
      engine::Log::Warning(picture + ": no background picture (" + why + ")");
    }
  }
  request->Dispose();
  SetEnabled(logo, false);
  SetEnabled(loadingbar_di, true);
  SetEnabled(loadingbar_image, true);
  SetEnabled(unzip_text, true);
}

engine::Task Main::PrepareDataFolder() {
  const std::string data_path = Util::DataPath();
  const std::string pending_path = data_path + unpack_names::kPendingList;
  bool resume = false;
  if (fs::exists(pending_path)) {
    co_await ResumesInterruptedUnpack(resume);
    if (!resume) {
      engine::Log::Warning(pending_path + " is left from an unpack of another package; unpacking afresh");
    }
  }
  // The stored version claims a complete data folder: it is withdrawn (durably) before the
  // folder first changes and stored again only once this unpack has completed, so an unpack
  // that is interrupted is redone on the next start, whatever package is installed then.
  engine::Settings& settings = engine::Device::Current().settings();
  if (settings.HasKey("main_version")) {
    settings.DeleteKey("main_version");
    if (!SaveSettings(settings)) co_return;
  }
  if (resume) co_return;
  try {
    const fs::path device_root = engine::Device::Current().root();
    RemoveAllWithin(device_root, data_path);
    RemoveAllWithin(device_root, Util::TempPath());
  } catch (const std::exception& e) {
    Fail(std::string("cannot clear the data folder: ") + e.what());
  }
}

engine::Task Main::ResumesInterruptedUnpack(bool& resume) {
  // The interrupted unpack was one of this very package when the copies it kept (the
  // configuration, the name map and the packed file list) are the installed package's, byte
  // for byte; an unpack from archive parts never resumes.
  resume = false;
  if (!config_.unzips.empty() || TextOf(ConfigCopyPath()) != config_text_) co_return;
  co_await FileListUnpack::SameListsAsInstalled(name_map_file_, resume);
}

bool Main::SaveSettings(engine::Settings& settings) {
  try {
    settings.Save();
    return true;
  } catch (const std::exception& e) {
    Fail(std::string("cannot store the packaged version: ") + e.what());
    return false;
  }
}

engine::Task Main::CopyConfigFileRoutine() {
  const std::string target = ConfigCopyPath();
  const std::string source = TrimmedCopy(AppConst::ConfName);
  try {
    fs::create_directories(fs::path(target).parent_path());
  } catch (const std::exception& e) {
    Fail(std::string("cannot create the configuration folder: ") + e.what());
    co_return;
  }
  RemoveStaleTempFiles(fs::path(target).parent_path().string(), false);
  const PackageReader reader = PackageReader::ForThisDevice();
  while (true) {
    PackageRead read;
    co_await reader.Read(source, read);
    if (read.ok()) {
      try {
        // Not synced: a copy lost to a power cut fails the resume check (the unpack then starts
        // afresh), and the completed unpack syncs the file system before the version is stored.
        WriteFileAtomic(target, read.bytes, FileSync::None);
      } catch (const std::exception& e) {
        Fail(e.what());
        co_return;
      }
      if (reader.through_requests()) co_await engine::EndOfFrame{};
      co_return;
    }
    if (!reader.through_requests()) {
      Fail(reader.Name(source) + ": cannot copy the configuration (" + read.error + ")");
      co_return;
    }
    // A request that failed is tried again; the next one completes in the next frame at the
    // earliest: one attempt a frame.
    engine::Log::Warning(reader.Name(source) + ": copying the configuration failed (" + read.error +
                         "); trying again");
  }
}

engine::Task Main::UnpackByFileListRoutine() {
  if (AppConst::DebugMode) co_return;
  phase_ = Phase::Unpacking;
  FileListUnpack::Settings settings;
  settings.name_map_file = name_map_file_;
  settings.origin_unzip = OriginUnzip;
  settings.process_map = &path2md5_Map;
  settings.show_progress = [this](float share) {
    if (engine::ui::Image* bar = loadingbar_image.get()) bar->set_fillAmount(share);
  };
  co_await unpack_.Run(*this, std::move(settings));
  if (unpack_.failure()) Fail(*unpack_.failure());
}

engine::Task Main::UnpackFromArchivePartsRoutine(std::vector<std::string> parts) {
  phase_ = Phase::Unpacking;
  ArchivePartsUnpack::Settings settings;
  settings.show_progress = [this](float share) {
    if (engine::ui::Image* bar = loadingbar_image.get()) bar->set_fillAmount(share);
  };
  co_await archive_unpack_.Run(std::move(parts), std::move(settings));
  if (archive_unpack_.failure()) Fail(*archive_unpack_.failure());
}

void Main::PublishNameMaps() {
  if (!OriginUnzip) return;
  const std::string map_copy = Util::DataPath() + name_map_file_;
  if (path2md5_Map) {
    AppConst::path2md5_Map = path2md5_Map;
  } else {
    if (fs::exists(map_copy)) {
      try {
        AppConst::path2md5_Map =
            std::make_shared<AppConst::NameMap>(ParseNameMap(AsText(ReadFileBytes(map_copy)), map_copy));
      } catch (const std::exception& e) {
        engine::Log::Error(e.what());
      }
    }
  }
  if (AppConst::path2md5_Map) {
    // Read from the map's own lines, so that of two paths with one stored name the one met
    // last wins.
    std::string text;
    try {
      if (fs::exists(map_copy)) text = AsText(ReadFileBytes(map_copy));
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
    try {
      AppConst::md52path_Map =
          std::make_shared<AppConst::NameMap>(ReverseNameMap(*AppConst::path2md5_Map, text, map_copy));
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  }
}

void Main::EndOfStartup() {
  if (!AppConst::DebugMode) PublishNameMaps();
  FinishStartup();
}

void Main::FinishStartup() {
  if (engine::ui::Image* bg = unzip_bg.get()) engine::Destroy(bg);
  SetEnabled(loadingbar_di, true);
  SetEnabled(loadingbar_image, true);
  SetEnabled(unzip_text, true);
  Deactivate(loadingbar_di);
  Deactivate(loadingbar_image);
  if (engine::ui::Text* text = unzip_text.get()) text->set_text("");
  engine::Destroy(gameObject());
  phase_ = Phase::Finished;
  if (GameBegin::GameRuns()) {
    // The boot scene was loaded again while the game runs: the kept managers and their Lua
    // state go on, and this boot component starts no second game.
    engine::Log::Info("the game already runs; the boot scene loaded again starts no second game");
    return;
  }
  try {
    GameBegin::Init();
  } catch (const std::exception& e) {
    Fail(e.what());
    return;
  }
  if (GameManager* manager = GameManager::Instanse()) {
    try {
      manager->OnResourceInited();
    } catch (const std::exception& e) {
      Fail(e.what());
    }
  }
}

void DescribeMain(engine::ClassTable& table) {
  constexpr engine::PropertyFlags kSceneOnly = engine::kSaved | engine::kNoScript;
  // A scene loaded later that leaves one of them unset is refused before it replaces anything
  // (the game goes on); in the first scene Start fails the start-up instead.
  constexpr engine::PropertyFlags kReference = kSceneOnly | engine::kRequired;
  table.Describe<Main, engine::Component>("Main")
      .ScriptModule("AppFramework")
      .Property<&Main::loadingbar_di, &Main::loadingbar_di>("loadingbar_di", kReference)
      .Property<&Main::loadingbar_image, &Main::loadingbar_image>("loadingbar_image", kReference)
      .Property<&Main::unzip_text, &Main::unzip_text>("unzip_text", kReference)
      .Property<&Main::unzip_bg, &Main::unzip_bg>("unzip_bg", kReference)
      .Property<&Main::logo, &Main::logo>("logo", kReference)
      .Property<&Main::check_unzip, &Main::check_unzip>("check_unzip", kSceneOnly)
      .Property<&Main::gb, &Main::gb>("gb", kReference);
}

}  // namespace AppFramework
