/*
 * Checks the whole way of an asset bundle: a writer packs assets into bytes, a loader opens them
 * from a file or from memory, at once or over frames, and hands out objects by name and kind. Most
 * tests build their input with the helpers below, then damage it, reload it or unload it and
 * compare objects and captured log lines. Loaded bundles are kept in a list that outlives a single
 * call, so the fixture unloads them after each test. The rest covers the image codec, the
 * dependency manifest, the atlas request event and the folder builder, which is run both as a
 * function and as a command-line tool.
 */
#include "platform/engine/assets/asset_bundle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/assets/asset_bundle_writer.h"
#include "platform/engine/assets/sprite_atlas.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A picture whose every pixel differs from its neighbours, so that a decode that swaps
// rows, channels or strides shows.
Image Pattern(int w, int h) {
  Image image = Image::Blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are stored top to bottom in y with four bytes per pixel. The casts wrap modulo 256,
      // so larger pictures stay well defined: at x = 7 the red value 280 becomes 24.
      uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 40);
      p[1] = uint8_t(y * 60);
      p[2] = uint8_t(200 - x * 10);
      p[3] = uint8_t(255 - y * 30);
    }
  }
  return image;
}

// A flat colour survives JPEG almost unchanged.
Image Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image image = Image::Blank(w, h);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = r;
    image.rgba[i + 1] = g;
    image.rgba[i + 2] = b;
    // JPEG has no alpha channel, so the source is opaque to match what the decoder must give back.
    image.rgba[i + 3] = 255;
  }
  return image;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string,
// not an exception.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  // Opening truncates an existing file, so a test may write different contents to the same path in
  // turn. The stream closes when the function returns, and the file is complete by then.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One bundle with an asset of every kind, in this index order.
AssetBundleWriter FullBundle(const std::string& name = "res/ui/main.ab.bytes") {
  // The name is stored inside the bundle and is independent of the file it is later written to.
  // Several tests spell out the order and the count of eight assets, so an insertion or a swap
  // here has to be repeated there.
  AssetBundleWriter w(name);
  // The escapes are two three-byte UTF-8 characters, which shows that text passes through
  // unchanged beyond ASCII.
  w.AddText("Readme", "hello \xE4\xBD\xA0\xE5\xA5\xBD");
  w.AddTexture("Logo", Pattern(5, 4), ImageFormat::Png);
  // Shares its name with the texture on purpose: the two can be told apart by kind alone.
  w.AddSprite("Logo", "Logo");
  w.AddTexture("Photo", Flat(16, 8, 200, 40, 90), ImageFormat::Jpeg);
  // The texture is named in lower case to show that references ignore case as lookups do. The
  // rectangle just fits the 5 x 4 picture: 1 + 2 is within 5 and 1 + 3 reaches exactly 4. The
  // pivot is given as a fraction of the rectangle.
  w.AddSprite("Icon", "logo", SpriteRect{1, 1, 2, 3}, Vector2{0.5f, 0}, 50);
  w.AddSpriteAtlas("Icons", "icons_tag", {"Icon", "Logo"});
  MaterialDescription m;
  m.shader = "UI/Default";
  m.floats["_Cutoff"] = 0.25f;
  m.colors["_Color"] = Color{1, 0.5f, 0, 1};
  m.textures["_MainTex"] = "Logo";
  w.AddMaterial("UIDefault", m);
  w.AddObjectTemplate("Panel", R"({"objects": [{"name": "Panel"}]})");
  return w;
}

// Gives each test an engine, a log capture and an empty directory. TearDown runs before the
// members are destroyed, so bundles and their objects go away while the engine still exists.
class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("gh_bundle_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory of the same name behind, since process ids
    // are reused.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    AssetBundle::UnloadAllAssetBundles(true);
    // Unloading covers objects whose bundle is still loaded; those left over from an earlier
    // Unload(false) have no bundle any more and need this second call.
    AssetBundle::DestroyOrphanedAssets();
    fs::remove_all(dir_);
  }
  fs::path Write(const AssetBundleWriter& w, const std::string& file) {
    fs::path path = dir_ / file;
    w.WriteFile(path);
    return path;
  }

  Engine engine_;
  LogCapture log_;
  fs::path dir_;
};

}  // namespace

// ---- image codec

