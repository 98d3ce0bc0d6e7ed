// protobuf_c against the real peer: protoc builds the descriptor sets from the .proto files in
// tests/modules/data and encodes and decodes the text format on the other side.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "modules/module_test_state.h"

namespace {

namespace fs = std::filesystem;
using modules_test::LuaState;
namespace gp = google::protobuf;

// Also the import root given to protoc, which is why the tests name the .proto files without a
// folder.
const fs::path kDataDir = fs::path(GH_SOURCE_DIR) / "tests/modules/data";

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed when the function returns, so a protoc started afterwards sees
// the whole content. Truncation removes what a longer earlier input left behind.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The temporary folder and the three descriptor sets are made once for the whole suite, since each
// set costs a protoc run. The Lua state is made again for each test, with the full set registered
// in it, so types registered by one test cannot reach another.
class ProtobufCModule : public ::testing::Test {
 protected:
  // A fatal assertion here only leaves this function. The set pointers are then still null, and
  // the first check in SetUp turns that into a failure of the test.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "protobuf_c_test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so it needs writable characters, and the
    // path is copied into dir_ only after it succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = new fs::path(pattern);
    ASSERT_EQ(std::system("protoc --version > /dev/null 2>&1"), 0) << "protoc is not on PATH";
    // The full set holds legacy_msgs.proto and the game_msgs.proto it imports, two files in all.
    // The other two sets hold one file each. The legacy one lacks its import on purpose, so that
    // registration has to find it elsewhere or fail.
    fullSet_ = new std::string(descriptorSet("--include_imports legacy_msgs.proto"));
    gameSet_ = new std::string(descriptorSet("game_msgs.proto"));
    legacyOnlySet_ = new std::string(descriptorSet("legacy_msgs.proto"));
  }

  // Runs even after a setup that stopped early, so dir_ may be null here. Deleting a null set
  // pointer does nothing.
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    delete fullSet_;
    delete gameSet_;
    delete legacyOnlySet_;
    dir_ = nullptr;
  }

  // Runs protoc on the fixture folder with `input` on its standard input; gives its output.
  static std::string protoc(const std::string& args, const std::string& input) {
    // The same three files serve each call, so calls must follow one another and the output has to
    // be read before the next run overwrites it.
    const fs::path in = *dir_ / "in.bin";
    const fs::path out = *dir_ / "out.bin";
    const fs::path err = *dir_ / "err.txt";
    writeFile(in, input);
    // The quotes keep paths with spaces in one piece for the shell. args goes in as it is, because
    // it carries several options and file names, so a caller quotes any path inside it, as
    // descriptorSet does.
    const std::string command = "protoc -I'" + kDataDir.string() + "' " + args + " < '" + in.string() +
                                "' > '" + out.string() + "' 2> '" + err.string() + "'";
    // ADD_FAILURE marks the test as failed but lets it go on, which works in a function that
    // returns a value, where ASSERT macros do not compile. The caller gets an empty string, and
    // the log shows the command with protoc's own message.
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << command << "\n" << readFile(err);
      return "";
    }
    return readFile(out);
  }

  // protoc writes the set to a file named by an option, not to standard output, so the result of
  // protoc() is dropped and the file read instead. The file is reused and must be read before the
  // next call.
  static std::string descriptorSet(const std::string& args) {
    const fs::path set = *dir_ / "set.pb";
    protoc("--descriptor_set_out='" + set.string() + "' " + args, "");
    return readFile(set);
  }

  // Turns text format into wire bytes. Naming legacy_msgs.proto is enough for types of both files,
  // since protoc also finds messages in the imports, such as gametest.Player.
  static std::string protocEncode(const std::string& type, const std::string& text) {
    return protoc("--encode=" + type + " legacy_msgs.proto", text);
  }

  static std::string protocDecode(const std::string& type, const std::string& bytes) {
    return protoc("--decode=" + type + " legacy_msgs.proto", bytes);
  }

  void SetUp() override {
    ASSERT_NE(fullSet_, nullptr) << "the descriptor sets could not be made";
    ASSERT_EQ(lua.open(luaopen_protobuf_c, "protobuf_c"), "");
    lua.setString("full_set", *fullSet_);
    // register returns how many files were new to this state, and the full set brings two. Without
    // this step each type name in the snippets would be unknown.
    ASSERT_EQ(lua.run("assert(protobuf_c.register(full_set) == 2)"), "");
  }

  LuaState lua;
  // Owned by the suite: SetUpTestSuite allocates them, TearDownTestSuite deletes them, and the
  // tests only read them.
  static fs::path* dir_;
  static std::string* fullSet_;
  static std::string* gameSet_;
  static std::string* legacyOnlySet_;
};

