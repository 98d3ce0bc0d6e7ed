// gamehost: runs a scene of the game host on a simulated device, headless.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>
#include <vector>

#include "base/app_const.h"
#include "core/boot.h"
#include "core/lua_manager.h"
#include "core/system_classes.h"
#include "install.h"
#include "options.h"
#include "platform/device/ad_sdk.h"
#include "platform/device/attribution_plugin.h"
#include "platform/engine/base/application.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_manager.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/ui.h"
#include "pointer_input.h"

namespace fs = std::filesystem;
using namespace gamehost;

namespace {

// Shows the first-run unpack on the terminal as a progress line that follows the boot
// screen's loading bar: rewritten in place on a terminal, a line every tenth elsewhere.
// Sampled once a frame after the LateUpdate pass (an engine service): the last copies can end
// the unpack within the frame they complete in, and the start-up go on at that frame's end.
class UnpackProgress : public engine::EngineService {
 public:
  // The boot component lives in the scene file; it is looked up once, after loading.
  explicit UnpackProgress(engine::Engine& engine) {
    for (engine::GameObject* root : engine.RootObjects())
      if (auto* boot = root->GetComponentInChildren<AppFramework::Main>(true)) {
        boot_ = boot;
        break;
      }
  }

  void LateFrame() override { Update(); }

  void Update() {
    const AppFramework::Main* boot = boot_.get();
    size_t total = 0, done = 0;
    if (boot && boot->phase() == AppFramework::Main::Phase::Unpacking) {
      if (const auto& archive = boot->archiveUnpack(); archive.entry_count() > 0) {
        total = static_cast<size_t>(archive.entry_count());
        done = std::min(total, archive.extracted());
      } else {
        total = boot->needUnzipCount();
        done = total - boot->pendingFiles().size();
      }
    }
    if (total > 0) {
      const int percent = static_cast<int>(100 * done / total);
      if (percent != last_percent_ && (tty_ || percent / 10 != last_percent_ / 10 || done == total)) {
        std::fprintf(stderr, "%sunpacking %3d%% (%zu of %zu files)%s", tty_ ? "\r" : "", percent, done, total,
                     tty_ ? "" : "\n");
        std::fflush(stderr);
        shown_ = true;
      }
      last_percent_ = percent;
    } else if (shown_) {
      if (tty_) std::fputs("\n", stderr);
      shown_ = false;
    }
  }

 private:
  engine::Handle<AppFramework::Main> boot_;
  bool tty_ = isatty(fileno(stderr)) != 0;
  bool shown_ = false;
  int last_percent_ = -100;
};

// The game's scripts live in the Lua state of the LuaManager. Once a state was made, one that is
// gone (closed, or its host destroyed with the "GameManager" object) before the run ends leaves
// a game whose scripts no longer run; also when it went in the same frame, or in the start-up,
// that made it.
class LuaStateWatch {
 public:
  // True once a state made since the watch began is not open.
  bool Closed() const {
    const AppFramework::LuaManager* host = AppFramework::LuaManager::Instanse();
    const bool open = host && host->state();
    return !open && AppFramework::LuaManager::StatesMade() != made_before_;
  }

 private:
  uint64_t made_before_ = AppFramework::LuaManager::StatesMade();
};

// The phone's SDKs, on the Android identity: the stand-ins of the attribution plugin and of the
// ad SDK, each answering the game's calls from its own thread as on a phone. The runner waits
// for them at the end of every frame (Flush), so an answer reaches the game's relay before the
// next frame however busy the machine is, and a headless run plays the same each time. They
// outlive the engine.
struct DeviceSdks {
  device::AttributionPlugin plugin;
  device::ads::AdSdk ads;
  void Flush() {
    plugin.Flush();
    ads.Flush();
  }
};

int LevelRank(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Info: return 0;
    case engine::LogLevel::Warning: return 1;
    default: return 2;
  }
}

int LevelRank(const std::string& name) { return name == "error" ? 2 : name == "warning" ? 1 : 0; }

engine::RuntimePlatform PlatformOf(const std::string& name) {
  if (name == "ios") return engine::RuntimePlatform::IPhonePlayer;
  if (name == "editor") return engine::RuntimePlatform::OSXEditor;
  if (name == "windows") return engine::RuntimePlatform::WindowsPlayer;
  if (name == "linux") return engine::RuntimePlatform::LinuxPlayer;
  return engine::RuntimePlatform::AndroidPlayer;
}