TEST(ImageCodec, PngRoundTripIsExactAndJpegKeepsSizeAndColour) {
  const Image pattern = Pattern(5, 4);
  // PNG is lossless, so all bytes including alpha must return unchanged.
  auto png = DecodeImage(EncodePng(pattern));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 5);
  EXPECT_EQ(png->height, 4);
  EXPECT_EQ(png->rgba, pattern.rgba);

  // JPEG is lossy, so colours may drift by up to 4 levels while size and alpha must be exact. The
  // alpha check is fatal to stop at the first bad pixel instead of reporting all 128.
  auto jpeg = DecodeImage(EncodeJpeg(Flat(16, 8, 200, 40, 90)));
  ASSERT_TRUE(jpeg);
  ASSERT_EQ(jpeg->width, 16);
  ASSERT_EQ(jpeg->height, 8);
  for (size_t i = 0; i < jpeg->rgba.size(); i += 4) {
    EXPECT_NEAR(jpeg->rgba[i], 200, 4);
    EXPECT_NEAR(jpeg->rgba[i + 1], 40, 4);
    EXPECT_NEAR(jpeg->rgba[i + 2], 90, 4);
    ASSERT_EQ(jpeg->rgba[i + 3], 255);
  }
}

TEST(ImageCodec, DamagedInputIsRefusedWithAReason) {
  const auto png = EncodePng(Pattern(8, 8));
  // Some JPEG decoders fill in the missing part of a cut-off picture and merely warn. The
  // truncated case requires a refusal instead, so that half a picture is never taken for a whole
  // one.
  const auto jpeg = EncodeJpeg(Pattern(32, 32));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not an image", {'h', 'e', 'l', 'l', 'o'}},
      {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
      {"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
      {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
  };
  for (const auto& c : cases) {
    // A new string per case, so that a reason left by the previous one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// ---- loading

TEST_F(AssetBundleTest, SyncLoadGivesEveryKindByNameInAnyCase) {
  const fs::path path = Write(FullBundle(), "main.ab.bytes");
  AssetBundle* bundle = AssetBundle::LoadFromFile(path);
  ASSERT_NE(bundle, nullptr);
  // The name comes from inside the bundle, not from the file, which is called main.ab.bytes here.
  EXPECT_EQ(bundle->name(), "res/ui/main.ab.bytes");
  EXPECT_FALSE(bundle->isStreamedSceneAssetBundle());
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"Readme", "Logo", "Logo", "Photo", "Icon", "Icons", "UIDefault", "Panel"}));

  for (const char* name : {"readme", "README", "Readme", "rEaDmE"}) {
    auto* text = dynamic_cast<TextAsset*>(bundle->LoadAsset(name));
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(text->text(), "hello \xE4\xBD\xA0\xE5\xA5\xBD");
  }
  EXPECT_EQ(bundle->LoadAsset("readme"), bundle->LoadAsset("README"));  // one object
  // An unknown name gives null without an error: the last line of this test counts no errors at
  // all.
  EXPECT_EQ(bundle->LoadAsset("missing"), nullptr);

  // Without a kind the first of the same name (the texture); with one, the sprite.
  auto* logo = dynamic_cast<Texture2D*>(bundle->LoadAsset("logo"));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->pixels(), Pattern(5, 4).rgba);
  // A sprite added without a rectangle covers its whole texture, here 5 x 4.
  auto* whole = bundle->LoadAsset<Sprite>("LOGO");
  ASSERT_NE(whole, nullptr);
  // Compared by address: the sprite refers to the same texture object that a direct load returns,
  // not to a second decoded copy.
  EXPECT_EQ(whole->texture(), logo);
  EXPECT_EQ(whole->rect(), (SpriteRect{0, 0, 5, 4}));

  auto* photo = bundle->LoadAsset<Texture2D>("photo");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->width(), 16);
  EXPECT_NEAR(photo->pixels()[0], 200, 4);

  auto* icon = bundle->LoadAsset<Sprite>("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->texture(), logo);
  EXPECT_EQ(icon->rect(), (SpriteRect{1, 1, 2, 3}));
  EXPECT_EQ(icon->pivot(), (Vector2{1, 0}));  // pixels: half the width, the bottom
  EXPECT_EQ(icon->pixelsPerUnit(), 50);

  auto* atlas = bundle->LoadAsset<SpriteAtlas>("icons");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->tag(), "icons_tag");
  EXPECT_EQ(atlas->spriteCount(), 2);
  EXPECT_EQ(atlas->GetSprite("Icon"), icon);
  // The atlas was given the plain name "Logo", which the texture also bears, and must resolve it
  // to the sprite.
  EXPECT_EQ(atlas->GetSprite("Logo"), whole);
  EXPECT_EQ(atlas->GetSprite("nope"), nullptr);

  auto* material = bundle->LoadAsset<Material>("uidefault");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shaderName(), "UI/Default");
  EXPECT_EQ(material->GetFloat("_Cutoff"), 0.25f);
  EXPECT_EQ(material->GetColor("_Color"), (Color{1, 0.5f, 0, 1}));
  // Written with the texture's name and resolved on load to the shared texture object.
  EXPECT_EQ(material->GetTexture("_MainTex"), logo);
  EXPECT_FALSE(material->HasProperty("_Other"));

  auto* panel = bundle->LoadAsset<ObjectTemplate>("panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->description()["objects"][0]["name"], "Panel");
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(AssetBundleTest, LoadAllAssetsFollowsIndexOrderAndKindFilter) {
  AssetBundle* bundle = AssetBundle::LoadFromMemory(FullBundle().Build());
  ASSERT_NE(bundle, nullptr);
  std::vector<std::string> got;
  for (Asset* a : bundle->LoadAllAssets()) got.push_back(a->TypeName() + ":" + a->name());
  EXPECT_EQ(got, (std::vector<std::string>{"TextAsset:Readme", "Texture2D:Logo", "Sprite:Logo", "Texture2D:Photo",
                                           "Sprite:Icon", "SpriteAtlas:Icons", "Material:UIDefault",
                                           "ObjectTemplate:Panel"}));
  // The filter keeps the index order, so the whole-texture sprite "Logo" comes first and "Icon"
  // second.
  auto sprites = bundle->LoadAllAssets(AssetKind::Sprite);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[1]->name(), "Icon");
}

