/*
 * Runs Lua snippets against the pb module and checks them against known protobuf wire bytes. The
 * fixture opens the module in a new Lua state for each test, so a global such as data does not
 * outlive the test that set it. Two tables drive loops: one pastes Lua expressions into encode and
 * decode chunks, the other runs calls that must fail. The other tests follow positions, tags,
 * zigzag values and the iostring buffer. Most snippets check themselves with assert, and an empty
 * string from run means they passed.
 */
#include <gtest/gtest.h>

#include <string>

#include "modules/module_test_state.h"

namespace {

using modules_test::fromHex;
using modules_test::LuaState;
using modules_test::toHex;

class PbModule : public ::testing::Test {
 protected:
  // open drops what the opener returns, so the snippets can name pb only because the opener sets
  // that global itself. A failed ASSERT here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(lua.open(luaopen_pb, "pb"), ""); }
  LuaState lua;
};

struct WireCase {
  const char* kind;
  const char* value;    // Lua expression
  // Compared with toHex output as text, so it must be lower case and without spaces.
  const char* hex;      // its wire bytes
  // Needed where the Lua type changes on the way: 2^63 goes in as a number and comes back as a
  // decimal string.
  const char* decoded;  // what decode gives back; nullptr: the same as value
};

// A varint holds 7 bits per byte, low group first, with the high bit set while more follow: 300 is
// 2 * 128 + 44, so 44 + 128 = ac, then 02. A negative int32 is sign-extended to 64 bits and takes
// ten bytes. 64-bit values a Lua number cannot hold exactly, such as 2^53 + 1, are written as
// strings.
const WireCase kWireCases[] = {
    {"uint32", "0", "00", nullptr},
    {"uint32", "1", "01", nullptr},
    {"uint32", "127", "7f", nullptr},
    {"uint32", "128", "8001", nullptr},
    {"uint32", "300", "ac02", nullptr},
    {"uint32", "2^32 - 1", "ffffffff0f", nullptr},
    {"int32", "2^31 - 1", "ffffffff07", nullptr},
    {"int32", "-1", "ffffffffffffffffff01", nullptr},
    {"int32", "-2^31", "80808080f8ffffffff01", nullptr},
    {"enum", "5", "05", nullptr},
    {"int64", "-1", "ffffffffffffffffff01", nullptr},
    {"int64", "2^53", "8080808080808010", nullptr},
    {"int64", "'9223372036854775807'", "ffffffffffffffff7f", nullptr},
    {"int64", "'-9223372036854775808'", "80808080808080808001", nullptr},
    {"uint64", "'9007199254740993'", "8180808080808010", nullptr},
    {"uint64", "'18446744073709551615'", "ffffffffffffffffff01", nullptr},
    {"uint64", "2^63", "80808080808080808001", "'9223372036854775808'"},
    {"sint32", "0", "00", nullptr},
    {"sint32", "-1", "01", nullptr},
    {"sint32", "1", "02", nullptr},
    {"sint32", "-2", "03", nullptr},
    {"sint32", "2^31 - 1", "feffffff0f", nullptr},
    {"sint32", "-2^31", "ffffffff0f", nullptr},
    {"sint64", "'-9223372036854775808'", "ffffffffffffffffff01", nullptr},
    {"bool", "true", "01", nullptr},
    {"bool", "false", "00", nullptr},
    {"fixed32", "1", "01000000", nullptr},
    {"fixed32", "2^32 - 1", "ffffffff", nullptr},
    {"sfixed32", "-2", "feffffff", nullptr},
    {"fixed64", "1", "0100000000000000", nullptr},
    {"fixed64", "'18446744073709551615'", "ffffffffffffffff", nullptr},
    {"sfixed64", "-1", "ffffffffffffffff", nullptr},
    {"float", "1.5", "0000c03f", nullptr},
    {"float", "-0.25", "000080be", nullptr},
    {"double", "1.5", "000000000000f83f", nullptr},
    {"string", "'hi'", "026869", nullptr},
    {"bytes", "''", "00", nullptr},
    {"bytes", "'\\0\\255'", "0200ff", nullptr},
};

TEST_F(PbModule, EncodeGivesKnownBytesAndDecodeGivesTheValueBack) {
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.value);
    EXPECT_EQ(toHex(lua.bytes(std::string("return pb.encode('") + c.kind + "', " + c.value + ")")), c.hex);
    // Decode reads the table's bytes, not what encode just wrote, so an error made the same way on
    // both sides cannot cancel out.
    lua.setString("data", fromHex(c.hex));
    const std::string want = c.decoded != nullptr ? c.decoded : c.value;
    EXPECT_EQ(lua.run(std::string("local v, n = pb.decode('") + c.kind + "', data)\n" +
                      "local want = " + want + "\n" +
                      "assert(type(v) == type(want) and v == want, 'decoded ' .. tostring(v))\n"
                      "assert(n == #data + 1, 'next ' .. n)"),
              "");
  }
}

