#include "core/boot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "core/game_begin.h"
#include "core/game_manager.h"
#include "base/safe_path.h"
#include "platform/engine/application.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_reader.h"
#include "platform/engine/settings.h"
#include "platform/engine/text_resources.h"
#include "platform/engine/web_request.h"
#include "platform/engine/web_texture.h"
#include "resources/util.h"
#include "sdk/apps_flyer_client_callback.h"

namespace fs = std::filesystem;

namespace AppFramework {
namespace {

constexpr const char* kPackedListName = "files.txt.zip.bytes";
constexpr const char* kListName = "files.txt";
constexpr const char* kPendingListName = "needunzipfile.txt";

bool OnAndroid() { return engine::Device::Current().platform() == engine::RuntimePlatform::AndroidPlayer; }

std::string TrimmedCopy(std::string_view text) { return std::string(Trim(text)); }

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The outcome of reading one packaged file through a web request.
struct Fetched {
  bool ok = false;
  // The entry is not in the package (as opposed to an entry that could not be read).
  bool missing = false;
  std::vector<uint8_t> bytes;
  std::string error;
};

// `url` must outlive the call: the callers await it at once, with named strings (see task.h on
// temporaries in co_await expressions).
engine::Task Fetch(const std::string& url, Fetched& out) {
  auto request = engine::WebRequest::Get(url);
  auto operation = request->SendWebRequest();
  co_await operation;
  out.ok = request->result() == engine::WebRequestResult::Success;
  out.missing = request->result() == engine::WebRequestResult::ConnectionError;
  out.bytes = request->data();
  out.error = request->error();
  request->Dispose();
}

// The packaged configuration.
struct PackagedConfig {
  int32_t main_version = 0;
  std::string unzip_bg = "unzip_bg.jpg";
  std::optional<bool> origin_unzip;
};

// Parses the configuration; returns an error text naming `source`, or nothing.
std::optional<std::string> ParseConfig(const std::string& text, const std::string& source, PackagedConfig& out) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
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
  return std::nullopt;
}

// The version recorded in a configuration copy, when it is readable.
std::optional<int32_t> VersionOfCopy(const std::string& path) {
  if (!fs::exists(path)) return std::nullopt;
  try {
    PackagedConfig config;
    if (ParseConfig(AsText(ReadFileBytes(path)), path, config)) return std::nullopt;
    return config.main_version;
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

std::vector<uint8_t> Unmask(std::vector<uint8_t> bytes, bool use_xor, const std::string& key) {
  if (!use_xor) return bytes;
  return Util::xor_(bytes, key);
}

// Flushes everything written under `folder` to disk (one call for the whole unpack).
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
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
  nameMapFile_ = Util::md5(AppConst::PbxorKey) + ".bytes";
  if (!game_is_first) return;
  if (GameBegin* settings = gb.get()) settings->setAppConfig();
  AppsFlyerClientCallBack::getAppsFlyerClientCallBack();
}

void Main::Start() {
  if (!CheckReferences()) return;
  StartCoroutine(CheckMainVersionRoutine());
}

void Main::OnDestroy() {
  StopAllCoroutines();
  SavePendingList();
}

void Main::Fail(const std::string& message) {
  if (phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  engine::Log::Error("start-up failed: " + message);
  engine::Application::Fail(message);
}

engine::Task Main::CheckMainVersionRoutine() {
  const bool last_game_is_first = game_is_first;
  if (last_game_is_first) {
    game_is_first = false;
    co_await engine::EndOfFrame{};
  }
  phase_ = Phase::Checking;
  if (!check_unzip) {
    EndOfStartup();
    co_return;
  }
  const std::string content = Util::AppContentPath();
  const std::string config_path = content + AppConst::ConfName;
  std::string config_text;
  std::string config_source = config_path;
  if (OnAndroid()) {
    const std::string copy_path = Util::ConfigPath() + AppConst::ConfName;
    if (last_game_is_first || !fs::exists(copy_path)) {
      Fetched fetched;
      co_await Fetch(config_path, fetched);
      if (!fetched.ok) {
        Fail(config_path + ": cannot read the packaged configuration (" + fetched.error + ")");
        co_return;
      }
      config_text = AsText(fetched.bytes);
      co_await engine::NextFrame{};
    } else {
      config_source = copy_path;
      try {
        config_text = AsText(ReadFileBytes(copy_path));
      } catch (const std::exception& e) {
        Fail(e.what());
        co_return;
      }
    }
  } else {
    if (!fs::exists(config_path)) {
      Fail(config_path + ": the packaged configuration is missing");
      co_return;
    }
    try {
      config_text = AsText(ReadFileBytes(config_path));
    } catch (const std::exception& e) {
      Fail(e.what());
      co_return;
    }
  }
  PackagedConfig config;
  if (auto error = ParseConfig(config_text, config_source, config)) {
    Fail(*error);
    co_return;
  }
  if (config.origin_unzip) OriginUnzip = *config.origin_unzip;

  engine::Settings& settings = engine::Device::Current().settings();
  const int stored = settings.HasKey("main_version") ? settings.GetInt("main_version", -1) : -1;
  if (stored == config.main_version || AppConst::DebugMode) {
    EndOfStartup();
    co_return;
  }

  // The unpacking screen.
  if (last_game_is_first) SetEnabled(unzip_bg, true);
  std::string picture = content + config.unzip_bg;
  if (!OnAndroid()) picture = "file://" + picture;
  {
    auto request = engine::WebRequestTexture::GetTexture(picture);
    auto operation = request->SendWebRequest();
    co_await operation;
    std::string why;
    if (auto texture = engine::DownloadHandlerTexture::GetContent(*request, &why)) {
      if (engine::ui::Image* bg = unzip_bg.get()) bg->AdoptSprite(engine::MakeOwnedSprite(std::move(texture), {0, 0}));
    } else {
      engine::Log::Warning(picture + ": no background picture (" + why + ")");
    }
    request->Dispose();
  }
  SetEnabled(logo, false);
  SetEnabled(loadingbar_di, true);
  SetEnabled(loadingbar_image, true);
  SetEnabled(unzip_text, true);

  // Resume an interrupted unpack only when it was an unpack of this very package version;
  // otherwise start afresh, so an older package's half unpack is never finished with this
  // package's files.
  const std::string data_path = Util::DataPath();
  const std::string pending_path = data_path + kPendingListName;
  const fs::path device_root = engine::Device::Current().root();
  bool resume = fs::exists(pending_path);
  if (resume) {
    std::optional<int32_t> copied = VersionOfCopy(Util::ConfigPath() + AppConst::ConfName);
    if (copied != config.main_version) {
      engine::Log::Warning(pending_path + " is left from an unpack of another package version; unpacking afresh");
      resume = false;
    }
  }
  if (!resume) {
    try {
      RemoveAllWithin(device_root, data_path);
      RemoveAllWithin(device_root, Util::TempPath());
    } catch (const std::exception& e) {
      Fail(std::string("cannot clear the data folder: ") + e.what());
      co_return;
    }
  }
  co_await CopyConfigFileRoutine();
  if (phase_ == Phase::Failed) co_return;
  co_await UnpackByFileListRoutine();
  if (phase_ == Phase::Failed) co_return;

  settings.SetInt("main_version", config.main_version);
  settings.SetInt("main_version_is_new", 1);
  settings.Save();
  EndOfStartup();
}

engine::Task Main::CopyConfigFileRoutine() {
  const std::string config_folder = Util::ConfigPath();
  const std::string target = TrimmedCopy(config_folder + AppConst::ConfName);
  const std::string source = TrimmedCopy(Util::AppContentPath() + AppConst::ConfName);
  try {
    fs::create_directories(fs::path(target).parent_path());
  } catch (const std::exception& e) {
    Fail(std::string("cannot create the configuration folder: ") + e.what());
    co_return;
  }
  RemoveStaleTempFiles(fs::path(target).parent_path().string(), false);
  if (!OnAndroid()) {
    try {
      WriteFileAtomic(target, ReadFileBytes(source));
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    co_return;
  }
  // The package is read through web requests: try once a frame until one attempt succeeds.
  while (true) {
    Fetched fetched;
    co_await Fetch(source, fetched);
    if (fetched.ok) {
      try {
        WriteFileAtomic(target, fetched.bytes);
      } catch (const std::exception& e) {
        Fail(e.what());
        co_return;
      }
      co_await engine::EndOfFrame{};
      co_return;
    }
    // The next request completes in the next frame at the earliest: one attempt a frame.
    engine::Log::Warning(source + ": copying the configuration failed (" + fetched.error + "); trying again");
  }
}

engine::Task Main::UnpackByFileListRoutine() {
  if (AppConst::DebugMode) co_return;
  phase_ = Phase::Unpacking;
  const std::string data_path = Util::DataPath();
  const std::string content = Util::AppContentPath();
  try {
    fs::create_directories(data_path);
  } catch (const std::exception& e) {
    Fail(std::string("cannot create the data folder: ") + e.what());
    co_return;
  }
  // A kill during an earlier unpack may have left temporary files of interrupted writes.
  RemoveStaleTempFiles(data_path, true);

  // 1. The name map, copied into the data folder.
  const std::string map_copy = data_path + nameMapFile_;
  if (OnAndroid()) {
    Fetched fetched;
    const std::string map_source = content + nameMapFile_;
    co_await Fetch(map_source, fetched);
    if (fetched.ok) {
      try {
        WriteFileAtomic(map_copy, fetched.bytes);
      } catch (const std::exception& e) {
        Fail(e.what());
        co_return;
      }
      path2md5_Map = std::make_shared<AppConst::NameMap>();
    }
  } else if (fs::exists(content + nameMapFile_)) {
    try {
      WriteFileAtomic(map_copy, ReadFileBytes(content + nameMapFile_));
    } catch (const std::exception& e) {
      Fail(e.what());
      co_return;
    }
    path2md5_Map = std::make_shared<AppConst::NameMap>();
  }
  if (path2md5_Map) {
    try {
      *path2md5_Map = ParseNameMap(AsText(ReadFileBytes(map_copy)), map_copy);
    } catch (const std::exception& e) {
      Fail(e.what());
      co_return;
    }
    auto it = path2md5_Map->find("usexor");
    useXor_ = it != path2md5_Map->end() && it->second == "True";
    for (const char* key : {"usexor", kPackedListName}) {
      if (!path2md5_Map->count(key)) {
        Fail(map_copy + ": the name map has no entry \"" + key + "\"");
        co_return;
      }
    }
    for (const auto& [path, stored] : *path2md5_Map) {
      if (path == "usexor") continue;
      std::string reason;
      if (!IsSafeRelativePath(stored, &reason)) {
        Fail(map_copy + ": the stored name of '" + path + "' is refused: " + UnsafePathError(stored, reason).what());
        co_return;
      }
    }
  }

  // 2. The file list, unpacked from the packed list unless a list is already there.
  std::string packed_name = kPackedListName;
  if (path2md5_Map) packed_name = path2md5_Map->at(kPackedListName);
  const std::string packed_source = content + packed_name;
  const std::string unmasked_copy = data_path + kPackedListName;
  const std::string list_path = data_path + kListName;
  const std::string pending_path = data_path + kPendingListName;
  if (!fs::exists(list_path)) {
    std::error_code ignored;
    fs::remove(unmasked_copy, ignored);
    std::optional<std::vector<uint8_t>> packed;
    if (OnAndroid()) {
      Fetched fetched;
      co_await Fetch(packed_source, fetched);
      if (fetched.ok) packed = std::move(fetched.bytes);
      co_await engine::NextFrame{};
    } else if (fs::exists(packed_source)) {
      try {
        packed = ReadFileBytes(packed_source);
      } catch (const std::exception& e) {
        engine::Log::Warning(e.what());
      }
    }
    if (!packed) {
      if (auto builtin = engine::TextResources::Load("files.txt.zip")) {
        engine::Log::Info("the package has no packed file list; using the built-in one");
        packed = std::vector<uint8_t>(builtin->begin(), builtin->end());
      }
    }
    if (!packed) {
      Fail(packed_source + ": the packed file list is missing, and there is no built-in one");
      co_return;
    }
    try {
      WriteFileAtomic(unmasked_copy, Unmask(std::move(*packed), useXor_, packed_name));
      Util::DecompressFileLZMA(unmasked_copy, list_path);
    } catch (const std::exception& e) {
      Fail(std::string("cannot unpack the file list: ") + e.what());
      co_return;
    }
  }
  if (!fs::exists(pending_path)) {
    try {
      WriteFileAtomic(pending_path, ReadFileBytes(list_path));
    } catch (const std::exception& e) {
      Fail(e.what());
      co_return;
    }
  }
  engine::Log::Info("使用解压文件方式,等待解压文件!");

  // 3. The files still to copy; every path is checked before anything is copied.
  try {
    pendingFiles_ = PendingFiles::Parse(AsText(ReadFileBytes(pending_path)), pending_path);
    for (const std::string& path : pendingFiles_.Paths()) {
      std::string reason;
      if (!IsSafeRelativePath(path, &reason)) throw UnsafePathError(path, reason);
      if (path2md5_Map && !path2md5_Map->count(path))
        throw FileListError(map_copy + ": the name map has no entry for '" + path + "'");
    }
  } catch (const std::exception& e) {
    pendingFiles_.Clear();
    Fail(pending_path + ": " + e.what());
    co_return;
  }
  need_unzip_count_ = pendingFiles_.size();
  savePendingOnDestroy_ = false;
  if (pendingFiles_.empty()) co_return;
  savePendingOnDestroy_ = true;
  for (const std::string& path : pendingFiles_.Paths()) StartCoroutine(CopyPackedFileRoutine(path));
  if (pendingFiles_.empty()) {
    SavePendingList();
    co_return;
  }
  while (true) {
    engine::Log::Info("剩余" + std::to_string(pendingFiles_.size()) + "个文件需要解压");
    progress_ = 1.0f - static_cast<float>(pendingFiles_.size()) / static_cast<float>(need_unzip_count_);
    if (engine::ui::Image* bar = loadingbar_image.get()) bar->set_fillAmount(progress_);
    co_await engine::EndOfFrame{};
    if (pendingFiles_.empty()) {
      SyncFolder(data_path);
      SavePendingList();
      co_return;
    }
    if (copies_failed_ > 0 && copies_running_ == 0) {
      // Keep what is left for the next start, which resumes.
      SavePendingList();
      Fail(std::to_string(copies_failed_) + " packaged files could not be copied; the next start resumes");
      co_return;
    }
  }
}

engine::Task Main::CopyPackedFileRoutine(std::string path) {
  ++copies_running_;
  struct Running {
    int& count;
    ~Running() { --count; }
  } running{copies_running_};

  const std::string stored = path2md5_Map ? path2md5_Map->at(path) : path;
  const std::string source = TrimmedCopy(Util::AppContentPath() + stored);
  const std::string target_name = (OriginUnzip && path2md5_Map) ? path2md5_Map->at(path) : path;
  fs::path target;
  try {
    target = ConfinedPath(Util::DataPath(), TrimmedCopy(target_name));
    fs::create_directories(target.parent_path());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("cannot copy '") + path + "': " + e.what());
    ++copies_failed_;
    co_return;
  }
  while (freeCopySlots_ < 1) co_await engine::EndOfFrame{};

  if (OnAndroid()) {
    --freeCopySlots_;
    Fetched fetched;
    co_await Fetch(source, fetched);
    ++freeCopySlots_;
    if (!fetched.ok && fetched.missing) {
      engine::Log::Warning("the packaged file '" + path + "' is missing from the package; skipped");
      pendingFiles_.Remove(path);
      co_return;
    }
    if (!fetched.ok) {
      // A damaged entry: keep it pending, so the next start tries again.
      engine::Log::Error("cannot read the packaged file '" + path + "' (" + fetched.error + ")");
      ++copies_failed_;
      co_return;
    }
    try {
      WriteFileAtomic(target.string(), Unmask(std::move(fetched.bytes), useXor_, stored), FileSync::None);
    } catch (const std::exception& e) {
      engine::Log::Error("cannot write '" + target.string() + "': " + e.what());
      ++copies_failed_;
      co_return;
    }
    co_await engine::EndOfFrame{};
    pendingFiles_.Remove(path);
    co_return;
  }

  std::error_code ignored;
  fs::remove(target, ignored);
  fs::path source_path;
  try {
    source_path = ConfinedPath(Util::AppContentPath(), TrimmedCopy(stored));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("cannot copy '") + path + "': " + e.what());
    ++copies_failed_;
    co_return;
  }
  if (!fs::exists(source_path)) {
    engine::Log::Warning("the packaged file '" + path + "' is missing from the package; skipped");
    pendingFiles_.Remove(path);
    co_return;
  }
  --freeCopySlots_;
  bool copied = true;
  try {
    WriteFileAtomic(target.string(), Unmask(ReadFileBytes(source_path.string()), useXor_, stored), FileSync::None);
  } catch (const std::exception& e) {
    engine::Log::Error("cannot copy '" + path + "': " + e.what());
    copied = false;
  }
  if (!copied) {
    ++freeCopySlots_;
    ++copies_failed_;
    co_return;
  }
  co_await engine::EndOfFrame{};
  ++freeCopySlots_;
  pendingFiles_.Remove(path);
}

void Main::SavePendingList() {
  if (!savePendingOnDestroy_) return;
  savePendingOnDestroy_ = false;
  const std::string pending_path = Util::DataPath() + kPendingListName;
  try {
    if (pendingFiles_.empty()) {
      std::error_code ignored;
      fs::remove(pending_path, ignored);
      return;
    }
    std::string text = pendingFiles_.Serialize();
    WriteFileAtomic(pending_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("cannot save the list of files still to unpack: ") + e.what());
  }
}

void Main::PublishNameMaps() {
  if (!OriginUnzip) return;
  if (path2md5_Map) {
    AppConst::path2md5_Map = path2md5_Map;
  } else {
    const std::string map_copy = Util::DataPath() + nameMapFile_;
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
    auto reversed = std::make_shared<AppConst::NameMap>();
    for (const auto& [path, stored] : *AppConst::path2md5_Map) (*reversed)[stored] = path;
    AppConst::md52path_Map = reversed;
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
  try {
    GameBegin::Init();
  } catch (const std::exception& e) {
    Fail(e.what());
    return;
  }
  if (GameManager* manager = GameManager::Instanse()) manager->OnResourceInited();
}

void RegisterBootComponents(engine::ComponentRegistry& registry) {
  registry.Register<Main>("Main")
      .Field("loadingbar_di", &Main::loadingbar_di)
      .Field("loadingbar_image", &Main::loadingbar_image)
      .Field("unzip_text", &Main::unzip_text)
      .Field("unzip_bg", &Main::unzip_bg)
      .Field("logo", &Main::logo)
      .Field("check_unzip", &Main::check_unzip)
      .Field("gb", &Main::gb);
  registry.Register<GameBegin>("GameBegin")
      .Field("DebugMode", &GameBegin::DebugMode)
      .Field("IsOpenUpdate", &GameBegin::IsOpenUpdate)
      .Field("ConfName", &GameBegin::ConfName);
}

}  // namespace AppFramework