TEST_F(AssetBundleTest, DamagedFilesFailToLoadWithAnErrorLine) {
  const std::vector<uint8_t> good = FullBundle().Build();
  AssetBundleWriter unknown_kind("k");
  // AddUnchecked stores an entry as it is given, which is the way to get contents into a bundle
  // that the checked methods would refuse.
  unknown_kind.AddUnchecked("a", "hologram", "x");

  std::vector<uint8_t> flipped = good;  // a byte of the stored PNG payload: checksum fails
  const std::vector<uint8_t> png = EncodePng(Pattern(5, 4));
  // Finding the encoded picture inside the archive relies on two things: the encoder gives the
  // same bytes each time, and the payload is stored uncompressed. If either changes, the assertion
  // below stops the test before it damages the wrong place.
  auto at = std::search(flipped.begin(), flipped.end(), png.begin(), png.end());
  ASSERT_NE(at, flipped.end());
  // XOR with a non-zero value is certain to change the byte.
  at[png.size() / 2] ^= 0x55;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"not an archive", {'n', 'o', 'p', 'e'}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() - 30))},
      {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
      {"payload checksum", flipped},
      {"unknown kind", unknown_kind.Build()},
  };
  for (const auto& c : cases) {
    // The count below is per case: one error line from the file load and one from the memory load
    // make two.
    log_.Clear();
    const fs::path path = dir_ / "damaged.ab.bytes";
    WriteBytes(path, c.bytes);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr) << c.what;
    EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes), nullptr) << c.what;
    EXPECT_EQ(log_.Count(LogLevel::Error), 2u) << c.what;
    // The memory load has no path to report, so this line must come from the file load.
    EXPECT_TRUE(log_.Contains(LogLevel::Error, path.string())) << c.what;
  }
  log_.Clear();
  EXPECT_EQ(AssetBundle::LoadFromFile(dir_ / "absent.ab.bytes"), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "absent.ab.bytes"));
  // None of the failed loads may leave a half-opened bundle in the list.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // The undamaged bytes load, so the refusals above are due to the damage and not to the bundle
  // itself.
  EXPECT_NE(AssetBundle::LoadFromMemory(good), nullptr);  // the control
}

TEST_F(AssetBundleTest, SecondLoadOfTheSameBundleIsRefusedUntilUnloaded) {
  const fs::path path = Write(FullBundle(), "main.ab.bytes");
  const fs::path copy = Write(FullBundle(), "copy.ab.bytes");  // other file, same bundle name
  AssetBundle* first = AssetBundle::LoadFromFile(path);
  ASSERT_NE(first, nullptr);
  // Bundles are told apart by the name stored inside them, so another path, or bytes in memory as
  // below, do not get round the check.
  EXPECT_EQ(AssetBundle::LoadFromFile(copy), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "The AssetBundle '" + copy.string() +
                                                 "' can't be loaded because another AssetBundle with the "
                                                 "same files is already loaded."));
  EXPECT_EQ(AssetBundle::LoadFromMemory(ReadBytes(path)), nullptr);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{first});
  // Unloading releases the name, after which the copy that was refused before can be loaded.
  first->Unload(true);
  EXPECT_NE(AssetBundle::LoadFromFile(copy), nullptr);
}

