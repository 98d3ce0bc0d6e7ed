// The application package builder: what a package built from a game folder holds, read
// back through the engine's package reader, with and without md5 names and masking.
#include "package_builder/package_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/engine/base/image_codec.h"
#include "platform/engine/files/package_archive.h"
#include "support/crypto_test_support.h"
#include "resources/util.h"

namespace {

using namespace AppFramework;
using namespace AppFramework::tools;
using crypto_test::ReadFile;
using crypto_test::ScratchDir;
using crypto_test::ToBytes;
using crypto_test::WriteFile;
namespace fs = std::filesystem;

// Each test fills a scratch game folder, turns it into a PackageInput with Load, adjusts that
// input, and builds one archive that is opened again and compared entry by entry. Expected is the
// shared model of what should come out: packaged paths with their final content. BuildPackage
// writes an archive file, while BuildPackageContents is called where the input must be rejected.
// The tests pin down how names, masks and the packed file list depend on each other, which inputs
// throw, and that the command line tool gives the same bytes as the library.
constexpr const char* kKey = AppConst::kDefaultPbxorKey;

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// "first|second" lines as a map keyed by the field named by `key_field` (0 or 1).
std::map<std::string, std::string> ParseLines(const std::string& text, int key_field) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // Splits at the first bar, so further bars stay in the second field. Without a bar, npos + 1
    // wraps to 0 and both fields become the whole line.
    const size_t bar = line.find('|');
    std::string first = line.substr(0, bar), second = line.substr(bar + 1);
    // Keying by field 0 suits the file list ("path\|size"), by field 1 the name map ("stored
    // name\|path"). A repeated key keeps its last value.
    if (key_field == 0) out[first] = second;
    else out[second] = first;
  }
  return out;
}

class PackageBuilderTest : public ::testing::Test {
 protected:
  // The names cover the renaming rules that Expected spells out, and empty.txt covers content of
  // length zero. The two dot paths are absent from Expected, so packaging either one fails the
  // exact name comparison. GameFoldersThatCannotBePackagedAreRefused also calls this by hand to
  // rebuild the folder.
  void SetUp() override {
    Put("config.json", R"({"main_version": 7, "unzips": []})");
    Put("lua/Main.lua", "print('main')\n");
    Put("lua/ui/Panel.lua", "return {}\n");
    Put("pb/Item.pb", "\x08\x96\x01 payload");
    Put("res/ui/main.ab.bytes", "PK bundle bytes");
    Put("StreamingAssets.bytes", "manifest");
    Put("empty.txt", "");
    Put(".hidden", "not packaged");
    Put(".git/config", "not packaged");
  }
  void Put(const std::string& relative, const std::string& text) {
    const fs::path path = game() / relative;
    fs::create_directories(path.parent_path());
    WriteFile(path.string(), text);
  }
  fs::path game() const { return scratch_.path() / "game"; }
  // Nothing in the fixture creates the "out" folder, so the build has to make it.
  fs::path apk() const { return scratch_.path() / "out" / "base.apk"; }

  // Whatever folder the caller's options name is replaced by the scratch one. Default options
  // leave the values of config.json as they are, which is how main_version stays 7 in the plain
  // test.
  PackageInput Load(GameFolderOptions options = {}) {
    options.folder = game();
    return LoadGameFolder(options);
  }
  // The listed files as they must land in the data folder.
  std::map<std::string, std::string> Expected() const {
    // Lua files gain ".bytes", while pb/Item.pb becomes pb/item.bytes with its content XORed with
    // kKey. Being a std::map, this also yields the paths in byte order, which the list comparison
    // relies on: "StreamingAssets.bytes" comes before "empty.txt" because capitals sort first.
    return {{"lua/Main.lua.bytes", "print('main')\n"},
            {"lua/ui/Panel.lua.bytes", "return {}\n"},
            {"pb/item.bytes", Text(Util::xor_(ToBytes("\x08\x96\x01 payload"), kKey))},
            {"res/ui/main.ab.bytes", "PK bundle bytes"},
            {"StreamingAssets.bytes", "manifest"},
            {"empty.txt", ""}};
  }
  Bytes Entry(const engine::PackageArchive& archive, const std::string& name) {
    // A missing entry is recorded as a failure but gives empty bytes, so the test carries on and
    // reports its other mismatches too.
    auto bytes = archive.Read("assets/" + name);
    EXPECT_TRUE(bytes) << "no entry assets/" << name;
    return bytes.value_or(Bytes{});
  }
  // The decompressor works on files, so the bytes take a detour through two scratch files. Every
  // call reuses the same two names, which is fine because the text is read back before returning.
  std::string Decompress(const Bytes& packed) {
    WriteFile(scratch_ / "list.zip", packed);
    Util::DecompressFileLZMA(scratch_ / "list.zip", scratch_ / "list.txt");
    return Text(ReadFile(scratch_ / "list.txt"));
  }

