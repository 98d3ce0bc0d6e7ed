#pragma once
// Command-line options of the runner.
#include <optional>
#include <string>
#include <vector>

namespace gamehost {

enum class Command { Help, Version, Run };

struct RunOptions {
  std::string scene;                 // scene description file (JSON)
  std::string device_root;           // simulated device root; empty: a folder under the temp dir
  std::string platform = "android";  // android, ios, editor, windows, linux
  std::optional<long> frames;        // stop after this many frames
  std::optional<double> seconds;     // or after this much game time
  double fps = 60.0;                 // frame rate of the simulated clock
  bool realtime = false;             // pace frames to the wall clock instead of running flat out
  std::string log_level = "info";    // lowest level printed: info, warning, error
  std::string resources;             // folder of built-in text resources
  std::string install;               // application package to install on the device first
  std::string input;                 // timed pointer events (pointer_input.h)
  // The XOR key of the protocol-buffer files, which also names the name map (never printed);
  // none: the built-in key (AppConst::kDefaultPbxorKey).
  std::optional<std::string> pbxor_key;
};

struct ParsedCommand {
  Command command = Command::Help;
  RunOptions run;
};

// Throws std::invalid_argument with a message fit for the user on a bad command line.
ParsedCommand ParseCommandLine(const std::vector<std::string>& args);

const char* UsageText();

}  // namespace gamehost
