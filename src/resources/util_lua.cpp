#include "resources/util_lua.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/base/math.h"
#include "platform/engine/files/sandbox.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/luart.h"
#include "resources/util.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Transform;

// md5's three forms. The hex digest and the raw digest both reach the script as a string.
std::string Md5(std::string_view text) { return Util::md5(text); }

LuaByteBuffer Md5Raw(std::string_view text, bool raw, std::string_view encoding) {
  auto digest = Util::md5(text, raw, encoding);
  if (auto* hex = std::get_if<std::string>(&digest)) return LuaByteBuffer(std::string_view(*hex));
  return std::get<LuaByteBuffer>(std::move(digest));
}

LuaByteBuffer Md5Flag(std::string_view text, bool raw) { return Md5Raw(text, raw, "utf-8"); }

// A failed encryption is an error for scripts (decryption gives nil instead).
LuaByteBuffer EncryptDES(const LuaByteBuffer& key, std::string_view text) {
  auto cipher = Util::EncryptDES(key, text);
  if (!cipher) throw std::invalid_argument("EncryptDES: the key must be 8 bytes long and not a weak DES key");
  return std::move(*cipher);
}

// The file operations write only inside the simulated device (engine/sandbox.h); what they
// read is not confined.
void CompressFileLZMA(const std::string& in_path, const std::string& out_path) {
  engine::CheckScriptWritable(out_path);
  Util::CompressFileLZMA(in_path, out_path);
}
void DecompressFileLZMA(const std::string& in_path, const std::string& out_path) {
  engine::CheckScriptWritable(out_path);
  Util::DecompressFileLZMA(in_path, out_path);
}
void XorFile(const std::string& in_path, const std::string& out_path, std::string_view key) {
  engine::CheckScriptWritable(out_path);
  Util::xorfile(in_path, out_path, key);
}

// Scripts always get the integer form.
int Random(int min, int max) { return Util::Random(min, max); }

}  // namespace

void BindUtil(luart::LuaState& state) {
  using std::string;
  using std::string_view;
  luart::Module(state, "AppFramework")
      .Class<Util>("Util")
      .Constructor<luart::Ctor<>>()
      // folders and device facts
      .StaticProperty<&Util::DataPath>("DataPath")
      .StaticProperty<&Util::TempPath>("TempPath")
      .StaticProperty<&Util::DownLoadPath>("DownLoadPath")
      .StaticProperty<&Util::ConfigPath>("ConfigPath")
      .StaticMethod<&Util::AppContentPath>("AppContentPath")
      .StaticMethod<&Util::GetRelativePath>("GetRelativePath")
      .StaticProperty<&Util::NetAvailable>("NetAvailable")
      .StaticProperty<&Util::IsWifi>("IsWifi")
      .StaticMethod<&Util::Vibrate>("Vibrate")
      .StaticMethod<static_cast<bool (*)(const string&)>(&Util::PlayFullScreenMovie),
                    static_cast<bool (*)(const string&, const engine::Color&)>(&Util::PlayFullScreenMovie)>(
          "PlayFullScreenMovie")
      // values
      .StaticMethod<&Util::GetTime>("GetTime")
      .StaticMethod<&Util::Uid>("Uid")
      .StaticMethod<&Random>("Random")
      .StaticMethod<static_cast<int32_t (*)(double)>(&Util::Int), static_cast<int32_t (*)(string_view)>(&Util::Int)>(
          "Int")
      .StaticMethod<static_cast<float (*)(double)>(&Util::Float), static_cast<float (*)(string_view)>(&Util::Float)>(
          "Float")
      .StaticMethod<static_cast<int64_t (*)(double)>(&Util::Long), static_cast<int64_t (*)(string_view)>(&Util::Long)>(
          "Long")
      // scene objects
      .StaticMethod<static_cast<GameObject* (*)(GameObject*, string_view)>(&Util::Child),
                    static_cast<GameObject* (*)(Transform*, string_view)>(&Util::Child)>("Child")
      .StaticMethod<static_cast<GameObject* (*)(GameObject*, string_view)>(&Util::Peer),
                    static_cast<GameObject* (*)(Transform*, string_view)>(&Util::Peer)>("Peer")
      .StaticMethod<&Util::ClearChild>("ClearChild")
      .StaticMethod<&Util::ClearMemory>("ClearMemory")
      // log and text bytes
      .StaticMethod<&Util::Log>("Log")
      .StaticMethod<&Util::LogWarning>("LogWarning")
      .StaticMethod<&Util::LogError>("LogError")
      .StaticMethod<&Util::UTF8GetBytes>("UTF8GetBytes")
      .StaticMethod<&Util::UTF8GetString>("UTF8GetString")
      // hashes, ciphers, Base64
      .StaticMethod<&Md5, &Md5Flag, &Md5Raw>("md5")
      .StaticMethod<&Util::md5RawData>("md5RawData")
      .StaticMethod<&Util::md5file>("md5file")
      .StaticMethod<&EncryptDES>("EncryptDES")
      .StaticMethod<&Util::DecryptDES>("DecryptDES")
      .StaticMethod<&Util::Base64String2LuaByteBuffer>("Base64String2LuaByteBuffer")
      .StaticMethod<&Util::LuaByteBuffer2Base64String>("LuaByteBuffer2Base64String")
      // compressed and masked files
      .StaticMethod<&CompressFileLZMA>("CompressFileLZMA")
      .StaticMethod<&DecompressFileLZMA>("DecompressFileLZMA")
      .StaticMethod<&Util::xor_>("xor")
      .StaticMethod<&XorFile>("xorfile")
      // protocol-buffer data
      .StaticMethod<&Util::SearchPbFilePath>("SearchPbFilePath")
      .StaticMethod<&Util::LoadPbString>("LoadPbString");
}

}  // namespace AppFramework