TEST_F(AssetBundleTest, UnloadWithObjectsDestroysThemWithoutKeepsThem) {
  const auto bytes = FullBundle().Build();
  // The second round can load the same bytes because the first round's Unload freed the bundle
  // name.
  for (bool destroy : {true, false}) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes);
    ASSERT_NE(bundle, nullptr);
    // A handle turns false once its object is destroyed, which makes it possible to ask afterwards
    // where a raw pointer would dangle.
    Handle<AssetBundle> held_bundle = bundle;
    Handle<Sprite> sprite = bundle->LoadAsset<Sprite>("icon");  // loads its texture too
    Handle<TextAsset> text = bundle->LoadAsset<TextAsset>("readme");
    ASSERT_TRUE(sprite && text);
    bundle->Unload(destroy);
    EXPECT_FALSE(held_bundle) << destroy;
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    // Objects live on exactly when they were not to be destroyed: with true both handles must be
    // empty, with false both must still be set.
    EXPECT_EQ(bool(sprite), !destroy);
    EXPECT_EQ(bool(text), !destroy);
    if (!destroy) {
      EXPECT_EQ(text->text(), "hello \xE4\xBD\xA0\xE5\xA5\xBD");
      EXPECT_NE(sprite->texture(), nullptr);  // the texture it loaded stays with it
      // Objects that outlived their bundle stay until this call, which destroys them even though
      // handles still point at them.
      AssetBundle::DestroyOrphanedAssets();
      EXPECT_FALSE(sprite);
      EXPECT_FALSE(text);
    }
  }
}

TEST_F(AssetBundleTest, AsyncLoadsCompleteInALaterFrame) {
  const fs::path path = Write(FullBundle(), "main.ab.bytes");
  auto request = AssetBundle::LoadFromFileAsync(path);
  EXPECT_FALSE(request->isDone());
  // The bundle must not show up in the list before the frame that completes its request.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  engine_.Step(1.0f / 60);
  ASSERT_TRUE(request->isDone());
  AssetBundle* bundle = request->assetBundle();
  ASSERT_NE(bundle, nullptr);

  auto one = bundle->LoadAssetAsync("LOGO", AssetKind::Sprite);
  // Both requests are started in the same frame and finish together in the next.
  auto all = bundle->LoadAllAssetsAsync();
  EXPECT_FALSE(one->isDone());
  EXPECT_FALSE(all->isDone());
  engine_.Step(1.0f / 60);
  ASSERT_TRUE(one->isDone() && all->isDone());
  ASSERT_NE(one->asset(), nullptr);
  // The asynchronous and the direct load share one object per asset.
  EXPECT_EQ(one->asset(), bundle->LoadAsset<Sprite>("logo"));
  EXPECT_EQ(all->allAssets().size(), 8u);

  // A request in flight when its bundle unloads gives nothing; a damaged file loaded
  // asynchronously completes with no bundle and an error line.
  auto late = bundle->LoadAssetAsync("readme");
  // The bundle pointer must not be used after this; the request started just above is still
  // pending and has to cope with the loss itself.
  bundle->Unload(true);
  WriteBytes(dir_ / "bad.ab.bytes", {'x'});
  auto bad = AssetBundle::LoadFromFileAsync(dir_ / "bad.ab.bytes");
  auto memory = AssetBundle::LoadFromMemoryAsync(FullBundle("other").Build());
  // One step finishes all three requests: the orphaned asset load, the damaged file and the bundle
  // from memory.
  engine_.Step(1.0f / 60);
  EXPECT_TRUE(late->isDone());
  EXPECT_EQ(late->asset(), nullptr);
  EXPECT_TRUE(bad->isDone());
  EXPECT_EQ(bad->assetBundle(), nullptr);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "bad.ab.bytes"));
  ASSERT_NE(memory->assetBundle(), nullptr);
  EXPECT_EQ(memory->assetBundle()->name(), "other");
}