  ScratchDir scratch_;
};

TEST_F(PackageBuilderTest, PlainPackageHoldsConfigPictureListAndFiles) {
  const PackageContents contents = BuildPackage(Load(), apk());
  const engine::PackageArchive archive(apk());

  std::set<std::string> names;
  for (const auto& name : archive.List()) names.insert(name);
  std::set<std::string> expected = {"assets/config.json", "assets/unzip_bg.jpg", "assets/files.txt.zip.bytes"};
  for (const auto& [path, text] : Expected()) expected.insert("assets/" + path);
  // Comparing whole sets catches an unexpected entry as well as a missing one.
  EXPECT_EQ(names, expected);

  // Parsed values are compared, not text, so key order and spacing in the stored config are free
  // to differ.
  const auto config = nlohmann::json::parse(Text(Entry(archive, "config.json")));
  EXPECT_EQ(config, nlohmann::json::parse(R"({"main_version": 7, "unzips": []})"));
  // SetUp puts no picture in the folder, so this one comes from the builder. It has to decode as
  // well as be recognised as a JPEG.
  EXPECT_EQ(engine::DetectImageFormat(Entry(archive, "unzip_bg.jpg")), engine::ImageFormat::Jpeg);
  EXPECT_TRUE(engine::DecodeImage(Entry(archive, "unzip_bg.jpg")));

  for (const auto& [path, text] : Expected()) EXPECT_EQ(Text(Entry(archive, path)), text) << path;

  // The list: sorted, one "path|md5 of the unpacked content" line per file.
  std::string list;
  // The digest covers the content as it lands in the data folder, so for pb/item.bytes it is taken
  // over the bytes already XORed with kKey.
  for (const auto& [path, text] : Expected()) list += path + "|" + Util::md5(text) + "\n";
  EXPECT_EQ(Decompress(Entry(archive, "files.txt.zip.bytes")), list);
  EXPECT_EQ(contents.file_list, list);
  EXPECT_TRUE(contents.name_map_file.empty());
}

