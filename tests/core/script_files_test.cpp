// What a hostile script can do to files through the host's file operations and Lua's own io
// and os libraries: special files as targets and inputs, NUL bytes in paths, writes and
// deletes outside the simulated device, and the libraries that are closed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/game_manager.h"
#include "core/lua_host_support.h"

namespace {

using AppFramework::LuaManager;
using lua_host_test::LuaHostTest;
using lua_host_test::WriteFile;
namespace fs = std::filesystem;

// The tests run Lua chunks in a real host and compare the exact error text, then look at the disk
// to confirm that a refused call changed nothing. The fixture's root_ stands for the device and
// outside_ for the rest of the file system. Error runs a chunk that is expected to fail, Run one
// that should succeed, and Eval returns a value as text. Paths pass through Quote or Q before they
// are pasted into Lua source, so odd bytes reach the host intact.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Lua string literal of any bytes.
std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 32 || c >= 127) out += "\\" + std::to_string(c);
    else out += static_cast<char>(c);
  }
  return out + "\"";
}

class ScriptFiles : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    host_ = AddHost();
    // CaptureScreen is one of the writers under test and is reached through GameManager.Instanse,
    // so the component must exist.
    host_object_->AddComponent<AppFramework::GameManager>();
    std::random_device rd;
    outside_ = fs::temp_directory_path() / ("gh-outside-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(outside_);
    // Resolves links in the temporary path, so the folder is known by its real location.
    outside_ = fs::canonical(outside_);
    WriteFile(root_ / "plain", "plain bytes");
    // Makes a genuine packed file for the decompression calls. With valid inputs at hand, only the
    // path under test can be at fault. The global Util set here is used by the later chunks.
    host_->state()->DoString("Util = AppFramework.Util; ok = Util.CompressFileLZMA(" + Q(root_ / "plain") + ", " +
                             Q(root_ / "packed") + ")");
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(outside_, ec);
    LuaHostTest::TearDown();
  }

  static std::string Q(const fs::path& path) { return Quote(path.string()); }
  std::string Error(std::string_view chunk) { return ErrorOf(host_, chunk); }
  void Run(std::string_view chunk) { host_->state()->DoString(chunk); }

  // The three writers of the Util class, as Lua calls writing `target` (a Lua expression).
  static std::vector<std::string> UtilWriters(const fs::path& root, const std::string& target) {
    // The target is inserted as Lua source, so callers must quote it first. The inputs are the
    // valid files from SetUp.
    return {"Util.CompressFileLZMA(" + Q(root / "plain") + ", " + target + ")",
            "Util.DecompressFileLZMA(" + Q(root / "packed") + ", " + target + ")",
            "Util.xorfile(" + Q(root / "plain") + ", " + target + ", 'k')"};
  }

  LuaManager* host_ = nullptr;
  fs::path outside_;
};

// ---- special files