TEST_F(AssetBundleTest, AsyncLoadStartedInsideAFrameWaitsForTheNextOne) {
  struct Loader : Component {
    fs::path path;
    std::shared_ptr<AssetBundleCreateRequest> request;
    void Update() override {
      // The guard keeps the first request. Without it, the Update of the second frame would
      // replace it with a new one that is not done yet.
      if (!request) request = AssetBundle::LoadFromFileAsync(path);
    }
    std::string TypeName() const override { return "Loader"; }
  };
  const fs::path path = Write(FullBundle(), "main.ab.bytes");
  auto* loader = CreateGameObject("loader")->AddComponent<Loader>();
  // Has to be set before the first step, since that step runs Update, which reads it.
  loader->path = path;
  engine_.Step(1.0f / 60);  // Update starts the load before this frame's operations are polled
  ASSERT_TRUE(loader->request);
  EXPECT_FALSE(loader->request->isDone());
  engine_.Step(1.0f / 60);
  EXPECT_TRUE(loader->request->isDone());
  EXPECT_NE(loader->request->assetBundle(), nullptr);
}

TEST_F(AssetBundleTest, StreamedSceneBundleHandsOutNoAssets) {
  AssetBundleWriter w("scenes/level1.ab.bytes");
  // The bundle itself opens normally. The flag is what makes asset requests fail, with null for a
  // single asset, an empty list for all of them and an error line that says why.
  w.SetStreamedSceneBundle(true);
  w.AddObjectTemplate("Level1", R"({"objects": []})");
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
  EXPECT_EQ(bundle->LoadAsset("Level1"), nullptr);
  EXPECT_TRUE(bundle->LoadAllAssets().empty());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "streamed scene"));
}

TEST_F(AssetBundleTest, BrokenAssetFailsAloneWithAnErrorLine) {
  AssetBundleWriter w("broken");
  w.AddText("fine", "ok");
  // A well-formed sprite entry whose texture does not exist in the bundle, so it fails when the
  // reference is resolved and not when the entry is read.
  w.AddUnchecked("ghost", "sprite", R"({"texture": "none", "rect": [0, 0, 1, 1], "pivot": [0, 0], "pixelsPerUnit": 1})");
  w.AddUnchecked("garbage", "texture", "not a picture");
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  // Damage inside a single asset does not show until that asset is loaded, unlike an unknown kind,
  // which refuses the whole bundle.
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset("ghost"), nullptr);
  EXPECT_EQ(bundle->LoadAsset("garbage"), nullptr);
  // Assets that fail are left out of the list, not returned as null entries: one of three remains.
  EXPECT_EQ(bundle->LoadAllAssets().size(), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "'ghost'"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "'garbage'"));
}

TEST(AssetBundleWriter, RefusesWhatTheLoaderCouldNotResolve) {
  const auto png = EncodePng(Pattern(4, 4));
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything; the
    // writer and the picture are passed in.
    void (*add)(AssetBundleWriter&, const std::vector<uint8_t>&);
  } cases[] = {
      {"sprite without texture", [](auto& w, const auto&) { w.AddSprite("s", "none", SpriteRect{0, 0, 1, 1}); }},
      {"sprite outside its texture",
       [](auto& w, const auto& png) {
         w.AddTexture("t", png);
         // Starts at x = 2 and is 3 wide, so it ends at 5 in a picture 4 wide.
         w.AddSprite("s", "t", SpriteRect{2, 2, 3, 1});
       }},
      {"atlas of an unknown sprite", [](auto& w, const auto&) { w.AddSpriteAtlas("a", "a", {"ghost"}); }},
      {"material of an unknown texture",
       [](auto& w, const auto&) {
         MaterialDescription m;
         m.shader = "UI/Default";
         m.textures["_MainTex"] = "ghost";
         w.AddMaterial("m", m);
       }},
      {"template that is not an object", [](auto& w, const auto&) { w.AddObjectTemplate("p", "[1, 2]"); }},
      {"texture that does not decode",
       [](auto& w, const auto& png) { w.AddTexture("t", std::vector<uint8_t>(png.begin(), png.begin() + 20)); }},
  };
  for (const auto& c : cases) {
    AssetBundleWriter w("b");
    // Adding and building stand in the same block, so a writer may refuse at either step. Building
    // after a successful add gives checks that need the full content their chance.
    EXPECT_THROW(
        {
          c.add(w, png);
          (void)w.Build();
        },
        std::invalid_argument)
        << c.what;
  }
}

// ---- manifest

