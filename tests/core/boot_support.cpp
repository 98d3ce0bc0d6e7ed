/*
 * Supplies the plumbing that lets boot tests run against a device simulated in a temporary folder.
 * A test installs a generated package, loads the boot scene and steps the engine frame by frame,
 * then inspects the files, settings and Lua state left behind. The device, its scope and the
 * engine are built in that order and dropped in reverse. Process-wide state is reset around them,
 * so a test can imitate a restart on the same device folder.
 */
#include "core/boot_support.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/app_const.h"
#include "base/file_util.h"
#include "core/lua_manager.h"
#include "core/system_classes.h"
#include "platform/device/java_bridge.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/files/file_io.h"
#include "platform/engine/files/package_archive.h"
#include "platform/engine/files/screen.h"
#include "platform/engine/files/settings.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/ui.h"
#include "platform/lua/luart.h"
#include "resources/util.h"

namespace boot_test {

using AppFramework::Main;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Missing parent folders are created first, so tests can name nested targets directly. The single
// check at the end also covers a failed open, because writing to an unopened stream leaves it in a
// failed state.
void WriteText(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A missing folder gives an empty map. The skip entries are plain text prefixes, not path
// components: "data" also leaves out "data2/x.txt".
std::map<std::string, std::string> Tree(const fs::path& folder, const std::vector<std::string>& skip) {
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).generic_string();
    bool skipped = false;
    for (const std::string& prefix : skip) skipped = skipped || relative.rfind(prefix, 0) == 0;
    if (skipped) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    // Links are tested first because is_directory() follows them; a link to a folder would
    // otherwise be recorded as "<dir>".
    if (it->is_symlink()) out[relative] = "<link>";
    else if (it->is_directory()) out[relative] = "<dir>";
    else {
      // Large files by their digest, so a failed comparison stays readable.
      std::string content = ReadText(it->path());
      // Content of 256 bytes stays literal, 257 bytes becomes a digest. Tests that compare against
      // raw package bytes therefore need small files.
      out[relative] = content.size() <= 256 ? content : "md5:" + AppFramework::Util::md5(content);
    }
  }
  return out;
}

// The script comes on top of `count`, so a count of 3 gives four files: Main and data/f000.txt to
// data/f002.txt. Each data file's content includes its own path, so a copy landing under the wrong
// name shows up.
PackageInput MakeInput(int main_version, int count) {
  PackageInput pkg;
  pkg.config = {{"main_version", main_version}};
  pkg.files.push_back({"lua/Main.lua.bytes", ToBytes(kMainScript)});
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "data/f%03d.txt", i);
    pkg.files.push_back({name, ToBytes(std::string("content of ") + name)});
  }
  return pkg;
}

// Tests edit this description by position: objects[3] is "Boot", its components[0] is GameBegin
// and components[1] is Main. Reordering the entries would make those edits hit something else.
nlohmann::json BootScene() {
  return nlohmann::json::parse(R"({
    "objects": [
      {"name": "Screen", "components": [{"type": "ScreenRenderer"}]},
      {"name": "Binder", "components": [{"type": "NewLuaBinder"}]},
      {"name": "GameManager"},
      {"name": "Boot",
       "components": [
         {"type": "GameBegin", "fields": {"DebugMode": false, "IsOpenUpdate": false, "ConfName": "config.json"}},
         {"type": "Main", "fields": {
           "loadingbar_di": {"ref": "/Boot/BarBack"},
           "loadingbar_image": {"ref": "/Boot/BarFill"},
           "unzip_text": {"ref": "/Boot/Message"},
           "unzip_bg": {"ref": "/Boot/Background"},
           "logo": {"ref": "/Boot/Logo"},
           "gb": {"ref": "/Boot"}}}],
       "children": [
         {"name": "Background", "components": [{"type": "Image", "enabled": false}]},
         {"name": "Logo", "components": [{"type": "Image"}]},
         {"name": "BarBack", "components": [{"type": "Image", "enabled": false}]},
         {"name": "BarFill", "components": [{"type": "Image", "enabled": false, "fields": {"fillAmount": 0}}]},
         {"name": "Message", "components": [{"type": "Text", "enabled": false, "fields": {"text": "unpacking"}}]}
       ]}
    ]})");
}

