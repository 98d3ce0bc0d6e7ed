#pragma once
// What the runner's tests share: running the gamehost binary as a user would, and packages of
// one Lua script "Main".
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "package_builder/package_builder.h"

namespace runner_test {

struct Result {
  int exit_code;
  std::string output;  // standard output and standard error
};

// Runs a shell command line, its standard error joined to its output.
inline Result Shell(const std::string& command_line) {
  std::string command = command_line + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline Result RunHost(const std::string& args) { return Shell(std::string(GH_GAMEHOST) + " " + args); }

// Builds a package of one Lua script; `config` replaces the packaged config.json when given.
inline std::string BuildPackage(const std::string& name, const std::optional<std::string>& config,
                                const std::string& script =
                                    "AppFramework.Util.Log('script Main runs'); engine.Application.Quit(0)") {
  namespace tools = AppFramework::tools;
  tools::PackageInput pkg;
  pkg.config = {{"main_version", 3}};
  pkg.files.push_back({"lua/Main.lua.bytes", tools::Bytes(script.begin(), script.end())});
  if (config) pkg.raw_entries.push_back({"assets/config.json", tools::Bytes(config->begin(), config->end())});
  std::string path = ::testing::TempDir() + "/" + name + ".apk";
  tools::BuildPackage(pkg, path);
  return path;
}

}  // namespace runner_test