TEST_F(AssetBundleTest, ManifestListsBundlesAndDependenciesInLoadOrder) {
  AssetBundleWriter w("StreamingAssets.bytes");
  // "a" needs "b" and "c", and "b" needs "c" as well, so the shared dependency has to be listed
  // once. "x" and "y" need each other, which is allowed, unlike a bundle that names itself.
  w.AddManifest({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}, {"x", {"y"}}, {"y", {"x"}}});
  AssetBundle* bundle = AssetBundle::LoadFromFile(Write(w, "StreamingAssets.bytes"));
  ASSERT_NE(bundle, nullptr);
  auto* manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"a", "b", "c", "x", "y"}));
  EXPECT_EQ(manifest->GetDirectDependencies("a"), (std::vector<std::string>{"b", "c"}));
  // Direct dependencies keep the order they were declared in, whereas the full list is in load
  // order: "c" comes before "b" because "b" needs it.
  EXPECT_EQ(manifest->GetAllDependencies("a"), (std::vector<std::string>{"c", "b"}));
  // The walk round the cycle ends and leaves out the bundle it started from.
  EXPECT_EQ(manifest->GetAllDependencies("x"), std::vector<std::string>{"y"});  // a cycle
  EXPECT_TRUE(manifest->GetAllDependencies("c").empty());
  // An unknown name is answered with an empty list, the same as a bundle without dependencies.
  EXPECT_TRUE(manifest->GetAllDependencies("unknown").empty());

  AssetBundleWriter bad("m");
  EXPECT_THROW(bad.AddManifest({{"a", {"missing"}}}), std::invalid_argument);
  EXPECT_THROW(bad.AddManifest({{"a", {"a"}}}), std::invalid_argument);
}

TEST_F(AssetBundleTest, ManifestWhoseListsDisagreeIsRefused) {
  // A manifest read from a file is checked like one being written: its closures must follow
  // from its declarations, or a loader could be sent round in circles.
  struct Case {
    const char* what;
    const char* bundles;
    const char* reason;
  } cases[] = {
      {"self", R"([{"name": "a", "dependencies": ["a"], "allDependencies": ["a", "a"]}])", "depends on itself"},
      {"unknown", R"([{"name": "a", "dependencies": ["z"], "allDependencies": ["z"]}])", "not one of the bundles"},
      {"twice", R"([{"name": "a", "dependencies": [], "allDependencies": []},
                    {"name": "a", "dependencies": [], "allDependencies": []}])", "listed twice"},
      {"closure", R"([{"name": "a", "dependencies": ["b"], "allDependencies": ["b", "c"]},
                      {"name": "b", "dependencies": [], "allDependencies": []},
                      {"name": "c", "dependencies": [], "allDependencies": []}])", "do not follow"},
      {"repeat", R"([{"name": "a", "dependencies": ["b"], "allDependencies": ["b", "b"]},
                     {"name": "b", "dependencies": [], "allDependencies": []}])", "do not follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AssetBundleWriter w(std::string("m-") + c.what);
    // The entry goes in unchecked, since the writer's own AddManifest refuses such input.
    w.AddUnchecked("AssetBundleManifest", "manifest", std::string(R"({"bundles": )") + c.bundles + "}");
    AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
    // The bundle opens in spite of its bad manifest; the refusal comes when the manifest asset is
    // loaded.
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest"), nullptr);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.reason));
    bundle->Unload(true);
  }
  // Stored closures in another order are accepted; the computed load order is kept.
  AssetBundleWriter w("m-order");
  // The entry of "a" stores "b" before "c", although "c" must be loaded first. Both name the same
  // set, so the manifest is accepted and the query below returns the computed order.
  w.AddUnchecked("AssetBundleManifest", "manifest", R"({"bundles": [
      {"name": "a", "dependencies": ["b"], "allDependencies": ["b", "c"]},
      {"name": "b", "dependencies": ["c"], "allDependencies": ["c"]},
      {"name": "c", "dependencies": [], "allDependencies": []}]})");
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(bundle, nullptr);
  auto* manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllDependencies("a"), (std::vector<std::string>{"c", "b"}));
}