// The null start value is what the checks in SetUp and TearDownTestSuite rely on when setup did
// not get this far.
fs::path* ProtobufCModule::dir_ = nullptr;
std::string* ProtobufCModule::fullSet_ = nullptr;
std::string* ProtobufCModule::gameSet_ = nullptr;
std::string* ProtobufCModule::legacyOnlySet_ = nullptr;

TEST_F(ProtobufCModule, DecodesWhatProtocEncodes) {
  // The raw string passes the backslashes on to protoc, which reads octal escapes. Lua escapes are
  // decimal, so \342\234\223 here is the \226\156\147 checked below.
  lua.setString("data", protocEncode("gametest.Player", R"(
      level: 7  gold: 9007199254740993  gems: 18446744073709551615  delta: -5  flags: 4294967295
      score: 2.5  speed: 0.5  vip: true  name: "Ann \342\234\223"  avatar: "\000\001\377"  color: BLUE
      weapon { id: 3 name: "axe" tags { label: "sharp" } }
      scores: [1, -2, 300]
      items { id: 1 }  items { id: 2 name: "b" }
      stats { key: "hp" value: 10 }  stats { key: "mp" value: 0 }
      palette: [RED, GREEN]  email: "a@b.c"
      slots { key: -4 value { id: 9 } }
      buddy { level: 2 }  stamp: -9223372036854775808)"));
  // Of the 64-bit values, those here come back as decimal strings, because a Lua number holds
  // whole numbers exactly only up to 2^53 and gold is 2^53 + 1. The final count compares the keys
  // present with the 20 fields set above, so a default filled in for an unset field such as phone
  // would be noticed.
  EXPECT_EQ(lua.run(R"(
      local p = protobuf_c.decode('gametest.Player', data)
      assert(p.level == 7 and p.delta == -5 and p.flags == 4294967295)
      assert(p.gold == '9007199254740993' and p.gems == '18446744073709551615')
      assert(p.stamp == '-9223372036854775808')
      assert(p.score == 2.5 and p.speed == 0.5 and p.vip == true)
      assert(p.name == 'Ann \226\156\147' and p.avatar == '\0\1\255' and p.color == 'BLUE')
      assert(p.weapon.id == 3 and p.weapon.name == 'axe' and p.weapon.tags[1].label == 'sharp')
      assert(#p.scores == 3 and p.scores[1] == 1 and p.scores[2] == -2 and p.scores[3] == 300)
      assert(#p.items == 2 and p.items[1].id == 1 and p.items[1].name == nil and p.items[2].name == 'b')
      assert(p.stats.hp == 10 and p.stats.mp == 0)
      assert(#p.palette == 2 and p.palette[1] == 'RED' and p.palette[2] == 'GREEN')
      assert(p.email == 'a@b.c' and p.phone == nil)
      assert(p.slots[-4].id == 9)
      assert(p.buddy.level == 2 and p.buddy.name == nil)
      local count = 0
      for _ in pairs(p) do count = count + 1 end
      assert(count == 20, 'fields: ' .. count)
  )"),
            "");
}

TEST_F(ProtobufCModule, ProtocDecodesWhatEncodeWrites) {
  // Mixes the accepted input forms: 64-bit values as numbers or decimal strings, enums by name or
  // number, and map keys as strings where a Lua number would round them, as with 9007199254740993.
  const std::string bytes = lua.bytes(R"(
      return protobuf_c.encode('gametest.Player', {
        level = -3, gold = '-9007199254740993', gems = 2^53, delta = -1, flags = 7, score = -0.5,
        speed = 1.25, vip = true, name = 'Bo', avatar = '\0\255', color = 'GREEN',
        weapon = {id = 4, tags = {{label = 'x'}, {label = 'y'}}},
        scores = {5, 6}, items = {{name = 'i1'}, {id = 2}}, stats = {z = 26, a = 1},
        palette = {'BLUE', 1}, phone = 12345,
        slots = {[7] = {name = 's'}, ['9007199254740993'] = {id = 1}},
        buddy = {buddy = {level = 9}}, stamp = '9223372036854775807',
      }))");
  // protoc reads the bytes here, so a mistake shared by the module's encode and decode would still
  // show. The whole text is compared, which also catches missing and extra fields. Map entries are
  // expected in key order although pairs over a Lua table promises none.
  EXPECT_EQ(protocDecode("gametest.Player", bytes),
            "level: -3\n"
            "gold: -9007199254740993\n"
            "gems: 9007199254740992\n"
            "delta: -1\n"
            "flags: 7\n"
            "score: -0.5\n"
            "speed: 1.25\n"
            "vip: true\n"
            "name: \"Bo\"\n"
            "avatar: \"\\000\\377\"\n"
            "color: GREEN\n"
            "weapon {\n  id: 4\n  tags {\n    label: \"x\"\n  }\n  tags {\n    label: \"y\"\n  }\n}\n"
            "scores: 5\n"
            "scores: 6\n"
            "items {\n  name: \"i1\"\n}\n"
            "items {\n  id: 2\n}\n"
            "stats {\n  key: \"a\"\n  value: 1\n}\n"
            "stats {\n  key: \"z\"\n  value: 26\n}\n"
            "palette: BLUE\n"
            "palette: RED\n"
            "phone: 12345\n"
            "slots {\n  key: 7\n  value {\n    name: \"s\"\n  }\n}\n"
            "slots {\n  key: 9007199254740993\n  value {\n    id: 1\n  }\n}\n"
            "buddy {\n  buddy {\n    level: 9\n  }\n}\n"
            "stamp: 9223372036854775807\n");
}

TEST_F(ProtobufCModule, Proto2MessagesWithImportsRoundTripThroughProtoc) {
  // slot is zero and note is empty, yet both are set. proto2 records presence apart from the
  // value, so they must survive both directions.
  lua.setString("data",
                protocEncode("gametest.legacy.Save", "slot: 0 mode: HARD player { name: \"p\" } note: \"\""));
  // The table from decode goes straight back into encode, so both must agree on its shape. The
  // changed mode shows that the new bytes come from the table, and the leading dot checks the
  // fully qualified form of a type name.
  const std::string bytes = lua.bytes(R"(
      local s = protobuf_c.decode('gametest.legacy.Save', data)
      -- proto2 optional fields are present even at their zero value
      assert(s.slot == 0 and s.mode == 'HARD' and s.player.name == 'p' and s.note == '')
      s.mode = 1
      return protobuf_c.encode('.gametest.legacy.Save', s))");
  EXPECT_EQ(protocDecode("gametest.legacy.Save", bytes),
            "slot: 0\nmode: EASY\nplayer {\n  name: \"p\"\n}\nnote: \"\"\n");
}

TEST_F(ProtobufCModule, EnumsTakeNamesOrNumbers) {
  // Each call names one palette entry and numbers the other, the opposite way round, so equal
  // bytes prove that RED is 1, GREEN is 2 and BLUE is 3 in both positions.
  EXPECT_EQ(lua.run(R"(
      local a = protobuf_c.encode('gametest.Player', {color = 'BLUE', palette = {'RED', 2}})
      local b = protobuf_c.encode('gametest.Player', {color = 3, palette = {1, 'GREEN'}})
      assert(a == b)
      -- proto3 enums are open: an unlisted number survives as a number
      local t = protobuf_c.decode('gametest.Player', protobuf_c.encode('gametest.Player', {color = 42}))
      assert(t.color == 42)
  )"),
            "");
}

TEST_F(ProtobufCModule, NestedTypesAndDeepTablesRoundTrip) {
  // Fifty levels stay within the limit of 100 that the error table checks. The final nil shows
  // that the innermost message does not get an empty buddy on decoding.
  EXPECT_EQ(lua.run(R"(
      local tag = protobuf_c.decode('gametest.Item.Tag', protobuf_c.encode('gametest.Item.Tag', {label = 'k'}))
      assert(tag.label == 'k')
      local p = {level = 1}
      local leaf = p
      for i = 2, 50 do leaf.buddy = {level = i}; leaf = leaf.buddy end
      local back = protobuf_c.decode('gametest.Player', protobuf_c.encode('gametest.Player', p))
      for i = 1, 50 do assert(back.level == i); back = back.buddy end
      assert(back == nil)
  )"),
            "");
}

TEST_F(ProtobufCModule, RegistrationResolvesImportsAcrossCallsAndStates) {
  // A second state beside the fixture's own. The fixture has already registered the types in its
  // state, so the unknown type error below shows that registrations are not shared between states.
  LuaState other;
  ASSERT_EQ(other.open(luaopen_protobuf_c, "protobuf_c"), "");
  other.setString("game", *gameSet_);
  other.setString("legacy", *legacyOnlySet_);
  other.setString("full", *fullSet_);
  // The order matters: legacy is accepted only because game was registered before it, and full
  // then counts 0 since both its files are known. The two bytes of the encoded Save are one for
  // the tag and one for the value. find gets true as its last argument so that dots in the message
  // are not taken as pattern characters.
  EXPECT_EQ(other.run(R"(
      local ok, err = pcall(protobuf_c.encode, 'gametest.Player', {})
      assert(not ok and err:find("unknown message type 'gametest.Player'", 1, true), err)
      assert(protobuf_c.register(game) == 1)
      assert(protobuf_c.register(legacy) == 1)  -- its import came with the first call
      assert(protobuf_c.register(full) == 0)    -- identical files again
      assert(protobuf_c.register('') == 0)
      assert(#protobuf_c.encode('gametest.legacy.Save', {slot = 1}) == 2)
  )"),
            "");

  // Needs a state in which game_msgs.proto was never registered, otherwise the import would be
  // found there and the call would succeed.
  LuaState fresh;
  ASSERT_EQ(fresh.open(luaopen_protobuf_c, "protobuf_c"), "");
  fresh.setString("legacy", *legacyOnlySet_);
  const std::string error = fresh.run("protobuf_c.register(legacy)");
  EXPECT_NE(error.find("imports 'game_msgs.proto', which is neither in the set nor registered"),
            std::string::npos)
      << error;
}

TEST_F(ProtobufCModule, ConflictingOrCyclicSetsAreRejected) {
  // Has the name of a file that SetUp registered but other content. An identical file is skipped
  // and counts 0, while a different one under the same name must be refused.
  google::protobuf::FileDescriptorSet conflicting;
  auto* file = conflicting.add_file();
  file->set_name("game_msgs.proto");
  file->set_package("elsewhere");
  file->add_message_type()->set_name("Other");
  lua.setString("conflicting", conflicting.SerializeAsString());

  // Each file waits for the other, so no order of registration exists. The resolver has to notice
  // this and not recurse without end.
  google::protobuf::FileDescriptorSet cyclic;
  auto* a = cyclic.add_file();
  a->set_name("a.proto");
  a->add_dependency("b.proto");
  auto* b = cyclic.add_file();
  b->set_name("b.proto");
  b->add_dependency("a.proto");
  lua.setString("cyclic", cyclic.SerializeAsString());

  // Here the two entries are identical, yet a name may occur only once within one set. Repeats are
  // accepted only across calls.
  google::protobuf::FileDescriptorSet twice;
  twice.add_file()->set_name("c.proto");
  twice.add_file()->set_name("c.proto");
  lua.setString("twice", twice.SerializeAsString());

  // The plain text fails to parse at its first byte: 'n' is 110, which is field 13 with the
  // undefined wire type 6.
  const std::pair<const char*, const char*> cases[] = {
      {"protobuf_c.register(conflicting)", "cannot register 'game_msgs.proto'"},
      {"protobuf_c.register(cyclic)", "import cycle through 'a.proto'"},
      {"protobuf_c.register(twice)", "holds file 'c.proto' twice"},
      {"protobuf_c.register('not a descriptor set')", "malformed FileDescriptorSet"},
      {"protobuf_c.register(5)", "string expected"},
  };
  for (const auto& [code, message] : cases) {
    SCOPED_TRACE(code);
    const std::string error = lua.run(code);
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
  // The refused sets must leave the earlier registration intact. The bytes are tag 8, field 1 as a
  // varint, and the value 1.
  EXPECT_EQ(lua.run("assert(protobuf_c.decode('gametest.Player', '\\8\\1').level == 1)"), "");
}

struct ErrorCase {
  const char* code;
  const char* message;  // a part of the error text
};

// Errors name the full path to the value: array positions count from 1, as in items[2].name, and
// string map keys are quoted. The table that contains itself must end at the depth limit. Number 7
// is refused for the proto2 enum, while proto3 color accepts 42. In '\74\1\255' the tag is field 9
// with length 1, and byte 255 is not valid UTF-8. '\26\0' is an empty field 3, so the data parses
// but slot is still missing.
const ErrorCase kErrorCases[] = {
    {"protobuf_c.encode('gametest.Nope', {})", "protobuf_c.encode: unknown message type 'gametest.Nope'"},
    {"protobuf_c.decode('gametest.Nope', '')", "protobuf_c.decode: unknown message type 'gametest.Nope'"},
    {"protobuf_c.encode('gametest.Player', 5)", "table expected"},
    {"protobuf_c.encode('gametest.Player', {level = '7'})", "field 'level': int32 expected, got string"},
    {"protobuf_c.encode('gametest.Player', {level = 1.5})",
     "field 'level': int32 expected, got a number with a fraction"},
    {"protobuf_c.encode('gametest.Player', {level = 2^31})", "field 'level': value out of range for int32"},
    {"protobuf_c.encode('gametest.Player', {gems = -1})", "field 'gems': value out of range for uint64"},
    {"protobuf_c.encode('gametest.Player', {gold = '1e3'})",
     "field 'gold': int64 expected, got a string that is not"},
    {"protobuf_c.encode('gametest.Player', {speed = 1e39})", "field 'speed': value out of range for float"},
    {"protobuf_c.encode('gametest.Player', {score = '1'})", "field 'score': number expected, got string"},
    {"protobuf_c.encode('gametest.Player', {vip = 1})", "field 'vip': boolean expected, got number"},
    {"protobuf_c.encode('gametest.Player', {name = 5})", "field 'name': string expected, got number"},
    {"protobuf_c.encode('gametest.Player', {name = 'a\\255'})", "field 'name': string is not valid UTF-8"},
    {"protobuf_c.encode('gametest.Player', {color = 'PINK'})",
     "field 'color': unknown value 'PINK' for enum 'gametest.Color'"},
    {"protobuf_c.encode('gametest.Player', {color = true})", "field 'color': enum name or number expected"},
    {"protobuf_c.encode('gametest.Player', {weapon = 5})", "field 'weapon': table expected, got number"},
    {"protobuf_c.encode('gametest.Player', {weapon = {id = 'x'}})", "field 'weapon.id': int32 expected"},
    {"protobuf_c.encode('gametest.Player', {items = {{id = 1}, {name = 2}}})",
     "field 'items[2].name': string expected"},
    {"protobuf_c.encode('gametest.Player', {scores = 5})", "field 'scores': array table expected"},
    {"protobuf_c.encode('gametest.Player', {scores = {1, 2, [4] = 4}})",
     "field 'scores': array table expected for repeated field, got holes"},
    {"protobuf_c.encode('gametest.Player', {scores = {a = 1}})",
     "field 'scores': array table expected for repeated field, got key \"a\""},
    {"protobuf_c.encode('gametest.Player', {stats = {hp = 'x'}})",
     "field 'stats[\"hp\"]': int32 expected, got string"},
    {"protobuf_c.encode('gametest.Player', {stats = {[1] = 1}})",
     "field 'stats[1]': string expected, got number"},
    {"protobuf_c.encode('gametest.Player', {slots = {[1.5] = {}}})",
     "field 'slots[1.5]': int64 expected, got a number with a fraction"},
    {"protobuf_c.encode('gametest.Player', {slots = {[1] = 2}})",
     "field 'slots[1]': table expected, got number"},
    {"protobuf_c.encode('gametest.Player', {bogus = 1})",
     "unknown field 'bogus' in message 'gametest.Player'"},
    {"protobuf_c.encode('gametest.Player', {weapon = {tags = {{colour = 1}}}})",
     "field 'weapon.tags[1]': unknown field 'colour' in message 'gametest.Item.Tag'"},
    {"protobuf_c.encode('gametest.Player', {[1] = 2})", "field names must be strings, got a number key"},
    {"protobuf_c.encode('gametest.Player', {email = 'a', phone = 1})", "of oneof 'contact' are both set"},
    {"local t = {} t.buddy = t protobuf_c.encode('gametest.Player', t)",
     "messages nested deeper than 100 levels"},
    {"protobuf_c.decode('gametest.Player', '\\255\\255')",
     "protobuf_c.decode: malformed data for message 'gametest.Player'"},
    {"protobuf_c.decode('gametest.Player', '\\10\\5ab')", "malformed data"},
    {"protobuf_c.decode('gametest.Player', '\\74\\1\\255')", "malformed data"},
    {"protobuf_c.decode('gametest.Player', {})", "string expected"},
    {"protobuf_c.encode('gametest.legacy.Save', {})",
     "message 'gametest.legacy.Save' is missing required fields: slot"},
    {"protobuf_c.encode('gametest.legacy.Save', {slot = 1, mode = 7})",
     "field 'mode': unknown value 7 for enum 'gametest.legacy.Mode'"},
    {"protobuf_c.encode('gametest.legacy.Save', {slot = 1, mode = 'MEDIUM'})", "unknown value 'MEDIUM'"},
    {"protobuf_c.decode('gametest.legacy.Save', '')", "missing required fields: slot"},
    {"protobuf_c.decode('gametest.legacy.Save', '\\26\\0')", "missing required fields: slot"},
};

TEST_F(ProtobufCModule, BadValuesAndMalformedDataRaiseClearErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.code);
    // All cases share one state, so a case also shows that the errors before it did no lasting
    // harm.
    const std::string error = lua.run(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // The state stays usable after every one of them.
  EXPECT_EQ(lua.run("assert(protobuf_c.decode('gametest.Player', protobuf_c.encode('gametest.Player', {level "
                    "= 3})).level == 3)"),
            "");
}

// Text that is not UTF-8 in string fields: libprotobuf would print its own line to standard
// error (no level, outside the host's log); the module says what happened as its result or error.
TEST_F(ProtobufCModule, TextThatIsNotUtf8PrintsNothingOfLibprotobuf) {
  gp::FileDescriptorSet set;
  // The byte 255 never occurs in valid UTF-8. The escape ends at the dot, which is not a hex
  // digit.
  set.add_file()->set_name("bad\xff.proto");
  {
    // Silences only this block. The module's calls below must run with logging on, or the empty
    // capture would prove nothing about them.
    const gp::LogSilencer quiet;  // the test's own serialising would say the same
    lua.setString("bad_name_set", set.SerializeAsString());
  }
  // Redirects the stderr descriptor, so output that bypasses the C++ streams is caught too. The
  // three results are stored first and judged after the capture has ended.
  testing::internal::CaptureStderr();
  // Tag 18 is field 2 with a length, here 1, followed by the invalid byte.
  const std::string decode_error = lua.run("protobuf_c.decode('gametest.Item', '\\18\\1\\255')");
  const std::string encode_error = lua.run("protobuf_c.encode('gametest.Item', {name = '\\255'})");
  const std::string register_error = lua.run("protobuf_c.register(bad_name_set)");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "");
  EXPECT_NE(decode_error.find("malformed data for message 'gametest.Item'"), std::string::npos) << decode_error;
  EXPECT_NE(encode_error.find("field 'name': string is not valid UTF-8"), std::string::npos) << encode_error;
  EXPECT_EQ(register_error, "");  // a file name is only a name
}

}  // namespace
