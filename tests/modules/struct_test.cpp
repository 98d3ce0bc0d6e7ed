/*
 * Runs the Lua module struct inside a real Lua state and checks its packing, unpacking, sizes and
 * error texts. The cases are tables of Lua source fragments that get pasted into small chunks.
 * Packed bytes come back to C++ and are compared as hex, while unpacked values are checked by
 * asserts within Lua. A chunk's error text is returned by lua.run, so an empty string means that
 * its asserts held.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "modules/module_test_state.h"

namespace {

using modules_test::fromHex;
using modules_test::LuaState;
using modules_test::toHex;

class StructModule : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a state
  // without the module.
  void SetUp() override { ASSERT_EQ(lua.open(luaopen_struct, "struct"), ""); }
  LuaState lua;
};

// fmt is pasted between single quotes in Lua source, so a quote or backslash in it would change
// the chunk.
struct PackCase {
  const char* fmt;
  const char* args;      // Lua expressions passed to pack
  const char* hex;       // expected bytes
  const char* unpacked;  // what unpack gives back; nullptr: the same as args
};

// Worked example: '!<h b i2 d' puts h at offset 0, b at 2, one zero byte, i2 at 4, two zero bytes
// and d at 8, 16 bytes in all. In '<B c0' the 3 is the length of the string that follows; unpack
// consumes it, so 'xyz' alone comes back. The fractions used are exact in 32 bits and so survive
// the == after a round trip.
const PackCase kPackCases[] = {
    {"<i", "1", "01000000", nullptr},
    {">i", "1", "00000001", nullptr},
    {"<h", "-2", "feff", nullptr},
    {">H", "65535", "ffff", nullptr},
    {"b", "-1", "ff", nullptr},
    {"B", "200", "c8", nullptr},
    {"<i3", "-2", "feffff", nullptr},
    {">I3", "0x010203", "010203", nullptr},
    {"<i8", "-1", "ffffffffffffffff", nullptr},
    {">I8", "2^53", "0020000000000000", nullptr},
    {">I16", "1", "00000000000000000000000000000001", nullptr},
    {"<i16", "-1", "ffffffffffffffffffffffffffffffff", nullptr},
    {"<f", "1.5", "0000c03f", nullptr},
    {">f", "-0.25", "be800000", nullptr},
    {">d", "1.5", "3ff8000000000000", nullptr},
    {"<d", "2", "0000000000000040", nullptr},
    {"s", "'ab'", "616200", nullptr},
    {"s s", "'', 'x'", "007800", nullptr},
    {"c3", "'abc'", "616263", nullptr},
    {"<B c0", "3, 'xyz'", "0378797a", "'xyz'"},
    {"<b x h", "1, 2", "01000200", nullptr},
    // Alignment: no padding by default; ! aligns each value to min(n, its size).
    {"<b i", "1, 2", "0102000000", nullptr},
    {"!<b i", "1, 2", "0100000002000000", nullptr},
    {"!2<b i", "1, 2", "010002000000", nullptr},
    {"!<b d", "1, 2", "01000000000000000000000000000040", nullptr},
    {"!4<b c2 h", "1, 'ab', 3", "016162000300", nullptr},
    {"!<h b i2 d", "1, 2, 3, 4", "01000200030000000000000000001040", nullptr},
    // Byte order switches mid-format.
    {"<h >h", "1, 1", "01000001", nullptr},
};

TEST_F(StructModule, PackGivesKnownBytesAndUnpackGivesTheValuesBack) {
  for (const PackCase& c : kPackCases) {
    SCOPED_TRACE(c.fmt);
    const std::string packed = lua.bytes(std::string("return struct.pack('") + c.fmt + "', " + c.args + ")");
    EXPECT_EQ(toHex(packed), c.hex);
    lua.setString("data", packed);
    const std::string expected = c.unpacked != nullptr ? c.unpacked : c.args;
    // unpack returns the position after the last byte read as an extra final result, hence #got ==
    // #want + 1.
    EXPECT_EQ(
        lua.run(
            std::string("local want = {") + expected + "}\n" + "local got = {struct.unpack('" + c.fmt +
            "', data)}\n" +
            "assert(#got == #want + 1, 'got ' .. #got .. ' results')\n"
            "for i = 1, #want do assert(got[i] == want[i], 'value ' .. i .. ': ' .. tostring(got[i])) end\n"
            "assert(got[#got] == #data + 1, 'next position ' .. tostring(got[#got]))"),
        "");
  }
}

// '!<b i' is 1 byte, 3 of padding and 4 for i, which makes 8; '!2<b d' caps the padding at one
// byte, giving 1 + 1 + 8 = 10.
TEST_F(StructModule, SizeCountsPaddingAndFixedStrings) {
  EXPECT_EQ(lua.run("assert(struct.size('<b i') == 5)\n"
                    "assert(struct.size('!<b i') == 8)\n"
                    "assert(struct.size('!<b d') == 16)\n"
                    "assert(struct.size('!2<b d') == 10)\n"
                    "assert(struct.size('i3 c5 x') == 9)\n"
                    "assert(struct.size('I16') == 16)\n"
                    "assert(struct.size('') == 0)"),
            "");
}

TEST_F(StructModule, NativeOrderIsTheMachinesOrder) {
  const std::string little = std::endian::native == std::endian::little ? "0100" : "0001";
  EXPECT_EQ(toHex(lua.bytes("return struct.pack('h', 1)")), little);
  // The = after > switches back to native order, so the result must match the plain 'h'.
  EXPECT_EQ(toHex(lua.bytes("return struct.pack('>=h', 1)")), little);
}

TEST_F(StructModule, UnpackReadsFromAGivenPosition) {
  // Positions count from 1: the h is at 3, the b at 5, 'ab' with its zero at 6 to 8, the length 3
  // at 9, 'xyz' at 10 to 12 and the 9 at 13. Each call starts where the previous one ended.
  // Position 14, just past the end, is still valid for an empty format.
  lua.setString("data", fromHex("0000 0100 05 616200 03 78797a 09"));
  EXPECT_EQ(lua.run("local v, n = struct.unpack('<h', data, 3)\n"
                    "assert(v == 1 and n == 5)\n"
                    "local b, s, n2 = struct.unpack('<b s', data, n)\n"
                    "assert(b == 5 and s == 'ab' and n2 == 9)\n"
                    "local str, last, n3 = struct.unpack('B c0 B', data, n2)\n"
                    "assert(str == 'xyz' and last == 9 and n3 == #data + 1)\n"
                    "assert(select('#', struct.unpack('', data, #data + 1)) == 1)"),
            "");
}

TEST_F(StructModule, PackTruncatesIntegersToTheirWidth) {
  EXPECT_EQ(toHex(lua.bytes("return struct.pack('B', 257)")), "01");
  EXPECT_EQ(toHex(lua.bytes("return struct.pack('<h', -1.9)")), "ffff");
  EXPECT_EQ(toHex(lua.bytes("return struct.pack('<I4', 2^32 + 5)")), "05000000");
}

struct ErrorCase {
  const char* code;
  const char* message;  // a part of the error text
};

// Doubled backslashes leave the escape to Lua, which then builds the zero and high bytes itself.
// In the '<i9' case the ninth byte is 01, neither zero nor a sign extension of the eight ff bytes,
// so the value is too wide.
const ErrorCase kErrorCases[] = {
    {"struct.pack('y', 1)", "invalid format option 'y'"},
    {"struct.pack('i17', 1)", "out of limits"},
    {"struct.pack('i0', 1)", "out of limits"},
    {"struct.pack('!3 i', 1)", "not a power of 2"},
    {"struct.pack('!8 i3', 1)", "alignment 3"},
    {"struct.pack('c3', 'ab')", "string too short"},
    {"struct.pack('s', 'a\\0b')", "string contains zeros"},
    {"struct.pack('<i8', 2^64)", "out of integer range"},
    {"struct.pack('i', 0/0)", "out of integer range"},
    {"struct.pack('f', 1e39)", "out of float range"},
    {"struct.pack('i')", "number expected"},
    {"struct.unpack('<i', '\\1\\2')", "data string too short"},
    {"struct.unpack('!<b i', '\\1\\0\\0')", "data string too short"},
    {"struct.unpack('s', 'abc')", "unfinished string"},
    {"struct.unpack('c0', '5abc')", "needs a previous size"},
    {"struct.unpack('<B c0', '\\9ab')", "data string too short"},
    {"struct.unpack('b', 'a', 0)", "initial position out of string"},
    {"struct.unpack('b', 'a', 3)", "initial position out of string"},
    {"struct.unpack('<i9', string.rep('\\255', 8) .. '\\1')", "does not fit"},
    {"struct.size('s')", "no fixed size"},
    {"struct.size('c0')", "no fixed size"},
};

TEST_F(StructModule, BadFormatsAndShortDataRaiseErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.code);
    // A call that raises nothing yields an empty text, in which no message is found, so the check
    // fails then too.
    const std::string error = lua.run(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(StructModule, OpenSetsTheGlobalAndReturnsTheTable) {
  lua_State* L = lua.get();
  // SetUp has already opened the module in this state, so this is a second open. Its result lies
  // below the global on the stack, and both must be the same table.
  lua_pushcfunction(L, luaopen_struct);
  ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
  lua_getglobal(L, "struct");
  EXPECT_TRUE(lua_istable(L, -1));
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
  EXPECT_EQ(lua.run("assert(require('struct') == struct)"), "");
}

}  // namespace
