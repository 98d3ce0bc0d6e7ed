// Entry points of every Lua C module that the host opens into its Lua state.
//
// All of them follow the Lua 5.1 convention `int luaopen_X(lua_State*)` and bind to LuaJIT's
// Lua 5.1 C interface. Each opener leaves its module table on the stack and returns 1.
//
// Debian's modules (linked statically from the lua5.1 packages):
//   luaopen_cjson, luaopen_cjson_safe   lua-cjson ("cjson", "cjson.safe")
//   luaopen_lpeg                        LPeg
//   luaopen_bit                         Lua BitOp
//   luaopen_socket_core                 LuaSocket core ("socket.core")
//   luaopen_mime_core                   LuaSocket MIME core ("mime.core")
//
// The project's own modules (src/modules), documented in full below:
//   luaopen_struct                      binary packing of numbers and strings
//   luaopen_pb                          protocol-buffer wire-format helpers
//   luaopen_protobuf_c                  protocol-buffer messages by type name, from a
//                                       registered descriptor set
//
// ---------------------------------------------------------------------------------------------
// Integers wider than 53 bits (pb and protobuf_c)
//
// Lua 5.1 numbers are doubles, exact for integers up to 2^53 in magnitude. 64-bit protocol
// buffer values are therefore exchanged like this:
//   - reading: a value whose magnitude is at most 2^53 is a number; a larger one is a string
//     of its decimal digits (with a leading "-" when negative), so no bit is ever lost;
//   - writing: a 64-bit field accepts an integral number in its range, or such a decimal
//     string ("-9223372036854775808", "18446744073709551615"). 32-bit fields take numbers
//     only. Non-integral numbers, NaN, infinities and values outside the field's range are
//     errors, never silently wrapped.
//
// ---------------------------------------------------------------------------------------------
// struct: `luaopen_struct` sets the global `struct` and returns it.
//
//   struct.pack(fmt, v1, v2, ...)  -> string
//   struct.unpack(fmt, s [, i])    -> v1, v2, ..., next   (reads from position i, default 1;
//                                                           next is the position after the
//                                                           last byte read)
//   struct.size(fmt)               -> number of bytes that pack(fmt, ...) produces
//
// Format letters (spaces are ignored):
//   >  big endian        <  little endian        =  native endian (the default)
//   ![n]  align each value to min(n, its size); n is a power of two, default the largest
//         native alignment; the initial setting is !1, i.e. no padding
//   x  one zero byte of padding
//   b B  signed / unsigned char        h H  signed / unsigned short
//   l L  signed / unsigned long        T    size_t   (native sizes)
//   i[n] I[n]  signed / unsigned integer of n bytes (1 to 16, default sizeof(int))
//   f  float        d  double
//   s  zero-terminated string (pack appends the zero, unpack stops at it)
//   c[n]  fixed string of n bytes (default 1); pack requires at least n bytes and writes the
//         first n; c0 packs the whole string, and on unpack takes its length from the value
//         read just before it (that length value is consumed, not returned)
// Integers are Lua numbers: pack truncates towards zero and keeps the low bytes (pack("B",
// 257) is "\1"); unpack of integers wider than 53 bits may round. Alignment for a size that
// is not a power of two is an error, as is an option the table above does not list. Pack
// also refuses NaN, infinities and numbers outside the 64-bit range, a float beyond float's
// range and an "s" string holding a zero byte (unpack would cut it short). Unpack raises
// "data string too short" when the data ends early and refuses a start outside 1 .. #s + 1;
// c0 needs a number read by the same call just before it.
//
// ---------------------------------------------------------------------------------------------
// pb: `luaopen_pb` sets the global `pb` and returns it. One value at a time, no schema.
//
//   pb.encode(kind, value)       -> string       the value's wire bytes (no tag)
//   pb.decode(kind, s [, pos])   -> value, next  reads one value at pos (1-based, default 1)
//   pb.tag(field, wiretype)      -> string       varint of field * 8 + wiretype
//   pb.read_tag(s [, pos])       -> field, wiretype, next
//   pb.zigzag_encode(n)          -> n'           (n << 1) ^ (n >> 63) on 64 bits: -1 -> 1
//   pb.zigzag_decode(n')         -> n
//   pb.new_iostring()            -> an append buffer b:
//       b:write(s, ...)          appends raw strings; returns b
//       b:encode(kind, value)    appends pb.encode(kind, value); returns b
//       b:tostring(), tostring(b) the bytes so far;   #b  their count
//   Wire types: pb.VARINT 0, pb.FIXED64 1, pb.LENGTH_DELIMITED 2, pb.START_GROUP 3,
//               pb.END_GROUP 4, pb.FIXED32 5.
//
// kinds (the .proto scalar types):
//   int32 enum   varint; negative values take 10 bytes (sign-extended to 64 bits); decode
//                keeps the low 32 bits as a signed value
//   uint32       varint; decode keeps the low 32 bits
//   int64 uint64 varint of the 64-bit two's complement; uint64 reads unsigned
//   sint32 sint64  zigzag, then varint
//   bool         varint 0 or 1; encode takes a boolean, decode gives one (any non-zero is true)
//   fixed32 sfixed32 fixed64 sfixed64  little-endian 4 or 8 bytes, unsigned or signed
//   float double little-endian IEEE 754; a finite double beyond float's range is an error
//   string bytes length-delimited: varint length, then the bytes
// Decode raises an error on truncated data, on a varint longer than 10 bytes and on a
// position outside 1 .. #s + 1; encode raises one on a value that does not fit the kind.
//
// ---------------------------------------------------------------------------------------------
// protobuf_c: `luaopen_protobuf_c` sets the global `protobuf_c` and returns it. Messages are
// built by libprotobuf's descriptor pool and dynamic messages; every Lua state has its own
// pool.
//
//   protobuf_c.register(bytes)        -> number of files added
//       bytes is a serialized google.protobuf.FileDescriptorSet, as written by
//       protoc --descriptor_set_out=FILE --include_imports. Files are built dependencies
//       first, whatever their order in the set; a dependency may also come from an earlier
//       register. Registering an identical file again is allowed (it counts 0); a different
//       file under a name already registered, a missing import, an import cycle or a
//       malformed set is an error; files of the set built before the failing one stay.
//   protobuf_c.encode(type_name, t)   -> bytes of the message
//   protobuf_c.decode(type_name, s)   -> table
//       type_name is the full name, "pkg.Msg" or "pkg.Msg.Inner" (a leading "." is allowed).
//
// Tables: keys are the field names of the .proto; values by field type:
//   integers           numbers (64-bit ones as described above)
//   float double       numbers                bool      booleans
//   string bytes       Lua strings (a proto3 string must be valid UTF-8)
//   enum               encode: the value's name or number; decode: the name (the number when
//                      an open enum carries a value its definition does not list)
//   message            a nested table
//   repeated           an array table (keys 1..n)
//   map<K, V>          a table from keys (numbers, strings or booleans by K) to values
// Decode sets exactly the fields present in the data (a proto3 scalar at its default value
// is not transmitted, so it reads nil) and drops unknown fields and extensions. Encode
// raises a Lua error naming the field path for an unknown field, a value of the wrong Lua
// type or range, an unknown enum name (or an unknown number of a closed enum), two members of
// one oneof, a missing proto2 required field, or nesting deeper than 100 levels (such as a
// table that contains itself). Decode raises one for malformed data (including invalid UTF-8
// in a proto3 string) or missing required fields. Both raise one for an unknown type name.
#pragma once

