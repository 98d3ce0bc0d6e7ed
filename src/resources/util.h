#pragma once
// Util: the stateless helper class that native code and the scripts share.
//
// Its members are implemented in several files by theme:
//   util.cpp          folders, device facts, value conversions, scene-object lookups, logging, text bytes
//   util_crypto.cpp   MD5, DES, Base64
//   util_files.cpp    LZMA-compressed files and the XOR mask
//   util_pb.cpp       protocol-buffer data loading
// Errors are thrown as std::runtime_error (scripts receive them as script errors).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/lua/byte_buffer.h"

namespace engine {
class GameObject;
class Transform;
struct Color;
}  // namespace engine

namespace AppFramework {

using Bytes = std::vector<uint8_t>;
using luart::LuaByteBuffer;

class Util {
 public:
  // ---- folders (end with "/"; never fail, never create anything)
  static std::string DataPath();
  static std::string TempPath();
  static std::string DownLoadPath();
  static std::string ConfigPath();
  static std::string AppContentPath();
  static std::string GetRelativePath();

  // ---- device facts
  static bool NetAvailable();
  static bool IsWifi();
  static void Vibrate();
  static bool PlayFullScreenMovie(const std::string& path);
  static bool PlayFullScreenMovie(const std::string& path, const engine::Color& background);

  // ---- values
  static int64_t GetTime();
  static std::string Uid(std::string_view text);
  static int Random(int min, int max);        // min inclusive, max exclusive
  static float Random(float min, float max);  // both inclusive
  // Numbers round half to even; texts parse as decimal integers. Throw on failure.
  static int32_t Int(double value);
  static int32_t Int(std::string_view text);
  static int64_t Long(double value);
  static int64_t Long(std::string_view text);
  static float Float(double value);
  static float Float(std::string_view text);

  // ---- scene objects
  static engine::GameObject* Child(engine::GameObject* object, std::string_view path);
  static engine::GameObject* Child(engine::Transform* object, std::string_view path);
  static engine::GameObject* Peer(engine::GameObject* object, std::string_view path);
  static engine::GameObject* Peer(engine::Transform* object, std::string_view path);
  static void ClearChild(engine::Transform* transform);
  static void ClearMemory();

  // ---- log and text bytes
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static Bytes UTF8GetBytes(std::string_view text);
  static std::string UTF8GetString(const Bytes& bytes);

  // ---- hashes, ciphers, Base64 (util_crypto.cpp)
  static std::string md5(std::string_view text);
  // raw = false: the hex text; raw = true: the 16 digest bytes. `encoding` names the text
  // encoding whose bytes are digested ("utf-8" when not given).
  static std::variant<std::string, LuaByteBuffer> md5(std::string_view text, bool raw,
                                                      std::string_view encoding = "utf-8");
  static LuaByteBuffer md5RawData(const LuaByteBuffer& buffer);
  static std::string md5file(const std::string& path);
  static std::optional<LuaByteBuffer> EncryptDES(const LuaByteBuffer& key, std::string_view text);
  static std::optional<std::string> DecryptDES(const LuaByteBuffer& key, const LuaByteBuffer& cipher);
  static LuaByteBuffer Base64String2LuaByteBuffer(std::string_view text);
  static std::string LuaByteBuffer2Base64String(const LuaByteBuffer& buffer);

  // ---- compressed and masked files (util_files.cpp)
  static void CompressFileLZMA(const std::string& in_path, const std::string& out_path);
  static void DecompressFileLZMA(const std::string& in_path, const std::string& out_path);
  static Bytes xor_(const Bytes& data, std::string_view key);  // "xor" for scripts
  static void xorfile(const std::string& in_path, const std::string& out_path, std::string_view key);

  // ---- protocol-buffer data (util_pb.cpp)
  static std::optional<std::string> SearchPbFilePath(std::string_view file);
  static LuaByteBuffer LoadPbString(std::string_view name);
};

}  // namespace AppFramework
