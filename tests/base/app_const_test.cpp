/*
 * Checks the application constants in three states: as the program starts, after they were changed
 * and reset, and as the input from which FrameworkRoot builds a path. The constants are mutable
 * statics shared by the whole executable, so a value left behind by one test would show up in the
 * next. That is why both tests that write them call ResetToDefaults before they end, and why the
 * check of the start values depends on running first.
 */
#include "base/app_const.h"

#include <gtest/gtest.h>

#include "platform/engine/files/device.h"

using AppFramework::AppConst;

namespace {

// Runs before any test of this executable has a chance to change AppConst.
TEST(AppConst, DefaultsBeforeBoot) {
  EXPECT_TRUE(AppConst::DebugMode);
  EXPECT_FALSE(AppConst::IsOpenUpdate);
  EXPECT_FALSE(AppConst::LuaByteCode);
  EXPECT_EQ(AppConst::AppName, "AppFramework");
  EXPECT_EQ(AppConst::ExtName, ".ab.bytes");
  EXPECT_EQ(AppConst::AssetDir, "StreamingAssets");
  EXPECT_EQ(AppConst::Dependence_file, "StreamingAssets.bytes");
  EXPECT_EQ(AppConst::LuaTempDir, "Lua/");
  EXPECT_EQ(AppConst::ConfName, "config.json");
  EXPECT_EQ(AppConst::LuaPath, "lua");
  EXPECT_EQ(AppConst::PbPath, "pb");
  EXPECT_EQ(AppConst::ResPath, "res");
  EXPECT_EQ(AppConst::path2md5_Map, nullptr);
  EXPECT_EQ(AppConst::md52path_Map, nullptr);
  EXPECT_EQ(AppConst::DebugLuaDir, std::nullopt);
  EXPECT_EQ(AppConst::DebugPbDir, std::nullopt);
  EXPECT_EQ(AppConst::DebugResDir, std::nullopt);
  EXPECT_EQ(AppConst::agent_name, std::nullopt);
  // Only the shape of the key is checked here: six characters, each a lowercase letter.
  ASSERT_EQ(AppConst::PbxorKey.size(), 6u);
  for (char c : AppConst::PbxorKey) EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
}

TEST(AppConst, ResetToDefaultsUndoesBootAndScriptChanges) {
  AppConst::DebugMode = false;
  AppConst::ConfName = "other.json";
  AppConst::DebugLuaDir = "/x/GameRes/lua/";
  AppConst::path2md5_Map = std::make_shared<AppConst::NameMap>(AppConst::NameMap{{"a", "b"}});
  // Both pointers now share one map, so the reset has to clear each of them.
  AppConst::md52path_Map = AppConst::path2md5_Map;
  AppConst::PbxorKey = "zzzzzz";
  AppConst::ResetToDefaults();
  EXPECT_TRUE(AppConst::DebugMode);
  EXPECT_EQ(AppConst::ConfName, "config.json");
  EXPECT_EQ(AppConst::DebugLuaDir, std::nullopt);
  EXPECT_EQ(AppConst::path2md5_Map, nullptr);
  EXPECT_EQ(AppConst::md52path_Map, nullptr);
  EXPECT_EQ(AppConst::PbxorKey, AppConst::kDefaultPbxorKey);
}

TEST(AppConst, FrameworkRootFollowsAppName) {
  engine::Device::Scope device(engine::Device::MakeAndroidPhone("/tmp/gh-root", "com.x.game"));
  EXPECT_EQ(AppConst::FrameworkRoot(), "/tmp/gh-root/data/app/com.x.game/base.apk/AppFramework");
  // The path is built at each call, so the new name replaces the last segment at once.
  AppConst::AppName = "Other";
  EXPECT_EQ(AppConst::FrameworkRoot(), "/tmp/gh-root/data/app/com.x.game/base.apk/Other");
  AppConst::ResetToDefaults();
}

}  // namespace