// The length 200 is 1 * 128 + 72, so its prefix is 72 + 128 = 200, then 1, and the field takes 202
// bytes. Positions count from 1: the field starts at 3 after 'xy', so the next one is 205, where
// the uint32 begins.
TEST_F(PbModule, LongLengthPrefixAndOffsets) {
  EXPECT_EQ(lua.run("local s = string.rep('a', 200)\n"
                    "local e = pb.encode('bytes', s)\n"
                    "assert(#e == 202 and e:sub(1, 2) == '\\200\\1')\n"
                    "local data = 'xy' .. e .. pb.encode('uint32', 300)\n"
                    "local v, n = pb.decode('bytes', data, 3)\n"
                    "assert(v == s and n == 205)\n"
                    "local w, m = pb.decode('uint32', data, n)\n"
                    "assert(w == 300 and m == #data + 1)"),
            "");
}

// The five-byte varint sets exactly 32 one bits, which read as int32 is -1. For bool, 128 is true
// although the low seven bits are zero.
TEST_F(PbModule, ThirtyTwoBitDecodeKeepsTheLowBits) {
  // Other encoders write a negative int32 in 5 bytes; a uint32 reader of a sign-extended
  // varint keeps the low 32 bits, as libprotobuf does.
  EXPECT_EQ(lua.run("assert(pb.decode('int32', '\\255\\255\\255\\255\\15') == -1)\n"
                    "assert(pb.decode('uint32', pb.encode('int64', -1)) == 2^32 - 1)\n"
                    "assert(pb.decode('bool', '\\128\\1') == true)\n"
                    "assert(pb.decode('int32', pb.encode('uint64', 2^32 + 7)) == 7)"),
            "");
}

// A tag is the varint of field number * 8 + wire type: field 16 with FIXED32 (5) gives 133, which
// needs two bytes, 85 01.
TEST_F(PbModule, TagsCarryFieldNumberAndWireType) {
  EXPECT_EQ(toHex(lua.bytes("return pb.tag(1, pb.VARINT)")), "08");
  EXPECT_EQ(toHex(lua.bytes("return pb.tag(2, pb.LENGTH_DELIMITED)")), "12");
  EXPECT_EQ(toHex(lua.bytes("return pb.tag(16, pb.FIXED32)")), "8501");
  EXPECT_EQ(toHex(lua.bytes("return pb.tag(2^29 - 1, pb.VARINT)")), "f8ffffff0f");
  EXPECT_EQ(lua.run("local f, w, n = pb.read_tag('\\0\\133\\1', 2)\n"
                    "assert(f == 16 and w == pb.FIXED32 and n == 4)\n"
                    "assert(pb.FIXED64 == 1 and pb.START_GROUP == 3 and pb.END_GROUP == 4)"),
            "");
}

// Zero and up map to 2n, negatives to -2n - 1, so -2 becomes 3. The 64-bit extremes are strings
// because a Lua number would round them.
TEST_F(PbModule, ZigzagMapsSignedToUnsigned) {
  EXPECT_EQ(
      lua.run(
          "local cases = {{-1, 1}, {1, 2}, {-2, 3}, {0, 0}, {2^31 - 1, 4294967294}, {-2^31, 4294967295},\n"
          "  {'-9223372036854775808', '18446744073709551615'}, {'9223372036854775807', "
          "'18446744073709551614'}}\n"
          "for _, c in ipairs(cases) do\n"
          "  assert(pb.zigzag_encode(c[1]) == c[2], 'encode ' .. c[1])\n"
          "  assert(pb.zigzag_decode(c[2]) == c[1], 'decode ' .. c[2])\n"
          "end"),
      "");
}

// The twelve bytes are tag 1, two for 150, tag 1, length 1 and seven of text. encode on the buffer
// adds no tag, so write must put it there first.
TEST_F(PbModule, IoStringBuildsAMessage) {
  // Field 1 = 150 and field 2 = "testing": the classic example of the wire format.
  EXPECT_EQ(toHex(lua.bytes("local b = pb.new_iostring()\n"
                            "b:write(pb.tag(1, pb.VARINT)):encode('int32', 150)\n"
                            "b:write(pb.tag(2, pb.LENGTH_DELIMITED)):encode('string', 'testing')\n"
                            "assert(#b == 12 and tostring(b) == b:tostring())\n"
                            "return b:tostring()")),
            "089601120774657374696e67");
  EXPECT_EQ(lua.run("local b = pb.new_iostring()\n"
                    "assert(#b == 0 and tostring(b) == '')\n"
                    "for i = 1, 1000 do b:write('ab', 'c') end\n"
                    "assert(#b == 3000 and tostring(b) == string.rep('abc', 1000))\n"
                    "local data = tostring(b:write('\\0'))\n"
                    "assert(#data == 3001)"),
            "");
}

