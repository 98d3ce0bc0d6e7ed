// Finding and loading the protocol-buffer data files: development folder, data folder (with
// and without the name map) and the built-in resources.
#include <gtest/gtest.h>

#include "base/app_const.h"
#include "support/crypto_test_support.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/files/device.h"
#include "resources/util.h"

namespace {

using AppFramework::AppConst;
using AppFramework::Util;
using namespace crypto_test;

// Each test lays the same eleven bytes at one or more places a load may look, plain or masked,
// then checks which place answered or that the load threw. AppConst and the text resources are
// global state, so they are reset both before and after every test.
class PbData : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConst::ResetToDefaults();
    AppConst::DebugMode = false;
    engine::TextResources::Clear();
    data_ = Util::DataPath();
    // rfind with position 0 yields 0 only when the data path starts with the scratch folder. The
    // fatal assertion stops here otherwise, before a folder is created elsewhere, and the test
    // body is skipped.
    ASSERT_EQ(data_.rfind(dir.path().string(), 0), 0u) << data_;
    std::filesystem::create_directories(data_ + "pb");
  }
  void TearDown() override {
    AppConst::ResetToDefaults();
    engine::TextResources::Clear();
  }
  // XOR with the same key undoes itself, so a load that applies the key again gives plain_ back.
  // Building the string from iterators keeps the zero byte.
  std::string Masked() const {
    const Bytes m = Util::xor_(plain_, AppConst::PbxorKey);
    return std::string(m.begin(), m.end());
  }
  void UseMap(AppConst::NameMap map) {
    AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>(std::move(map));
  }

  ScratchDir dir;
  // Must stay below dir: members are initialised in declaration order and this one uses
  // dir.path().
  engine::Device::Scope device{engine::Device::MakeAndroidPhone(dir.path())};
  std::string data_;
  // The zero byte before the last one would cut the data short wherever it was handled as a C
  // string.
  const Bytes plain_ = Bytes{0x08, 0x96, 0x01, 0x12, 0x04, 'I', 't', 'e', 'm', 0x00, 0xFF};
};

TEST_F(PbData, DataFolderFileIsUnmaskedUnderItsLowerCaseName) {
  WriteFile(data_ + "pb/item.bytes", Masked());
  EXPECT_EQ(Util::SearchPbFilePath("item.bytes"), data_ + "pb/item.bytes");
  EXPECT_EQ(Util::LoadPbString("Item").buffer, plain_);
}

TEST_F(PbData, BuiltInResourceIsTheFallbackWithTheNameAsGiven) {
  engine::TextResources::Register("pb/Item", Masked());
  // No file exists, so the search reports nothing instead of throwing, and that lets the load go
  // on to the built-in copy.
  EXPECT_EQ(Util::SearchPbFilePath("item.bytes"), std::nullopt);
  EXPECT_EQ(Util::LoadPbString("Item").buffer, plain_);
  EXPECT_THROW(Util::LoadPbString("item"), std::runtime_error);
  EXPECT_THROW(Util::LoadPbString("Missing"), std::runtime_error);
}

TEST_F(PbData, NameMapGivesTheStoredName) {
  // Keys carry the pb/ prefix and the lower-case name; values are relative to the data folder
  // itself, so the file sits at 0a1b2c3d and not under pb/.
  UseMap({{"pb/item.bytes", "0a1b2c3d"}, {"pb/gone.bytes", "ffff0000"}});
  WriteFile(data_ + "0a1b2c3d", Masked());
  EXPECT_EQ(Util::SearchPbFilePath("item.bytes"), data_ + "0a1b2c3d");
  EXPECT_EQ(Util::LoadPbString("Item").buffer, plain_);

  // Listed but not unpacked: nothing in the data folder, so the built-in copy is used.
  engine::TextResources::Register("pb/Gone", Masked());
  EXPECT_EQ(Util::SearchPbFilePath("gone.bytes"), std::nullopt);
  EXPECT_EQ(Util::LoadPbString("Gone").buffer, plain_);

  // Not listed: an error, before any fallback.
  engine::TextResources::Register("pb/Other", Masked());
  EXPECT_THROW(Util::SearchPbFilePath("other.bytes"), std::runtime_error);
  EXPECT_THROW(Util::LoadPbString("Other"), std::runtime_error);
}

TEST_F(PbData, NameMapEntriesMayNotLeaveTheDataFolder) {
  WriteFile(dir / "outside", Masked());
  for (const std::string stored : {"../outside", "/etc/passwd", "pb/../../x", "a\\b", ""}) {
    SCOPED_TRACE(stored);
    UseMap({{"pb/item.bytes", stored}});
    // A refused entry throws, unlike a listed file that is merely absent, which gives nullopt.
    EXPECT_THROW(Util::SearchPbFilePath("item.bytes"), std::runtime_error);
  }
}

// A link inside the data folder leads anywhere: a stored name through one is refused, and so is
// a script's name that climbs out without a map.
TEST_F(PbData, ANameThroughALinkOrOutOfTheFolderIsRefused) {
  std::filesystem::create_directories(dir / "elsewhere");
  // The file behind the link exists, so the throw below can't be put down to a missing file.
  WriteFile(dir / "elsewhere/item", Masked());
  std::filesystem::create_directory_symlink(dir / "elsewhere", data_ + "linked");
  UseMap({{"pb/item.bytes", "linked/item"}});
  EXPECT_THROW(Util::SearchPbFilePath("item.bytes"), std::runtime_error);
  AppConst::path2md5_Map = nullptr;
  EXPECT_THROW(Util::SearchPbFilePath("../../outside"), std::runtime_error);
}

TEST_F(PbData, DebugModeReadsThePlainFileByItsExactName) {
  AppConst::DebugMode = true;
  std::filesystem::create_directories(dir / "dev/pb");
  AppConst::DebugPbDir = dir / "dev/pb/";
  WriteFile(dir / "dev/pb/Item", plain_);
  WriteFile(data_ + "pb/item.bytes", Masked());
  EXPECT_EQ(Util::LoadPbString("Item").buffer, plain_);
  // The data folder does hold pb/item.bytes, so this throw shows that debug mode doesn't fall back
  // to it.
  EXPECT_THROW(Util::LoadPbString("item"), std::runtime_error);
  EXPECT_THROW(Util::LoadPbString("Item.bytes"), std::runtime_error);
}

}  // namespace