TEST_F(PackageBuilderTest, Md5NamesWithAndWithoutMasking) {
  // Both rounds build to the same path, so the second build has to replace the first archive.
  for (const bool masked : {true, false}) {
    SCOPED_TRACE(masked ? "masked" : "not masked");
    PackageInput pkg = Load();
    pkg.md5_names = true;
    pkg.xor_mask = masked;
    pkg.list_value = ListValue::Size;
    const PackageContents contents = BuildPackage(pkg, apk());
    const engine::PackageArchive archive(apk());

    // The name map: stored name per packaged path, the packed list and the switch.
    const std::string map_file = Util::md5(kKey) + ".bytes";
    EXPECT_EQ(contents.name_map_file, map_file);
    const auto map = ParseLines(Text(Entry(archive, map_file)), 1);  // path -> stored name
    // The two extra lines are the packed list and the "usexor" switch: with six files the map has
    // eight.
    EXPECT_EQ(map.size(), Expected().size() + 2);
    EXPECT_EQ(map.at("usexor"), masked ? "True" : "False");
    const std::string list_name = map.at("files.txt.zip.bytes");
    EXPECT_EQ(list_name, Util::md5("files.txt.zip.bytes"));

    // Unmasking the packed list with its stored name and decompressing it gives the list.
    Bytes packed = Entry(archive, list_name);
    // The mask key is the entry's own stored name, so every entry has a different key. Masking is
    // applied after compression, hence it must come off before Decompress.
    if (masked) packed = Util::xor_(packed, list_name);
    const std::string list = Decompress(packed);
    EXPECT_EQ(list, contents.file_list);
    const auto listed = ParseLines(list, 0);  // path -> size

    for (const auto& [path, text] : Expected()) {
      SCOPED_TRACE(path);
      EXPECT_EQ(listed.at(path), std::to_string(text.size()));
      const std::string stored = map.at(path);
      EXPECT_EQ(stored, Util::md5(path));
      // The readable name must be gone; the content is reachable only through the name map.
      EXPECT_FALSE(archive.Contains("assets/" + path));
      Bytes bytes = Entry(archive, stored);
      if (masked) {
        // XOR over no bytes changes nothing, so an empty file looks the same masked or not and the
        // inequality cannot hold for it.
        if (!text.empty()) {
          EXPECT_NE(Text(bytes), text);
        }
        bytes = Util::xor_(bytes, stored);
      }
      EXPECT_EQ(Text(bytes), text);
    }
    EXPECT_FALSE(archive.Contains("assets/files.txt.zip.bytes"));
    // Config and picture keep their readable names even with md5 names on, unlike the list and the
    // packaged files.
    EXPECT_TRUE(archive.Contains("assets/config.json"));
    EXPECT_TRUE(archive.Contains("assets/unzip_bg.jpg"));
  }
}

TEST_F(PackageBuilderTest, ConfigValuesFromOptionsAndTheNamedPicture) {
  const Bytes picture = engine::EncodePng(engine::Image::Blank(4, 4));
  WriteFile((game() / "bg.png").string(), picture);
  GameFolderOptions options;
  // Overrides the 7 in config.json, while "unzips", which no option sets here, must come through
  // from the file.
  options.main_version = 12;
  options.unzip_bg.emplace("bg.png");
  options.origin_unzip = false;
  const PackageContents contents = BuildPackage(Load(options), apk());
  const engine::PackageArchive archive(apk());

  const auto config = nlohmann::json::parse(Text(Entry(archive, "config.json")));
  EXPECT_EQ(config["main_version"], 12);
  EXPECT_EQ(config["unzip_bg"], "bg.png");
  EXPECT_EQ(config["OriginUnzip"], false);
  EXPECT_EQ(config["unzips"], nlohmann::json::array());
  EXPECT_EQ(Entry(archive, "bg.png"), picture);
  EXPECT_FALSE(archive.Contains("assets/unzip_bg.jpg"));
  // The picture lies in the game folder like any other file, but being named as unzip_bg takes it
  // out of the file list while it is still packaged under its own name.
  EXPECT_EQ(contents.file_list.find("bg.png"), std::string::npos);  // not listed
}

TEST_F(PackageBuilderTest, ConfigValuesTheHostCannotUseAreRefused) {
  // Each document breaks one rule: version missing, negative, one above the 32-bit maximum
  // 2147483647, fractional or a string; a switch that is no boolean; a picture path that climbs
  // out or is no string; a top level that is no object.
  const char* bad[] = {
      R"({})",
      R"({"main_version": -1})",
      R"({"main_version": 2147483648})",
      R"({"main_version": 1.5})",
      R"({"main_version": "3"})",
      R"({"main_version": 1, "OriginUnzip": "yes"})",
      R"({"main_version": 1, "unzip_bg": "../bg.jpg"})",
      R"({"main_version": 1, "unzip_bg": 5})",
      R"([1])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    PackageInput pkg;
    // All the texts are valid JSON, so the exceptions come from the builder's checks on values,
    // not from parsing.
    pkg.config = nlohmann::json::parse(text);
    EXPECT_THROW(BuildPackage(pkg, apk()), std::runtime_error);
  }
  // No build in this test has succeeded, so a file here would mean a refused build had left output
  // behind.
  EXPECT_FALSE(fs::exists(apk()));
  Put("config.json", "{\"main_version\": ");
  // Cut-off JSON fails already while loading. The library's own parse_error does not derive from
  // std::runtime_error, so the loader has to report it as one.
  EXPECT_THROW(Load(), std::runtime_error);
}