namespace {

// mkdtemp replaces the X's in place, hence the mutable string. The canonical path is returned so
// that no link in the temporary directory's own path remains in paths built from it.
fs::path MakeScratch() {
  std::string pattern = (fs::temp_directory_path() / "gh-boot-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return fs::canonical(pattern);
}

// Filled once, on first use, and shared by every scene after that. It is never deleted, so it
// stays valid through static destruction.
const engine::ComponentRegistry& Registry() {
  static engine::ComponentRegistry* registry = [] {
    auto* r = new engine::ComponentRegistry;
    engine::RegisterUiComponents(*r);
    AppFramework::RegisterSystemComponents(*r);
    return r;
  }();
  return *registry;
}

// Built-in text resources are not cleared here: SetUp and TearDown do that themselves, so
// resources a test registered survive Restart.
void ResetProcess() {
  Main::ResetProcessState();
  AppFramework::AppConst::ResetToDefaults();
  engine::Application::Reset();
  engine::Screen::ResetToDefaults();
  engine::Screen::SetResolution(64, 48);
  device::JavaBridge::Reset();
}

}  // namespace

// root_ and package_ are derived from scratch_, which relies on scratch_ being declared before
// them in the class.
BootTest::BootTest(engine::RuntimePlatform platform)
    : platform_(platform), scratch_(MakeScratch()), root_(scratch_ / "device"), package_(scratch_ / "pkg" / "base.apk") {
  fs::create_directories(root_);
}

BootTest::~BootTest() {
  engine_.reset();
  scope_.reset();
  device_.reset();
  // The error code overload keeps a failed clean-up from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

void BootTest::SetUp() {
  ResetProcess();
  engine::TextResources::Clear();
  device_ = engine::Device::Make(root_, platform_);
  scope_ = std::make_unique<engine::Device::Scope>(device_);
  StartEngine();
}

void BootTest::TearDown() {
  engine_.reset();
  ResetProcess();
  engine::TextResources::Clear();
}

// Can be called again to imitate a package update: Android overwrites the installed archive, and
// elsewhere the content folder is emptied first so no entry of the previous package lingers.
PackageContents BootTest::Install(const PackageInput& pkg) {
  PackageContents contents = AppFramework::tools::BuildPackage(pkg, package_);
  const fs::path installed = device_->dataPath();
  if (android()) {
    fs::create_directories(installed.parent_path());
    fs::copy_file(package_, installed, fs::copy_options::overwrite_existing);
    return contents;
  }
  const fs::path content = installed / AppFramework::AppConst::AssetDir;
  fs::remove_all(content);
  fs::create_directories(content);
  engine::PackageArchive archive(package_.string());
  for (const std::string& name : archive.List(AppFramework::tools::kAssetsPrefix)) {
    const std::string relative = name.substr(std::string(AppFramework::tools::kAssetsPrefix).size());
    if (relative.empty() || relative.back() == '/') continue;
    // Normalizing folds ".." so the next check sees where the entry really lands. The limit is the
    // device root, not the content folder: a target above the root is dropped.
    const fs::path target = (content / relative).lexically_normal();
    const std::string inside = fs::relative(target, root_).generic_string();
    if (inside.empty() || inside.rfind("..", 0) == 0) continue;
    // What cannot be laid out (a file where another entry needs a folder) is left out.
    try {
      WriteText(target, Text(*archive.Read(name)));
    } catch (const std::exception&) {
    }
  }
  return contents;
}

// `edit` runs before the scene is built, so components wake with the changed fields. The result is
// null if there is no "/Boot" object or it has no Main.
Main* BootTest::LoadBoot(const std::function<void(nlohmann::json&)>& edit) {
  nlohmann::json scene = BootScene();
  if (edit) edit(scene);
  engine::SceneReader(Registry()).Build(scene, "boot scene");
  engine::GameObject* boot = engine::GameObject::Find("/Boot");
  main_ = boot ? boot->GetComponent<Main>() : nullptr;
  return main_.get();
}

// Reaching `max_frames` is not reported as an error, so callers check the outcome themselves.
// Without a loaded Main it returns 0. The default 600 frames are ten simulated seconds.
int BootTest::RunBoot(int max_frames) {
  int frames = 0;
  while (main_ && !engine::Application::Failed() && frames < max_frames) {
    engine_->Step(1.0f / 60);
    ++frames;
  }
  return frames;
}

void BootTest::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step(1.0f / 60);
}

// The engine goes first, while its device is still current, and the statics are reset only once
// nothing uses them. The new Device opens the same root, so only what reached the disk carries
// over.
void BootTest::Restart() {
  engine_.reset();
  scope_.reset();
  device_.reset();
  ResetProcess();
  device_ = engine::Device::Make(root_, platform_);
  scope_ = std::make_unique<engine::Device::Scope>(device_);
  StartEngine();
}

// make_unique would construct the new engine before the assignment dropped an old one, so callers
// reset engine_ first. The budget is applied here so that every replacement engine gets it too.
void BootTest::StartEngine() {
  engine_ = std::make_unique<engine::Engine>();
  engine_->Service<engine::FileIo>().set_completion_budget(completion_budget_);
}

// Unlike Restart, this keeps the device and the statics of Main and AppConst; only the application
// state is cleared.
void BootTest::NewEngine() {
  engine_.reset();
  engine::Application::Reset();
  StartEngine();
}

fs::path BootTest::DataPath() const { return AppFramework::Util::DataPath(); }
fs::path BootTest::ConfigPath() const { return AppFramework::Util::ConfigPath(); }

std::map<std::string, std::string> BootTest::GameFiles() const {
  auto files = Tree(DataPath());
  for (const char* own : {"files.txt", "needunzipfile.txt", "files.txt.zip.bytes"}) files.erase(own);
  // The map's file name follows from the current PbxorKey. If a test changes the key after an
  // unpack, the older map counts as a game file.
  files.erase(AppFramework::tools::NameMapFileName(AppFramework::AppConst::PbxorKey));
  for (auto it = files.begin(); it != files.end();) it = it->second == "<dir>" ? files.erase(it) : std::next(it);
  return files;
}

// `contents` may come from a different package version than the installed one, which is how tests
// stage a stale unpack. An entry missing from it throws.
void BootTest::LeaveInterruptedUnpack(const PackageContents& contents, const std::string& pending) {
  auto entry = [&](const std::string& name) -> const Bytes& {
    for (const auto& e : contents.entries) {
      if (e.name == AppFramework::tools::kAssetsPrefix + name) return e.bytes;
    }
    throw std::runtime_error("the package has no entry " + name);
  };
  WriteText(ConfigPath() / AppFramework::tools::kConfigName, Text(entry(AppFramework::tools::kConfigName)));
  Bytes packed;
  if (contents.name_map_file.empty()) {
    packed = entry(AppFramework::tools::kPackedListName);
  } else {
    WriteText(DataPath() / contents.name_map_file, contents.name_map);
    const std::string stored = contents.stored_names.at(AppFramework::tools::kPackedListName);
    packed = entry(stored);
    // The mask is keyed by the stored name, so applying xor_ with that name again yields the plain
    // list. This happens only if the map's switch reads exactly "True".
    if (contents.name_map.find("True|usexor") != std::string::npos) packed = AppFramework::Util::xor_(packed, stored);
  }
  WriteText(DataPath() / AppFramework::tools::kPackedListName, Text(packed));
  WriteText(DataPath() / "files.txt", contents.file_list);
  WriteText(DataPath() / "needunzipfile.txt", pending);
}

// HasKey separates a stored version 0 from no stored version at all.
std::optional<int> BootTest::StoredVersion() const {
  engine::Settings& settings = device_->settings();
  if (!settings.HasKey("main_version")) return std::nullopt;
  return settings.GetInt("main_version");
}

void BootTest::StoreVersion(int version) {
  device_->settings().SetInt("main_version", version);
  // Saved at once because Restart makes a new Device that reads the settings from disk.
  device_->settings().Save();
}

std::vector<std::string> BootTest::LeftoverTempFiles() const {
  std::vector<std::string> found;
  for (const auto& [path, content] : Tree(root_)) {
    if (fs::path(path).filename().string().find(".tmp-") != std::string::npos) found.push_back(path);
  }
  return found;
}

// The script increments its global, so a second run in the same Lua state makes this false as
// well. A missing manager or state also counts as not run.
bool BootTest::MainRan() const {
  AppFramework::LuaManager* lua = AppFramework::LuaManager::Instanse();
  if (!lua || !lua->state()) return false;
  auto results = lua->state()->DoString("return main_ran == 1");
  return !results.empty() && results[0].AsBool().value_or(false);
}

std::string PlatformName(const ::testing::TestParamInfo<engine::RuntimePlatform>& info) {
  return engine::RuntimePlatformName(info.param);
}

}  // namespace boot_test
