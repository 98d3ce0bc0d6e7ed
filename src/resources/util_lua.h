#pragma once
// What scripts see of the utility class (util.h), as AppFramework.Util. All members are
// static; `Util.New()` makes an instance without state.
//
// Read-only fields: DataPath TempPath DownLoadPath ConfigPath (strings ending in "/"),
// NetAvailable IsWifi (booleans).
//
// Functions:
//   AppContentPath() GetRelativePath()                  strings
//   Vibrate()  PlayFullScreenMovie(path [, color])       the player's success flag
//   GetTime()                                            milliseconds since 1970 (a number)
//   Uid(text)  Random(min, max)                          Random takes two numbers, each cut
//                                                        toward zero: an integer min <= r < max
//   Int(v) Long(v) Float(v)                              v a number or a decimal string
//   Child(obj, path) Peer(obj, path)                     obj a GameObject or Transform;
//                                                        a GameObject or nil
//   ClearChild(transform)  ClearMemory()
//   Log(text) LogWarning(text) LogError(text)
//   UTF8GetBytes(text) -> byte array   UTF8GetString(bytes) -> string
//   md5(text) md5(text, raw) md5(text, raw, encoding)    chosen by the argument count; the
//                                                        hex digest, or with raw = true the
//                                                        16 digest bytes as a string
//   md5RawData(bytes) -> 16-byte string   md5file(path) -> hex digest
//   EncryptDES(key, text) -> string       a key that is not 8 bytes, or a weak key, is an error
//   DecryptDES(key, cipher) -> string     nil for such a key or a cipher whose length is not a
//                                         multiple of 8; the text ends at its first NUL
//   Base64String2LuaByteBuffer(text) -> string   LuaByteBuffer2Base64String(bytes) -> string
//   CompressFileLZMA(in, out)  DecompressFileLZMA(in, out)
//   xor(bytes, key) -> byte array         xorfile(in, out, key)
//   SearchPbFilePath(file) -> path or nil LoadPbString(name) -> string
// Wherever bytes are taken, a Lua string or a byte array serves. Byte buffers arrive as Lua
// strings of exactly their bytes; byte arrays as the runtime's byte array objects. A call
// whose arguments fit no form raises "invalid arguments to method: AppFramework.Util.<name>";
// the operations' own failures are raised with their messages.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindUtil(luart::LuaState& state);

}  // namespace AppFramework