TEST_F(PackageBuilderTest, GameFoldersThatCannotBePackagedAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"link", [&] { fs::create_symlink("/etc/passwd", game() / "lua" / "evil.lua"); }},
      {"backslash", [&] { Put("res/a\\b.txt", "x"); }},
      {"bar", [&] { Put("res/a|b.txt", "x"); }},
      {"space", [&] { Put("res/x.txt ", "x"); }},
      {"clash", [&] { Put("pb/item.txt", "x"); }},  // also "pb/item.bytes"
      {"unpacker file", [&] { Put("needunzipfile.txt", "x"); }},
      {"name map", [&] { Put(Util::md5(kKey) + ".bytes", "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a fresh folder each time keeps the offending file of one case from causing the
    // exception expected in the next.
    fs::remove_all(game());
    SetUp();
    c.make();
    EXPECT_THROW(Load(), std::runtime_error);
  }
}

// Files the host would refuse together: one a folder of the other in the data folder.
TEST_F(PackageBuilderTest, FilesThatCollideInTheDataFolderAreRefused) {
  PackageInput pkg = Load();
  // Added after loading because no real folder can hold "cf" as both a file and a directory. The
  // conflict is therefore left for BuildPackageContents to find.
  pkg.files.push_back({"data/cf", ToBytes("a file")});
  pkg.files.push_back({"data/cf/inner", ToBytes("a file in it")});
  // A try block instead of EXPECT_THROW, because the message has to name the conflicting path.
  try {
    BuildPackageContents(pkg);
    ADD_FAILURE() << "built";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("data/cf/inner"), std::string::npos) << e.what();
  }
}

// Deflated where that makes an entry smaller, stored where it would not (random bytes, as
// packed bundles are), unless every entry is to be stored.
TEST_F(PackageBuilderTest, EntriesThatDeflatingWouldNotShrinkAreStored) {
  std::string text;
  while (text.size() < 100000) text += "local reward = { coin = 10, level = 3 }\n";
  Bytes random(100000);
  // A fixed seed gives the same bytes on every run. Unsigned arithmetic wraps at 32 bits, and the
  // shift keeps the top byte, since the low bits of such a generator repeat after short periods.
  uint32_t x = 12345;
  for (uint8_t& b : random) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "default" : "--store");
    PackageInput pkg = Load();
    pkg.compress = compress;
    pkg.files.push_back({"res/random.ab", random});
    pkg.files.push_back({"data/text.txt", ToBytes(text)});
    BuildPackage(pkg, apk());
    const engine::PackageArchive archive(apk());
    const auto random_entry = archive.Stat("assets/res/random.ab");
    const auto text_entry = archive.Stat("assets/data/text.txt");
    ASSERT_TRUE(random_entry && text_entry);
    // Holds in both rounds: with compression on, the random bytes gain nothing from deflating.
    EXPECT_EQ(random_entry->compressed_size, random_entry->size) << "stored";
    // The text line is 40 bytes long and repeated 2500 times, so the entry is 100000 bytes and
    // must shrink below 25000.
    if (compress) EXPECT_LT(text_entry->compressed_size, text_entry->size / 4) << "deflated";
    else EXPECT_EQ(text_entry->compressed_size, text_entry->size);
    EXPECT_EQ(archive.Read("assets/res/random.ab"), random);
  }
}