TEST_F(AssetBundleTest, LongDependencyChainIsWalkedWithoutDeepRecursion) {
  // 200000 bundles, each depending on the next; the first lists its whole closure, the second
  // none. The walk of the first goes 200000 links deep (no recursion per link); the second
  // is refused as soon as its walk outgrows its empty list.
  const size_t n = 200000;
  std::string bundles = "[";
  std::string closure;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = "\"b" + std::to_string(i) + "\"";
    const std::string next = i + 1 < n ? "\"b" + std::to_string(i + 1) + "\"" : "";
    // Collects the names from b1 onwards, which is everything b0 reaches. With three bundles it
    // would end as "b1","b2".
    if (i > 0) closure += (i > 1 ? "," : "") + name;
    // The '@' holds the place of the first bundle's full list, which is not known until the loop
    // ends. No other part of the text contains that character, so the replacement below hits the
    // right spot.
    bundles += (i ? ",{\"name\": " : "{\"name\": ") + name + ", \"dependencies\": [" + next +
               "], \"allDependencies\": [" + (i == 0 ? std::string("@") : std::string()) + "]}";
  }
  bundles += "]";
  bundles.replace(bundles.find('@'), 1, closure);
  AssetBundleWriter w("chain");
  w.AddUnchecked("AssetBundleManifest", "manifest", R"({"bundles": )" + bundles + "}");
  AssetBundle* bundle = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest"), nullptr);
  // The error names b1, so b0 with its complete list was not the one refused. b1 depends on b2 but
  // lists nothing.
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "the allDependencies of bundle 'b1' do not follow"));
}

// ---- sprite-atlas request event

TEST(SpriteAtlasManager, RaiseCallsEachHandlerAndSurvivesFailures) {
  LogCapture log;
  SpriteAtlas atlas("icons", "icons", {});
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference and reads it when the
  // event is raised. By then it holds the id that the second subscription returned.
  int second = 0;
  const int first = SpriteAtlasManager::SubscribeAtlasRequested([&](const std::string& tag, const auto& give) {
    calls.push_back("first:" + tag);
    SpriteAtlasManager::UnsubscribeAtlasRequested(second);  // removed mid-raise: not called
    // The exception must end up in the log and not stop the raise, so that the third handler still
    // gets its turn.
    throw std::runtime_error("boom");
  });
  second = SpriteAtlasManager::SubscribeAtlasRequested([&](const std::string& tag, const auto&) {
    calls.push_back("second:" + tag);
  });
  const int third = SpriteAtlasManager::SubscribeAtlasRequested([&](const std::string& tag, const auto& give) {
    calls.push_back("third:" + tag);
    give(&atlas);
  });
  SpriteAtlas* given = nullptr;
  // Two handlers were called: the first counts although it threw, and the second was removed
  // before its turn came.
  EXPECT_EQ(SpriteAtlasManager::RaiseAtlasRequested("icons", [&](SpriteAtlas* a) { given = a; }), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first:icons", "third:icons"}));
  EXPECT_EQ(given, &atlas);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));

  // Handlers are registered globally and capture locals of this test, so they have to be gone
  // before it returns. The second one was already removed during the raise.
  SpriteAtlasManager::UnsubscribeAtlasRequested(first);
  SpriteAtlasManager::UnsubscribeAtlasRequested(third);
  SpriteAtlasManager::UnsubscribeAtlasRequested(third);  // twice: harmless
  EXPECT_EQ(SpriteAtlasManager::atlasRequestedHandlerCount(), 0u);
  EXPECT_EQ(SpriteAtlasManager::RaiseAtlasRequested("icons", [](SpriteAtlas*) {}), 0);
}

// ---- the bundle builder

// A file a folder build refuses is named once, followed by the reason.
TEST_F(AssetBundleTest, FolderBuildNamesARefusedFileOnceWithTheReason) {
  struct Case {
    const char* file;
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"M.mat.json", "{bad", "not a JSON object"},
      {"M.mat.json", R"({"floats": {}})", "\"shader\" must be a name"},
      {"M.mat.json", R"({"shader": "S", "colors": {"_C": [1]}})", "colour '_C' must be [r, g, b, a]"},
      {"A.atlas.json", "[1]", "not a JSON object"},
      {"A.atlas.json", R"({"tag": 3, "sprites": []})", "\"tag\" must be text"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own input folder. In a shared one, a file refused in an earlier case
    // would still be there and could be reported instead.
    const fs::path in = dir_ / ("refused" + std::to_string(n++));
    // The builder works on subfolders of the input, so the file is put one level down.
    const fs::path file = in / "B" / c.file;
    WriteText(file, c.text);
    try {
      BuildBundleFolder({in, dir_ / "refused-out"});
      // This line is reached if nothing was thrown, which is itself a failure of the case.
      ADD_FAILURE() << c.text << " was built";
    } catch (const std::runtime_error& e) {
      // The whole message is compared, not searched, so a path that an outer layer added a second
      // time would show.
      EXPECT_EQ(std::string(e.what()), file.string() + ": " + c.reason) << c.text;
    }
  }
}