fs::path MakeDeviceRoot(const std::string& asked) {
  if (!asked.empty()) {
    fs::path root = fs::absolute(asked);
    fs::create_directories(root);
    return root;
  }
  std::string pattern = (fs::temp_directory_path() / "gamehost-device-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a device folder under " + pattern);
  return fs::path(buffer.data());
}

// The device folder the runner made for a run without --device-root. It holds nothing the
// user asked to keep, so it goes when the run ends, however it ends: a start-up that fails, an
// exception, a stop signal (the run then ends at the end of its frame). A folder the user
// named is never held here.
class TemporaryDeviceRoot {
 public:
  TemporaryDeviceRoot() = default;
  TemporaryDeviceRoot(const TemporaryDeviceRoot&) = delete;
  TemporaryDeviceRoot& operator=(const TemporaryDeviceRoot&) = delete;
  ~TemporaryDeviceRoot() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);  // links inside are removed, not followed
    if (ec) std::cerr << "gamehost: cannot remove the temporary device folder " << path_.string() << ": "
                      << ec.message() << "\n";
  }
  void Hold(fs::path path) { path_ = std::move(path); }

 private:
  fs::path path_;
};

// SIGTERM and SIGINT: the first ends the run at the end of the current frame (the scene is
// then destroyed in order, so the boot saves what it must, as at the end of --frames); a
// second one ends the process at once.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void OnStopSignal(int signal) {
  if (stop_signal != 0) _exit(128 + signal);
  stop_signal = signal;
}

