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
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/lua/byte_buffer.h"

namespace engine {
class Component;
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
  // Unloads what nothing uses: asks the engine to unload unused assets, then runs the Lua
  // host's full garbage collection through the hook the Lua host installs while it exists
  // (none installed: that step is skipped). Native memory needs no collection step.
  static void ClearMemory();
  static void SetLuaGcHook(std::function<void()> hook);  // an empty function removes it

  // ---- generic component helpers, native code only (defined in util_components.h)
  template <class T> static T* Add(engine::GameObject* object);
  template <class T> static T* Add(engine::Transform* transform);
  template <class T> static T* Get(engine::GameObject* object, std::string_view path);
  template <class T> static T* Get(engine::Transform* transform, std::string_view path);
  template <class T> static T* Get(engine::Component* component, std::string_view path);

  // ---- log and text bytes
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  static Bytes UTF8GetBytes(std::string_view text);
  static std::string UTF8GetString(const Bytes& bytes);

  // ---- hashes, ciphers, Base64 (util_crypto.cpp)
  // MD5 digests are 32 lower-case hex digits or the 16 raw bytes.
  static std::string md5(std::string_view text);
  // raw = false: the hex text; raw = true: the 16 digest bytes. `encoding` names the text
  // encoding whose bytes are digested ("utf-8" when not given; names: utf_text::Encode).
  static std::variant<std::string, LuaByteBuffer> md5(std::string_view text, bool raw,
                                                      std::string_view encoding = "utf-8");
  static LuaByteBuffer md5RawData(const LuaByteBuffer& buffer);
  // Streams the file (opened read-only); failures throw "md5file() fail, error:" + reason.
  static std::string md5file(const std::string& path);
  // DES, ECB, zero padding. Nothing when the key is not 8 bytes or is a weak or semi-weak
  // key (parity bits aside), or, for DecryptDES, when the cipher length is not a multiple
  // of 8. DecryptDES reads a leading byte-order mark (else UTF-8, ill-formed parts become
  // U+FFFD) and cuts the text at its first NUL, which drops the padding.
  static std::optional<LuaByteBuffer> EncryptDES(const LuaByteBuffer& key, std::string_view text);
  static std::optional<std::string> DecryptDES(const LuaByteBuffer& key, const LuaByteBuffer& cipher);
  // Standard alphabet with "=" padding; decoding skips white space and throws on bad text.
  static LuaByteBuffer Base64String2LuaByteBuffer(std::string_view text);
  static std::string LuaByteBuffer2Base64String(const LuaByteBuffer& buffer);

  // ---- compressed and masked files (util_files.cpp)
  // The LZMA file format of resources/lzma_codec.h. Inputs are opened read-only and must be
  // regular files (base/file_util.h: a FIFO or a device is refused, never waited on); outputs
  // are replaced atomically, only when they are regular files or missing, so input and output
  // may be the same path and a failure leaves the old output file as it was. For scripts the
  // outputs must also lie inside the simulated device (util_lua.cpp, engine/sandbox.h).
  static void CompressFileLZMA(const std::string& in_path, const std::string& out_path);
  static void DecompressFileLZMA(const std::string& in_path, const std::string& out_path);
  // data[i] ^ key[i % key length]; an empty key with non-empty data throws.
  static Bytes xor_(const Bytes& data, std::string_view key);  // "xor" for scripts
  // The same mask applied in place to the part of a longer text that starts at `offset`
  // (data[i] ^= key[(offset + i) % key length]), for data that goes by in blocks.
  static void XorInPlace(std::span<uint8_t> data, std::string_view key, uint64_t offset);
  static void xorfile(const std::string& in_path, const std::string& out_path, std::string_view key);

  // ---- protocol-buffer data (util_pb.cpp)
  // DataPath + the stored name of PbPath + "/" + file, when that file exists. With a name
  // map, a name it does not list (or a stored name leaving the data folder) throws.
  static std::optional<std::string> SearchPbFilePath(std::string_view file);
  // Debug mode: the plain file DebugPbDir + name. Otherwise the data-folder file of
  // lower-case name + ".bytes", else the built-in text resource PbPath + "/" + name, unmasked
  // with AppConst::PbxorKey. Throws when there is no such file.
  static LuaByteBuffer LoadPbString(std::string_view name);
};

}  // namespace AppFramework