TEST_F(AssetBundleTest, BuilderCliMakesBundlesAndManifestFromAFolder) {
  const fs::path in = dir_ / "in";
  const fs::path out = dir_ / "out";
  // Each folder with assets becomes a bundle named after its path in lower case: Common turns into
  // common.ab.bytes and UI/Main into ui/main.ab.bytes.
  WriteBytes(in / "Common" / "Shared.png", EncodePng(Pattern(4, 4)));
  // The compound extension is dropped from the asset name; the text is loaded below as "main".
  WriteText(in / "Common" / "Main.lua.bytes", "return 1");
  WriteBytes(in / "UI" / "Main" / "Bg.jpg", EncodeJpeg(Flat(8, 8, 10, 20, 30)));
  WriteText(in / "UI" / "Main" / "Icons.atlas.json", R"({"sprites": ["Bg"]})");
  WriteText(in / "UI" / "Main" / "UIDefault.mat.json", R"({"shader": "UI/Default", "textures": {"_MainTex": "Bg"}})");
  WriteText(in / "UI" / "Main" / "Panel.prefab.json", R"({"objects": []})");
  WriteText(in / "UI" / "Main" / "config.json", R"({"speed": 3})");
  // Names the bundles this folder depends on, one per line, with lines starting with # left out.
  // The name is written without the .ab.bytes ending that the manifest shows.
  WriteText(in / "UI" / "Main" / "deps.txt", "# shared art\ncommon\n");

  const std::string tool = GH_BINARY_DIR "/tools/gh-bundle";
  ASSERT_TRUE(fs::exists(tool)) << "build the gh-bundle target";
  // The quotes keep paths with spaces whole for the shell. Output and errors go to a file outside
  // the input and output folders, and its text is printed if the build fails.
  const std::string cmd = "'" + tool + "' build --input '" + in.string() + "' --output '" + out.string() + "' > '" +
                          (dir_ / "log.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadText(dir_ / "log.txt");

  AssetBundle* manifest_bundle = AssetBundle::LoadFromFile(out / "StreamingAssets.bytes");
  ASSERT_NE(manifest_bundle, nullptr);
  auto* manifest = manifest_bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"common.ab.bytes", "ui/main.ab.bytes"}));
  EXPECT_EQ(manifest->GetAllDependencies("ui/main.ab.bytes"), std::vector<std::string>{"common.ab.bytes"});

  AssetBundle* ui = AssetBundle::LoadFromFile(out / "ui/main.ab.bytes");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->name(), "ui/main.ab.bytes");
  // The picture yields two entries of the same name, a texture and a sprite. deps.txt steers the
  // build and does not become an asset itself.
  EXPECT_EQ(ui->GetAllAssetNames(),
            (std::vector<std::string>{"Bg", "Bg", "Icons", "Panel", "UIDefault", "config"}));
  ASSERT_NE(ui->LoadAsset<SpriteAtlas>("icons"), nullptr);
  EXPECT_EQ(ui->LoadAsset<SpriteAtlas>("icons")->GetSprite("Bg")->texture()->width(), 8);
  // The assets of this bundle resolve before the common bundle is loaded, because they refer to
  // nothing outside their own bundle.
  EXPECT_EQ(ui->LoadAsset<Material>("uidefault")->GetTexture("_MainTex"), ui->LoadAsset<Texture2D>("bg"));
  AssetBundle* common = AssetBundle::LoadFromFile(out / "common.ab.bytes");
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->LoadAsset<TextAsset>("main")->text(), "return 1");

  // An unsupported file fails the build and writes nothing.
  WriteText(in / "Extra" / "notes.doc", "?");
  const fs::path out2 = dir_ / "out2";
  const std::string cmd2 = "'" + tool + "' build --input '" + in.string() + "' --output '" + out2.string() +
                           "' > /dev/null 2>&1";
  const int status = std::system(cmd2.c_str());
  // std::system returns a wait status, not the exit code, so it has to be taken apart first.
  // Requiring exactly 1 rules out a crash by signal and the shell's 127 for a command it cannot
  // find.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  // The other folders are still valid, yet not even the output folder may appear, so a failed
  // build leaves no partial result behind.
  EXPECT_FALSE(fs::exists(out2));
}