TEST_F(PackageBuilderTest, MaskingNeedsTheNameMap) {
  PackageInput pkg = Load();
  pkg.xor_mask = true;
  // Masks are keyed by stored md5 names, so masking without them is rejected as a contradictory
  // request, with invalid_argument instead of the runtime_error used for bad content.
  EXPECT_THROW(BuildPackageContents(pkg), std::invalid_argument);
}

TEST_F(PackageBuilderTest, HostilePackagesKeepTheirNamesExactly) {
  PackageInput pkg = Load();
  pkg.md5_names = true;
  pkg.xor_mask = true;
  // With path checks off, the builder must pass names such as "../escape.txt" through unchanged,
  // giving readers bad packages to be tested against.
  pkg.check_paths = false;
  pkg.files.push_back({"../escape.txt", ToBytes("out")});
  pkg.file_list_text = "../escape.txt|1\n/etc/passwd|2\na\\b|3\n";
  pkg.name_map_text = "True|usexor\n" + Util::md5("files.txt.zip.bytes") + "|files.txt.zip.bytes\n../../x|lua/Main.lua.bytes\n";
  pkg.raw_entries.push_back({"assets/../../evil", ToBytes("evil")});
  // A raw entry with the name of a generated one takes its place, as the broken config read back
  // below shows.
  pkg.raw_entries.push_back({"assets/config.json", ToBytes("{broken")});
  pkg.drop_entries.insert("assets/unzip_bg.jpg");
  BuildPackage(pkg, apk());
  const engine::PackageArchive archive(apk());

  EXPECT_EQ(Text(*archive.Read("assets/../../evil")), "evil");
  EXPECT_EQ(Text(Entry(archive, "config.json")), "{broken");
  EXPECT_FALSE(archive.Contains("assets/unzip_bg.jpg"));
  EXPECT_EQ(Text(Entry(archive, Util::md5(kKey) + ".bytes")), *pkg.name_map_text);
  const std::string list_name = Util::md5("files.txt.zip.bytes");
  // The replacement list still goes through compression and masking like a generated one, whereas
  // the replacement name map is stored as plain text.
  EXPECT_EQ(Decompress(Util::xor_(Entry(archive, list_name), list_name)), *pkg.file_list_text);
  const std::string stored = Util::md5("../escape.txt");
  EXPECT_EQ(Text(Util::xor_(Entry(archive, stored), stored)), "out");
}

TEST_F(PackageBuilderTest, CommandLineBuildsTheSamePackage) {
  using crypto_test::Quote;
  using crypto_test::RunCommand;
  const std::string tool = GH_PACKAGE_TOOL;
  const std::string out = (scratch_.path() / "cli.apk").string();
  // Standard error is merged into the captured output, so the empty output expected from --quiet
  // covers both streams.
  const auto built = RunCommand(Quote(tool) + " build --input " + Quote(game().string()) + " --output " + Quote(out) +
                                " --md5-names --xor --list-value size --main-version 9 --quiet 2>&1");
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output, "");

  GameFolderOptions options;
  options.main_version = 9;
  PackageInput pkg = Load(options);
  pkg.md5_names = true;
  pkg.xor_mask = true;
  pkg.list_value = ListValue::Size;
  BuildPackage(pkg, apk());
  // Comparing byte for byte requires a reproducible build: the output path or the time of building
  // must not influence the archive.
  EXPECT_EQ(ReadFile(out), ReadFile(apk().string()));

  EXPECT_EQ(RunCommand(Quote(tool) + " --help >/dev/null").exit_code, 0);
  const auto misuse = RunCommand(Quote(tool) + " build --input x --output y --xor 2>&1");
  // Exit code 2 means wrong usage and 1 a failed build. The input "x" is no prepared folder
  // either, yet the option conflict is what gets reported.
  EXPECT_EQ(misuse.exit_code, 2);
  EXPECT_NE(misuse.output.find("--xor needs --md5-names"), std::string::npos) << misuse.output;
  const auto failed = RunCommand(Quote(tool) + " build --input " + Quote((scratch_.path() / "none").string()) +
                                 " --output y 2>&1");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.output.find("none"), std::string::npos) << failed.output;
}

}  // namespace