// The wall-clock pacing of --realtime: sleeps until `until` in short steps, so that a stop
// signal ends a long frame (a low --fps) at once rather than after its whole period.
void SleepUntilOrStopSignal(std::chrono::steady_clock::time_point until) {
  constexpr auto kStep = std::chrono::milliseconds(20);
  while (stop_signal == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_until(std::min(until, now + kStep));
  }
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The exit status of a game's Quit(code). A process status holds 0 to 255 only: a code outside
// (256 would read as 0, success) ends the run with 1 and says so.
int ExitStatusOfQuit(int code) {
  if (code >= 0 && code <= 255) return code;
  engine::Log::Warning("the game quit with code " + std::to_string(code) +
                       ", which is no exit status (0 to 255): exit status 1");
  return 1;
}

int Run(const RunOptions& o) {
  if (!fs::exists(o.scene)) {
    std::cerr << "gamehost: scene file not found: " << o.scene << "\n";
    return 1;
  }
  if (fs::is_directory(o.scene)) {
    std::cerr << "gamehost: the scene is a folder, not a scene file: " << o.scene << "\n";
    return 1;
  }
  if (!o.install.empty() && !fs::is_regular_file(o.install)) {
    std::cerr << "gamehost: package not found: " << o.install << "\n";
    return 1;
  }
  std::vector<PointerInput> input;
  if (!o.input.empty()) {
    try {
      input = LoadPointerInput(o.input);
    } catch (const std::exception& e) {
      std::cerr << "gamehost: " << e.what() << "\n";
      return 1;
    }
  }
  int min_rank = LevelRank(o.log_level);
  int listener = engine::Log::AddListener([min_rank](const engine::LogLine& line) {
    if (LevelRank(line.level) < min_rank) return;
    // The whole text, a NUL byte in it (a script's message) shown as \0.
    std::string text = std::string(engine::LogLevelName(line.level)) + ": " + engine::ShownText(line.text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  });

  InstallStopSignals();
  // Declared before everything that uses the device, so it is removed after all of it is gone.
  TemporaryDeviceRoot temporary_root;
  fs::path root = MakeDeviceRoot(o.device_root);
  if (o.device_root.empty()) temporary_root.Hold(root);
  engine::Device::Scope device(engine::Device::Make(root, PlatformOf(o.platform)));
  engine::Log::Info("device " + std::string(engine::RuntimePlatformName(device.device().platform())) +
                    " at " + root.string());
  if (!o.resources.empty()) engine::TextResources::SetFolder(fs::absolute(o.resources));
  // Before the scene wakes: the boot component names the name map by the key.
  if (o.pbxor_key) AppFramework::AppConst::PbxorKey = *o.pbxor_key;
  if (!o.install.empty()) InstallPackage(device.device(), o.install);
  if (device.device().platform() == engine::RuntimePlatform::AndroidPlayer && !fs::exists(device.device().dataPath()))
    engine::Log::Warning("no application package is installed on this device (give --install PACKAGE.apk)");

  engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
  engine::RegisterBuiltinComponents(registry);
  // Pictures named by the scene file are read relative to the scene file's folder.
  engine::RegisterUiComponents(registry, fs::absolute(o.scene).parent_path());
  AppFramework::RegisterSystemComponents(registry);
  engine::Application::Reset();
  // Scenes loaded by name are the scene files beside the first one.
  engine::SceneManager::SetSceneFolder(fs::absolute(o.scene).parent_path());

  std::optional<DeviceSdks> sdks;
  if (device.device().platform() == engine::RuntimePlatform::AndroidPlayer) {
    sdks.emplace();
    engine::Log::Info(std::string("device SDKs: the attribution plugin (") + device::AttributionPlugin::kClassName +
                      ") and the ad SDK");
  }

  int exit_code = 0;
  bool scripts_gone = false;
  {
    engine::Engine engine;
    if (o.realtime) {
      auto start = std::chrono::steady_clock::now();
      engine.set_real_clock([start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      });
    }
    LuaStateWatch lua_state;
    try {
      engine::SceneReader().LoadFile(o.scene);
    } catch (const engine::SceneError& e) {
      std::cerr << "gamehost: " << e.what() << "\n";
      engine::Log::RemoveListener(listener);
      return 1;
    }
    const float frame_seconds = static_cast<float>(1.0 / o.fps);
    auto next = std::chrono::steady_clock::now();
    const auto frame_period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / o.fps));
    long frames = 0;
    size_t next_input = 0;
    engine.Service<UnpackProgress>();
    // A state the scene's start-up made and closed ends the run before its first frame.
    scripts_gone = !engine::Application::QuitRequested() && lua_state.Closed();
    while (!scripts_gone) {
      if (o.frames && frames >= *o.frames) break;
      if (o.seconds && engine.time().time >= *o.seconds) break;
      DispatchDueInput(input, next_input, engine.time().unscaled_time);
      engine.Step(frame_seconds);
      ++frames;
      if (sdks) sdks->Flush();
      if (engine::Application::QuitRequested() || engine::Application::Failed()) break;
      if (stop_signal != 0) {
        engine::Log::Info(std::string("stopping: ") + strsignal(stop_signal));
        break;
      }
      if (lua_state.Closed()) {
        scripts_gone = true;
        break;
      }
      if (o.realtime) {
        next += frame_period;
        SleepUntilOrStopSignal(next);
      }
    }
    if (scripts_gone)
      engine::Log::Error("the Lua state closed at frame " + std::to_string(frames) +
                         ", before the end of the run: the game's scripts no longer run");
    engine.SendApplicationQuit();
    if (sdks) sdks->Flush();  // what they still have to say, while the scene's receivers live
    exit_code = stop_signal != 0 ? 128 + stop_signal : scripts_gone ? 1 : ExitStatusOfQuit(engine::Application::ExitCode());
    engine::Log::Info("ran " + std::to_string(frames) + " frames");
  }
  engine::Log::RemoveListener(listener);
  if (engine::Application::Failed()) {
    std::cerr << "gamehost: " << engine::ShownText(engine::Application::FailureMessage()) << "\n";
    return 1;
  }
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParsedCommand command;
  try {
    command = ParseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    std::cerr << "gamehost: " << e.what() << "\n" << "Try 'gamehost --help'.\n";
    return 2;
  }
  switch (command.command) {
    case Command::Help:
      std::fputs(UsageText(), stdout);
      return 0;
    case Command::Version:
      std::puts("gamehost " GH_VERSION);
      return 0;
    case Command::Run:
      try {
        return Run(command.run);
      } catch (const std::exception& e) {
        std::cerr << "gamehost: " << e.what() << "\n";
        return 1;
      }
  }
  return 0;
}