// Each call returns the position after what it read: 1, 2, 4, 5, then 13, which is past the 12
// bytes and ends the loop. The wire type alone picks the kind only because this message holds just
// an int32 and a string.
TEST_F(PbModule, ReadsBackAMessageFieldByField) {
  lua.setString("data", fromHex("089601120774657374696e67"));
  EXPECT_EQ(lua.run("local pos, got = 1, {}\n"
                    "while pos <= #data do\n"
                    "  local field, wire\n"
                    "  field, wire, pos = pb.read_tag(data, pos)\n"
                    "  local kind = wire == pb.VARINT and 'int32' or 'string'\n"
                    "  got[field], pos = pb.decode(kind, data, pos)\n"
                    "end\n"
                    "assert(got[1] == 150 and got[2] == 'testing')"),
            "");
}

struct ErrorCase {
  const char* code;
  const char* message;  // a part of the error text
};

// Position #data + 1 is allowed but has nothing left to read, so 2 on a one-byte string is
// truncated while 3 is out of range. The nine 255 bytes and a 1 announce a length of 2^64 - 1,
// which must fail as truncated and not wrap. Tag byte 15 is field 1 with the undefined wire type
// 7.
const ErrorCase kErrorCases[] = {
    {"pb.decode('uint32', '\\128')", "truncated varint at position 1"},
    {"pb.decode('uint64', string.rep('\\128', 10) .. '\\1')", "longer than 10 bytes"},
    {"pb.decode('fixed32', '\\1\\2')", "truncated fixed32"},
    {"pb.decode('double', '\\1\\2\\3\\4')", "truncated fixed64"},
    {"pb.decode('string', 'x\\5ab', 2)", "truncated length-delimited field at position 2"},
    {"pb.decode('bytes', '\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1')", "truncated length-delimited"},
    {"pb.decode('uint32', '\\1', 0)", "position out of range"},
    {"pb.decode('uint32', '\\1', 3)", "position out of range"},
    {"pb.decode('uint32', '\\1', 2)", "truncated varint"},
    {"pb.decode('int128', '\\1')", "invalid option 'int128'"},
    {"pb.encode('int32', 2^31)", "out of range for int32"},
    {"pb.encode('uint32', -1)", "out of range for uint32"},
    {"pb.encode('sint32', -2^31 - 1)", "out of range for int32"},
    {"pb.encode('int32', 1.5)", "with a fraction"},
    {"pb.encode('int32', '5')", "int32 expected, got string"},
    {"pb.encode('int64', '12a')", "not a decimal integer"},
    {"pb.encode('int64', '')", "not a decimal integer"},
    {"pb.encode('int64', '9223372036854775808')", "out of range for int64"},
    {"pb.encode('uint64', '-1')", "out of range for uint64"},
    {"pb.encode('uint64', '18446744073709551616')", "out of range for uint64"},
    {"pb.encode('uint64', 2^64)", "out of range for uint64"},
    {"pb.encode('int64', 0/0)", "out of range for int64"},
    {"pb.encode('bool', 1)", "boolean expected"},
    {"pb.encode('float', 1e39)", "out of range for float"},
    {"pb.encode('double', '1')", "number expected"},
    {"pb.encode('string', 5)", "string expected"},
    {"pb.tag(0, 0)", "field number out of range"},
    {"pb.tag(2^29, 0)", "field number out of range"},
    {"pb.tag(1, 6)", "wire type out of range"},
    {"pb.read_tag('\\0')", "invalid tag at position 1"},
    {"pb.read_tag('\\15')", "invalid tag"},
    {"pb.new_iostring():write(5)", "string expected"},
    {"pb.new_iostring():encode('uint32', -1)", "out of range for uint32"},
    {"pb.new_iostring().write({}, 'a')", "iostring expected"},
};

TEST_F(PbModule, MalformedDataAndValuesThatDoNotFitRaiseErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.code);
    const std::string error = lua.run(c.code);
    // A call that wrongly succeeds leaves error empty, so the search fails and the case is
    // reported.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The opener was called directly, not through require, so require can return the same table only
// if the opener registered it.
TEST_F(PbModule, OpenSetsTheGlobal) {
  EXPECT_EQ(lua.run("assert(type(pb) == 'table' and require('pb') == pb and type(pb.encode) == 'function')"),
            "");
}

}  // namespace