#ifdef __cplusplus
#include <lua.hpp>
#else
#include <lua.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The project's own modules.
int luaopen_struct(lua_State* L);
int luaopen_pb(lua_State* L);
int luaopen_protobuf_c(lua_State* L);

// Debian's lua5.1 modules.
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);

#ifdef __cplusplus
}

// ---------------------------------------------------------------------------------------------
// Guarded openers of LPeg and the LuaSocket core (module_guards.cpp): the library's own
// opener, then checks in front of the number arguments that the libraries would take unchecked
// (a crash, a hang or stale stack slots otherwise). A refused argument raises a Lua error
// "bad argument #i to 'name' (...)".
//
// LPeg: a number used as a pattern (lpeg.P, B, C, Cs, Ct, Cg, Cmt, Cf, match and either
// operand of + - * / and the unary operators) must be at most kLpegMaxPatternNumber in
// magnitude (NaN is refused); patt^n takes such a count too, and the repetition may hold at
// most kLpegMaxPatternNodes nodes (about (|n| + 1) * (nodes of patt + 3)). Match positions
// and lpeg.setmaxstack were checked by LPeg already.
// LuaSocket: socket.skip takes a count from 0 to 2^31 - 1; socket.sleep a number that is not
// NaN and at most kSocketMaxWaitSeconds (negative: no wait); socket.select a timeout that is not
// NaN, and when both socket sets are empty (nothing could end the wait) one from 0 to
// kSocketMaxWaitSeconds; sock:settimeout a timeout that is not NaN. sock:setfd is refused: it
// would let a script close any descriptor of the host.
// The guarded LPeg functions count as nested calls of the runtime (platform/lua/nesting.h),
// four levels each, so a match whose captures match again ends with "C stack overflow".
inline constexpr double kLpegMaxPatternNumber = 1 << 20;
inline constexpr long long kLpegMaxPatternNodes = 1 << 22;
inline constexpr double kSocketMaxWaitSeconds = 60;

int luaopen_lpeg_guarded(lua_State* L);
int luaopen_socket_core_guarded(lua_State* L);
#endif
