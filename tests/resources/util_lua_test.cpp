#include "resources/util_lua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "base/app_const.h"
#include "resources/resources_lua_support.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/util.h"

using AppFramework::AppConst;
using AppFramework::Util;

namespace {

namespace fs = std::filesystem;

// A state with the project's classes bound, on an Android device under a fresh root.
class UtilLuaTest : public ::testing::Test {
 protected:
  UtilLuaTest() {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("gh-utillua-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_);
    device_ = std::make_unique<engine::Device::Scope>(engine::Device::MakeAndroidPhone(root_));
    AppConst::ResetToDefaults();
    lua_test::BindResourcesClasses(state_);
  }
  ~UtilLuaTest() override {
    AppConst::ResetToDefaults();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  std::string Eval(const std::string& expression) {
    auto results = state_.DoString("return tostring(" + expression + ")");
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }
  std::string ErrorOf(const std::string& chunk) {
    try {
      state_.DoString(chunk);
    } catch (const luart::LuaException& e) {
      return e.message();
    }
    ADD_FAILURE() << "no error from: " << chunk;
    return {};
  }
  // Runs the chunk and returns its first result as raw bytes (a Lua string).
  std::string Bytes(const std::string& expression) {
    auto results = state_.DoString("return " + expression);
    return results.empty() || !results[0].AsString() ? "<none>" : *results[0].AsString();
  }

  fs::path root_;
  std::unique_ptr<engine::Device::Scope> device_;
  engine::Engine engine_;
  luart::LuaState state_;
  engine::LogCapture log_;
};

TEST_F(UtilLuaTest, Md5FormIsChosenByArgumentCount) {
  EXPECT_EQ(Eval("AppFramework.Util.md5('')"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Eval("AppFramework.Util.md5('abc', false)"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Bytes("AppFramework.Util.md5('', true)"),
            std::string("\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04\xe9\x80\x09\x98\xec\xf8\x42\x7e", 16));
  EXPECT_EQ(Eval("AppFramework.Util.md5('abc', false, 'utf-8')"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Eval("#AppFramework.Util.md5('abc', true, 'utf-8')"), "16");
  for (const char* bad : {"()", "(1)", "('a', 'b')", "('a', nil)", "('a', true, 5)", "('a', true, 'utf-8', 1)"}) {
    EXPECT_EQ(ErrorOf(std::string("AppFramework.Util.md5") + bad), "invalid arguments to method: AppFramework.Util.md5")
        << bad;
  }
}

TEST_F(UtilLuaTest, CiphersAndBase64CarryBinaryStrings) {
  state_.DoString(R"(
    U = AppFramework.Util
    key = "8bytekey"
    cipher = U.EncryptDES(key, "hello")
  )");
  EXPECT_EQ(Eval("#cipher"), "8");
  EXPECT_EQ(Eval("U.DecryptDES(key, cipher)"), "hello");
  EXPECT_EQ(Eval("#U.EncryptDES(key, '123456789')"), "16");
  EXPECT_EQ(Eval("U.DecryptDES('7bytes!', cipher)"), "nil");
  EXPECT_EQ(Eval("U.DecryptDES(key, 'short')"), "nil");
  EXPECT_EQ(ErrorOf("U.EncryptDES('7bytes!', 'x')"),
            "EncryptDES: the key must be 8 bytes long and not a weak DES key");
  EXPECT_EQ(Eval("U.LuaByteBuffer2Base64String('\\0\\1\\255')"), "AAH/");
  EXPECT_EQ(Bytes("U.Base64String2LuaByteBuffer('AAH/')"), std::string("\0\1\xff", 3));
  EXPECT_EQ(Eval("U.LuaByteBuffer2Base64String(U.Base64String2LuaByteBuffer(''))"), "");
  EXPECT_NE(ErrorOf("U.Base64String2LuaByteBuffer('*')"), "");
  EXPECT_EQ(Bytes("U.md5RawData('')"), Bytes("U.md5('', true)"));
  EXPECT_EQ(ErrorOf("U.md5file('/no/such/file')").rfind("md5file() fail, error:", 0), 0u);
}

TEST_F(UtilLuaTest, ByteArraysAndMaskedFiles) {
  const std::string in = (root_ / "in.bin").string();
  const std::string packed = (root_ / "in.lzma").string();
  const std::string out = (root_ / "out.bin").string();
  {
    std::ofstream f(in, std::ios::binary);
    f << std::string("game data\0with zero", 19);
  }
  state_.DoString("U = AppFramework.Util; IN, PACKED, OUT = '" + in + "', '" + packed + "', '" + out + "'");
  state_.DoString(R"(
    masked = U.xor("abc", "k")
    bytes = U.UTF8GetBytes("h\195\169")
    U.CompressFileLZMA(IN, PACKED)
    U.DecompressFileLZMA(PACKED, OUT)
    U.xorfile(OUT, OUT, "key")
    U.xorfile(OUT, OUT, "key")
  )");
  EXPECT_EQ(Eval("masked.Length .. ',' .. masked[0] .. ',' .. masked[2]"),
            std::to_string(3) + "," + std::to_string('a' ^ 'k') + "," + std::to_string('c' ^ 'k'));
  EXPECT_EQ(Bytes("U.UTF8GetString(U.xor(masked, 'k'))"), "abc");  // a byte array in, too
  EXPECT_EQ(Eval("bytes.Length .. ',' .. U.UTF8GetString(bytes)"), "3,h\xc3\xa9");
  EXPECT_EQ(Eval("U.UTF8GetString('abc')"), "abc");
  std::ifstream f(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), std::string("game data\0with zero", 19));
  EXPECT_NE(ErrorOf("U.xor('abc', '')"), "");
}

TEST_F(UtilLuaTest, FoldersValuesAndSceneLookups) {
  EXPECT_EQ(Eval("AppFramework.Util.DataPath"), Util::DataPath());
  EXPECT_EQ(Eval("AppFramework.Util.AppContentPath()"), Util::AppContentPath());
  EXPECT_EQ(Eval("AppFramework.Util.NetAvailable"), "true");
  EXPECT_EQ(ErrorOf("AppFramework.Util.DataPath = 'x'"), "property AppFramework.Util.DataPath is read-only");
  EXPECT_EQ(Eval("AppFramework.Util.Int(2.5) .. ',' .. AppFramework.Util.Int('42') .. ',' .. AppFramework.Util.Float(2.675)"),
            "2,42,2.6700000762939");
  EXPECT_EQ(Eval("AppFramework.Util.Uid('item_12_345')"), "345");
  state_.DoString(R"(
    seen = {}
    for i = 1, 200 do seen[AppFramework.Util.Random(1.5, 3.9)] = true end
  )");
  EXPECT_EQ(Eval("tostring(seen[1]) .. tostring(seen[2]) .. tostring(seen[3])"), "truetruenil");
  EXPECT_EQ(Eval("type(AppFramework.Util.New())"), "userdata");
  EXPECT_EQ(Eval("AppFramework.Util.SearchPbFilePath('item.bytes')"), "nil");

  engine::GameObject* parent = engine_.CreateGameObject("Parent");
  engine_.CreateGameObject("A", parent);
  engine_.CreateGameObject("B", engine_.CreateGameObject("Mid", parent));
  luart::Push(state_.L(), parent);
  lua_setglobal(state_.L(), "parent");
  EXPECT_EQ(Eval("AppFramework.Util.Child(parent, 'Mid/B').name"), "B");
  EXPECT_EQ(Eval("AppFramework.Util.Child(parent.transform, 'A').name"), "A");
  EXPECT_EQ(Eval("AppFramework.Util.Peer(AppFramework.Util.Child(parent, 'A'), 'Mid').name"), "Mid");
  EXPECT_EQ(Eval("AppFramework.Util.Child(parent, 'Nope')"), "nil");
  EXPECT_EQ(ErrorOf("AppFramework.Util.Child(parent, 5)"), "invalid arguments to method: AppFramework.Util.Child");
  state_.DoString("AppFramework.Util.Log('from lua'); AppFramework.Util.LogWarning('careful')");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "from lua"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "careful"));
}

TEST_F(UtilLuaTest, LoadPbStringReachesTheScriptAsAString) {
  AppConst::DebugMode = false;
  fs::create_directories(Util::DataPath() + "pb");
  {
    const AppFramework::Bytes masked = Util::xor_({0x08, 0x00, 0x01}, AppConst::PbxorKey);
    std::ofstream f(Util::DataPath() + "pb/item.bytes", std::ios::binary);
    f.write(reinterpret_cast<const char*>(masked.data()), static_cast<std::streamsize>(masked.size()));
  }
  EXPECT_EQ(Bytes("AppFramework.Util.LoadPbString('Item')"), std::string("\x08\x00\x01", 3));
  EXPECT_EQ(Eval("AppFramework.Util.SearchPbFilePath('item.bytes')"), Util::DataPath() + "pb/item.bytes");
  EXPECT_NE(ErrorOf("AppFramework.Util.LoadPbString('Missing')"), "");
}

}  // namespace
