// Whole-file reads and atomic writes.
#include "platform/engine/files/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/crypto_test_support.h"

namespace {

using namespace engine;
using crypto_test::ReadFile;
using crypto_test::ScratchDir;
using crypto_test::ToBytes;
using crypto_test::WriteFile;

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
// regular file whose st_mode is 0100640 gives 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FileUtil, WriteFileAtomicCreatesAndReplacesKeepingPermissions) {
  ScratchDir dir;
  const std::string path = dir / "f";
  WriteFileAtomic(path, ToBytes("first"));
  EXPECT_EQ(ReadFile(path), ToBytes("first"));
  ::chmod(path.c_str(), 0640);
  // Replacing the file with empty content must still go through. The mode stays the 0640 set just
  // before, not the mode a newly created file would get.
  WriteFileAtomic(path, ToBytes(""));
  EXPECT_TRUE(ReadFile(path).empty());
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});
}

TEST(FileUtil, AtomicFileIsInvisibleUntilCommitted) {
  ScratchDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "old");
  {
    AtomicFile file(path);
    file.Write(ToBytes("new "));
    file.Write(ToBytes("content"));
    EXPECT_EQ(ReadFile(path), ToBytes("old"));
    // One entry is the target. The other is the temporary file, which holds both writes in the
    // same folder until a commit.
    EXPECT_EQ(dir.Entries().size(), 2u);
  }  // destroyed without Commit
  EXPECT_EQ(ReadFile(path), ToBytes("old"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});

  AtomicFile file(path);
  file.Write(ToBytes("new"));
  file.Commit();
  EXPECT_EQ(ReadFile(path), ToBytes("new"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f"});
  // A committed AtomicFile is spent: a later write throws logic_error.
  EXPECT_THROW(file.Write(ToBytes("more")), std::logic_error);
}

TEST(FileUtil, FailedCommitLeavesTargetAndNoTemporaryFile) {
  ScratchDir dir;
  // The target turns into a folder with content while the file is written: only a regular
  // file is replaced.
  AtomicFile file(dir / "target");
  file.Write(ToBytes("data"));
  std::filesystem::create_directory(dir / "target");
  WriteFile(dir / "target/keep", "x");
  // The name was free when `file` was opened and written, so the folder is first met here, at the
  // commit.
  EXPECT_THROW(file.Commit(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "target"));
  EXPECT_THROW(WriteFileAtomic(dir / "target", ToBytes("data")), std::runtime_error);
  // `file` is still alive at this point, so the failed Commit has to remove the temporary file
  // itself and cannot leave that to the destructor.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target"});
}

TEST(FileUtil, ErrorsNameThePath) {
  ScratchDir dir;
  // The first path does not exist and the second is a folder. Both must throw with the path in
  // single quotes in the message.
  for (const std::string& path : {dir / "missing", dir.path().string()}) {
    try {
      ReadFileBytes(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("'" + path + "'"), std::string::npos) << e.what();
    }
  }
  try {
    // The parent folder is missing and is not created, so the write fails. The message names the
    // target the caller asked for.
    WriteFileAtomic(dir / "no-folder/f", ToBytes("x"));
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "no-folder/f"), std::string::npos) << e.what();
  }
}

TEST(FileUtil, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
  ScratchDir dir;
  ::mkdir((dir / "sub").c_str(), 0755);
  // A stale name ends in ".tmp-" and twelve lowercase hex digits. The kept names each miss that
  // form: six digits, uppercase digits, no such suffix, and thirteen digits.
  const std::vector<std::string> stale = {"a.bin.tmp-0123456789ab", "sub/b.tmp-ffffffffffff"};
  const std::vector<std::string> kept = {"c.tmp-012345", "d.tmp-0123456789AB", "e.txt", "sub/f.tmp-0123456789abc"};
  for (const auto& name : stale) WriteFile(dir / name, ToBytes("x"));
  for (const auto& name : kept) WriteFile(dir / name, ToBytes("x"));
  // This call takes sub/b.tmp-ffffffffffff, so the call on the whole scratch folder has just
  // a.bin.tmp-0123456789ab left to remove.
  EXPECT_EQ(RemoveStaleTempFiles(dir / "sub", false), 1u);
  EXPECT_EQ(RemoveStaleTempFiles(dir.path().string(), true), 1u);
  for (const auto& name : kept) EXPECT_EQ(ReadFile(dir / name), ToBytes("x")) << name;
  // A folder that does not exist counts as nothing to remove and is not an error.
  EXPECT_EQ(RemoveStaleTempFiles(dir / "missing", true), 0u);
}

TEST(FileUtil, ReadFileBytesReadsReadOnlyFiles) {
  ScratchDir dir;
  const crypto_test::Bytes data = crypto_test::RandomBytes(200000, 31);
  WriteFile(dir / "ro", data);
  ::chmod((dir / "ro").c_str(), 0444);
  EXPECT_EQ(ReadFileBytes(dir / "ro"), data);
  WriteFile(dir / "empty", "");
  EXPECT_TRUE(ReadFileBytes(dir / "empty").empty());
}

}  // namespace

namespace {

// An in-place write replaces a file or a link at its name and never writes through the link.
TEST(FileUtil, WriteFileInPlaceReplacesFilesAndLinksWithoutFollowingThem) {
  ScratchDir dir;
  const std::string path = dir / "f";
  WriteFileInPlace(path, ToBytes("first, longer"));
  // The second content is shorter on purpose: overwriting without dropping the old tail would
  // leave "second longer".
  WriteFileInPlace(path, ToBytes("second"));
  EXPECT_EQ(ReadFile(path), ToBytes("second"));

  const std::string outside = dir / "outside";
  WriteFile(outside, ToBytes("kept"));
  const std::string link = dir / "link";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  WriteFileInPlace(link, ToBytes("new"));
  EXPECT_EQ(ReadFile(outside), ToBytes("kept"));
  EXPECT_EQ(ReadFile(link), ToBytes("new"));
  struct stat st {};
  // lstat looks at the name itself. stat would follow a surviving link to `outside` and report a
  // regular file either way.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_THROW(WriteFileInPlace(dir / "missing/f", ToBytes("x")), std::runtime_error);
}

}  // namespace
