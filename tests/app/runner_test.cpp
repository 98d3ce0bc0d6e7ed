// Runs the gamehost binary as a user would and checks its exit codes and messages.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
  int exit_code;
  std::string output;  // standard output and standard error
};

Result RunHost(const std::string& args) {
  std::string command = std::string(GH_GAMEHOST) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Data(const char* name) { return std::string(GH_SOURCE_DIR) + "/tests/app/data/" + name; }

TEST(Runner, RunsTheAskedNumberOfFrames) {
  std::string root = ::testing::TempDir() + "/runner-frames";
  Result r = RunHost("run --scene " + Data("frames.json") + " --frames 5 --device-root " + root);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("INFO: scene started"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("INFO: frame 5"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("frame 6"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ran 5 frames"), std::string::npos) << r.output;
}

TEST(Runner, SceneQuitEndsTheRunWithItsExitCode) {
  Result r = RunHost("run --scene " + Data("quit.json") + " --device-root " +
                     ::testing::TempDir() + "/runner-quit");
  EXPECT_EQ(r.exit_code, 3) << r.output;
  EXPECT_NE(r.output.find("ran 4 frames"), std::string::npos) << r.output;
}

TEST(Runner, BadInputGivesAClearMessageAndNonZeroExit) {
  struct Case {
    std::string args;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {"run --scene /nonexistent/missing.json", 1, "scene file not found: /nonexistent/missing.json"},
      {"run --scene " + Data("bad_component.json"), 1,
       "bad_component.json: objects[0].components[0].type: unknown component type 'Nope'"},
      {"run", 2, "run needs --scene FILE"},
      {"run --scene x --frames abc", 2, "--frames needs a number, got 'abc'"},
      {"run --scene x --platform amiga", 2, "unknown platform 'amiga'"},
      {"fly", 2, "unknown command 'fly'"},
  };
  for (const Case& c : cases) {
    Result r = RunHost(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(Runner, HelpAndVersion) {
  Result help = RunHost("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("usage: gamehost run --scene FILE"), std::string::npos);
  Result version = RunHost("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("gamehost ", 0), 0u) << version.output;
}

}  // namespace