TEST_F(ScriptFiles, SpecialTargetsAreRefusedAndLeftAsTheyAre) {
  WriteFile(root_ / "linked", "the link's target");
  fs::create_symlink(root_ / "linked", root_ / "link");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(root_ / "folder");
  std::vector<std::pair<std::string, fs::file_type>> targets = {{"link", fs::file_type::symlink},
                                                                 {"fifo", fs::file_type::fifo},
                                                                 {"folder", fs::file_type::directory}};
  // A device node like /dev/null, made in the scratch folder (needs the right to make one).
  if (::mknod((root_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.emplace_back("null", fs::file_type::character);
  for (const auto& [name, type] : targets) {
    // Every writer is tried on every target, as each has to make the check for itself.
    for (const std::string& call : UtilWriters(root_, Q(root_ / name))) {
      EXPECT_EQ(Error(call), "cannot write file '" + (root_ / name).string() + "': not a regular file") << call;
      // symlink_status does not follow links, so this notices a link that was replaced by a
      // regular file.
      EXPECT_EQ(fs::symlink_status(root_ / name).type(), type) << call;
    }
  }
  EXPECT_EQ(ReadAll(root_ / "linked"), "the link's target");
  // A regular file is still replaced, a missing one created.
  Run("Util.xorfile(" + Q(root_ / "plain") + ", " + Q(root_ / "linked") + ", 'k')");
  // XOR with the same key twice restores the input: "linked" holds the masked text after the first
  // call, and "new" gets the plain bytes back.
  Run("Util.xorfile(" + Q(root_ / "linked") + ", " + Q(root_ / "new") + ", 'k')");
  EXPECT_EQ(ReadAll(root_ / "new"), "plain bytes");
}

TEST_F(ScriptFiles, SpecialInputsAreRefusedWithoutBlocking) {
  // Opening a FIFO for reading normally waits for a writer, so a host that simply opened it would
  // hang the test.
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);  // nobody writes it
  fs::create_directory(root_ / "folder");
  // /dev/zero never ends, so reading it to the end would not return either; the type has to be
  // checked before the content is read.
  for (const fs::path& input : {root_ / "fifo", fs::path("/dev/zero"), root_ / "folder"}) {
    const std::string refusal = "cannot open file '" + input.string() + "': not a regular file";
    EXPECT_EQ(Error("Util.md5file(" + Q(input) + ")"), "md5file() fail, error:" + refusal);
    EXPECT_EQ(Error("Util.CompressFileLZMA(" + Q(input) + ", " + Q(root_ / "out") + ")"), refusal);
    EXPECT_EQ(Error("Util.DecompressFileLZMA(" + Q(input) + ", " + Q(root_ / "out") + ")"), refusal);
    EXPECT_EQ(Error("Util.xorfile(" + Q(input) + ", " + Q(root_ / "out") + ", 'k')"), refusal);
  }
  // The inputs are refused before any output file is created.
  EXPECT_FALSE(fs::exists(root_ / "out"));
}

// ---- NUL bytes

TEST_F(ScriptFiles, NulInAPathIsRefusedEverywhere) {
  // "plain\0.x": the system's calls would see "plain", which exists.
  const std::string nul = Quote((root_ / "plain").string() + std::string("\0.x", 3));
  // Messages show the NUL as the two characters \0, so the text after it stays visible.
  const std::string shown = (root_ / "plain").string() + "\\0.x";
  const std::string plain = Q(root_ / "plain");
  const std::string out = Q(root_ / "out");
  struct Case {
    std::string call, error;
  };
  // Wording differs by role: inputs give "cannot open", targets "cannot write", and script loaders
  // speak of a name instead of a path. Where a call takes two paths, the other one is valid.
  const std::vector<Case> cases = {
      {"Util.md5file(" + nul + ")", "md5file() fail, error:cannot open file '" + shown + "': the path holds a NUL byte"},
      {"Util.CompressFileLZMA(" + nul + ", " + out + ")", "cannot open file '" + shown + "': the path holds a NUL byte"},
      {"Util.CompressFileLZMA(" + plain + ", " + nul + ")", "cannot write '" + shown + "': the path holds a NUL byte"},
      {"Util.DecompressFileLZMA(" + nul + ", " + out + ")", "cannot open file '" + shown + "': the path holds a NUL byte"},
      {"Util.DecompressFileLZMA(" + Q(root_ / "packed") + ", " + nul + ")",
       "cannot write '" + shown + "': the path holds a NUL byte"},
      {"Util.xorfile(" + nul + ", " + out + ", 'k')", "cannot open file '" + shown + "': the path holds a NUL byte"},
      {"Util.xorfile(" + plain + ", " + nul + ", 'k')", "cannot write '" + shown + "': the path holds a NUL byte"},
      {"io.open(" + nul + ")", "cannot open '" + shown + "': the path holds a NUL byte"},
      {"io.lines(" + nul + ")", "cannot open '" + shown + "': the path holds a NUL byte"},
      {"io.open(" + nul + ", 'w')", "cannot write '" + shown + "': the path holds a NUL byte"},
      {"os.remove(" + nul + ")", "cannot write '" + shown + "': the path holds a NUL byte"},
      {"os.rename(" + plain + ", " + nul + ")", "cannot write '" + shown + "': the path holds a NUL byte"},
      {"dofile(" + nul + ")", "cannot open " + shown + ": the name holds a NUL byte"},
      {"AppFramework.LuaManager.Instanse:DoFile(" + nul + ")", "cannot open " + shown + ": the name holds a NUL byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(Error(c.call), c.error) << c.call;
  // The explicit length 8 counts five letters, the NUL and ".x"; without it the string would end
  // at the NUL.
  EXPECT_EQ(Error("require(" + Quote(std::string("plain\0.x", 8)) + ")"), "cannot open plain\\0.x: the name holds a NUL byte");
  EXPECT_EQ(ReadAll(root_ / "plain"), "plain bytes");
  // A path cut at the NUL would have named the existing "plain", so an untouched "plain" and an
  // absent "out" show that no call got that far.
  EXPECT_FALSE(fs::exists(root_ / "out"));
}

// ---- the device as the sandbox

TEST_F(ScriptFiles, WritesAndDeletesOutsideTheDeviceRootAreRefused) {
  WriteFile(outside_ / "victim", "outside");
  fs::create_directory_symlink(outside_, root_ / "out-folder");      // a folder link out of the root
  fs::create_symlink(outside_ / "victim", root_ / "out-file");        // a file link out of the root
  // The link's target does not exist yet, so a check that looked only at existing files would miss
  // it.
  fs::create_symlink(outside_ / "created", root_ / "out-dangling");  // writing it would create its target
  const std::vector<std::string> targets = {
      (root_ / "../" / outside_.filename() / "victim").string(),  // "../" out of the root
      (outside_ / "victim").string(),                             // an absolute path
      (root_ / "out-folder" / "victim").string(),
      (root_ / "out-file").string(),
      (root_ / "out-dangling").string(),
      (root_ / "..").string(),
      root_.string(),  // the root itself is no file of the application
      "relative-to-the-working-folder",
  };
  for (const std::string& target : targets) {
    const std::string t = Quote(target);
    // Eleven calls for each target: the three Util writers and eight more. os.rename appears
    // twice, with the target as source and as destination, because moving a file away changes its
    // folder too.
    std::vector<std::string> calls = UtilWriters(root_, t);
    calls.insert(calls.end(), {"io.open(" + t + ", 'w')", "io.open(" + t + ", 'a')", "io.open(" + t + ", 'r+')",
                               "io.output(" + t + ")", "os.remove(" + t + ")",
                               "os.rename(" + t + ", " + Q(root_ / "moved") + ")",
                               "os.rename(" + Q(root_ / "plain") + ", " + t + ")",
                               "AppFramework.GameManager.Instanse:CaptureScreen(" + t + ")"});
    // The message repeats the target as the script wrote it, not as it resolves.
    for (const std::string& call : calls)
      EXPECT_EQ(Error(call), "cannot write '" + target + "': outside the device root") << call;
  }
  // Together these show that nothing was written, created, deleted or moved, in either direction.
  EXPECT_EQ(ReadAll(outside_ / "victim"), "outside");
  EXPECT_FALSE(fs::exists(outside_ / "created"));
  EXPECT_TRUE(fs::exists(root_ / "plain"));
  EXPECT_FALSE(fs::exists(root_ / "moved"));

  // Reads are not confined.
  EXPECT_EQ(Eval(host_, "Util.md5file(" + Q(outside_ / "victim") + ")"), "c30163615770c8b2b8873288e828de41");
  // The same link that was refused for writing can be read through.
  EXPECT_EQ(Eval(host_, "io.open(" + Q(root_ / "out-file") + "):read('*a')"), "outside");
  // Inside the root everything works as before, links that stay inside included.
  fs::create_directory_symlink(root_ / "data", root_ / "in-folder");
  // The link "in-folder" was made first and points here, so it dangles until this folder exists.
  fs::create_directory(root_ / "data");
  // io.open returns nil and a message on failure; assert turns that into a Lua error, so a refusal
  // cannot go unnoticed.
  Run("local f = assert(io.open(" + Q(root_ / "in-folder" / "a.txt") + ", 'w')); f:write('abc'); f:close()");
  // Written through the link but renamed through the real folder, which shows that both paths
  // reach the same file.
  Run("assert(os.rename(" + Q(root_ / "data" / "a.txt") + ", " + Q(root_ / "data" / "b.txt") + "))");
  // This path contains ".." yet resolves inside the root, so the check has to judge where a path
  // ends up and not its spelling.
  Run("Util.xorfile(" + Q(root_ / "data" / "b.txt") + ", " + Q(root_ / "data/../data/c.txt") + ", 'k')");
  Run("assert(os.remove(" + Q(root_ / "data" / "b.txt") + "))");
  // "abc" is 61 62 63 in hex and "k" is 6b, so XOR gives 0a 09 08.
  EXPECT_EQ(ReadAll(root_ / "data" / "c.txt"), std::string("\x0a\x09\x08", 3));
  EXPECT_FALSE(fs::exists(root_ / "data" / "b.txt"));
}

// ---- closed libraries

TEST_F(ScriptFiles, NativeCodeAndOtherProgramsAreOutOfReach) {
  for (const char* gone : {"package.loadlib", "os.execute", "io.popen", "os.tmpname", "io.tmpfile",
                           "package.preload.ffi", "package.loaded.ffi"}) {
    // The ffi module must be absent from both package.loaded and package.preload, because require
    // would find it in either.
    EXPECT_EQ(Eval(host_, gone), "nil") << gone;
  }
  // With both tables empty, require goes on to search for a file and must fail there as well.
  EXPECT_NE(Error("require('ffi')").find("module 'ffi' not found"), std::string::npos);
  // Bytecode is refused by load and loadstring (the VM does not check it); text still loads.
  EXPECT_EQ(Eval(host_, "select(2, load(string.dump(function() end)))"),
            "attempt to load chunk with wrong mode");
  // string.dump yields bytecode, and select(2, ...) picks the message that follows the nil result.
  EXPECT_EQ(Eval(host_, "select(2, loadstring(string.dump(function() end)))"),
            "attempt to load chunk with wrong mode");
  EXPECT_EQ(Eval(host_, "loadstring('return 1 + 1')()"), "2");
  EXPECT_EQ(Eval(host_, "load('return ...', 'chunk')(7)"), "7");
  // load also accepts a function that supplies the source in pieces. The coroutine yields one
  // piece, and its next call returns nothing, which ends the chunk.
  EXPECT_EQ(Eval(host_, "load(coroutine.wrap(function() coroutine.yield('return 3') end))()"), "3");
  // The modules the host opens are all there.
  for (const char* module : {"cjson", "cjson.safe", "lpeg", "bit", "struct", "pb", "protobuf_c", "socket.core",
                             "mime.core"}) {
    EXPECT_EQ(Eval(host_, std::string("type(require('") + module + "'))"), "table") << module;
  }
}

}  // namespace
