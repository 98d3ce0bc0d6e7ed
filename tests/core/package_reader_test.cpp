// The package reader over a plain folder: each outcome, and names that are refused before
// anything is read. (Reads through requests are covered by the boot tests on Android.)
#include "core/package_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/engine/objects/engine.h"

namespace {

namespace fs = std::filesystem;
using AppFramework::PackageRead;
using AppFramework::PackageReader;

// The tests run PackageReader as a coroutine on a Host component, since its Read reports through a
// PackageRead that the caller supplies. The fixture lays out a package folder with one good file,
// a directory with a file's name, and a link to a file outside. Results fall into three groups:
// bytes, missing, or an error with a message.
class Host : public engine::Component {};

class PackageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and clearing the folder first removes leftovers of
    // an earlier process with the same id.
    root_ = fs::temp_directory_path() / ("package_reader_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "assets/data");
    std::ofstream(root_ / "assets/data/a.txt") << "bytes of a";
    fs::create_directories(root_ / "assets/folder.txt");
    std::ofstream(root_ / "outside.txt") << "secret";
    fs::create_symlink(root_ / "outside.txt", root_ / "assets/link.txt");
    host_ = engine_.CreateGameObject("Host")->AddComponent<Host>();
  }
  void TearDown() override { fs::remove_all(root_); }

  PackageRead Read(const std::string& name) {
    // The base ends in a slash because the name is appended directly.
    const PackageReader reader((root_ / "assets").string() + "/", false);
    PackageRead read;
    read.status = PackageRead::Status::Ok;  // overwritten by the read
    host_->StartCoroutine(reader.Read(name, read));
    return read;  // a read from plain files completes at once
  }

  fs::path root_;
  engine::Engine engine_;
  Host* host_ = nullptr;
};

TEST_F(PackageReaderTest, GivesTheBytesOrSaysWhyNot) {
  const PackageRead ok = Read("data/a.txt");
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(std::string(ok.bytes.begin(), ok.bytes.end()), "bytes of a");

  const PackageRead missing = Read("data/b.txt");
  EXPECT_TRUE(missing.missing());
  EXPECT_TRUE(missing.bytes.empty());

  // Something of that name exists but is no file, so the result must be an error and not
  // "missing".
  const PackageRead unreadable = Read("folder.txt");
  EXPECT_FALSE(unreadable.ok());
  EXPECT_FALSE(unreadable.missing());
  EXPECT_FALSE(unreadable.error.empty());
}

TEST_F(PackageReaderTest, RefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"../outside.txt", "/etc/passwd", "data/../../outside.txt", "link.txt", "data\\a.txt"}) {
    const PackageRead read = Read(name);
    EXPECT_FALSE(read.ok()) << name;
    // A refused name must not pass for a missing file, even where its target exists.
    EXPECT_FALSE(read.missing()) << name;
    EXPECT_TRUE(read.bytes.empty()) << name;
    EXPECT_NE(read.error.find("unsafe path"), std::string::npos) << name << ": " << read.error;
  }
}

TEST(PackageReaderAddress, NamesThePackagedFileAsARequestTakesIt) {
  EXPECT_EQ(PackageReader("jar:file:///data/app/game.apk!/assets/", true).Address("unzip_bg.jpg"),
            "jar:file:///data/app/game.apk!/assets/unzip_bg.jpg");
  EXPECT_EQ(PackageReader("/data/game/", false).Address("unzip_bg.jpg"), "file:///data/game/unzip_bg.jpg");
}

}  // namespace
