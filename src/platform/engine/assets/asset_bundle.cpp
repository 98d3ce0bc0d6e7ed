/*
 * Loads asset bundles, zip archives with a JSON index, and makes their assets on demand. A load
 * from file or memory goes through Parse, which reads the index and copies out the payloads, then
 * Register, which adds the bundle to a process-wide registry or refuses a name already there. Make
 * builds an asset on its first request, calling itself for assets it refers to, and the bundle
 * owns it. Unload destroys the bundle, with its assets or leaving those on a shared orphan list.
 * The async requests do this work in Poll once a later frame has begun.
 */
#include "platform/engine/assets/asset_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <utility>

#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "platform/engine/files/zip_directory.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/time.h"

namespace engine {

using nlohmann::json;

// An entry starts with its payload alone. Make then leaves it either with an asset, which later
// requests share, or with a failure text, which later requests log again.
struct AssetBundle::Entry {
  std::string name;
  AssetKind kind = AssetKind::Text;
  std::string payload;          // dropped once the asset is made
  std::unique_ptr<Asset> asset;  // made on first request
  std::string failure;          // why making it failed (then it is not tried again)
  bool making = false;          // guards against a reference cycle
};

// Carries the result of Parse into the constructor. The entries hold payloads but no assets yet,
// so dropping a parsed bundle that is not registered leaves no orphans behind.
struct AssetBundle::Parsed {
  std::string name;
  bool scene = false;
  std::vector<Entry> entries;
};

namespace {

// ---- registry

struct BundleState {
  // Owns the registered bundles in load order. The raw pointers handed to callers point into these
  // and end with Unload.
  std::vector<std::unique_ptr<AssetBundle>> loaded;
  // A multiset, because set_name can give two loaded bundles the same name. With "a" and "b"
  // loaded and "b" renamed to "a", it holds "a" twice, so unloading one of them still leaves "a"
  // taken.
  std::unordered_multiset<std::string> names;  // the names of `loaded`, for the second-load test
  std::vector<std::unique_ptr<Asset>> orphans;  // assets that outlived Unload(false)
  ~BundleState() {
    // At process exit: take the bundles down first (they may still hand assets to
    // `orphans`), then the orphans.
    while (!loaded.empty()) loaded.back()->Unload(true);
    orphans.clear();
  }
};

// A function-local static, built on first use, so a load made during another file's static
// initialisation still finds a constructed registry.
BundleState& State() {
  static BundleState state;
  return state;
}

// The frame number a request remembers as its start. Without a running engine it is -1, and
// LaterFrame then does not look at it.
int64_t CurrentFrame() { return Engine::Current() ? Time::frameCount() : -1; }

// True once a frame later than `start_frame` has begun (always without a running engine).
bool LaterFrame(int64_t start_frame) { return !Engine::Current() || Time::frameCount() > start_frame; }

// ---- archive reading

bool ParseIndex(const InMemoryZip& archive, std::string* name, bool* scene,
                std::vector<std::pair<std::string, std::string>>* assets_kind_entry,
                std::vector<std::string>* asset_names, std::string* error) {
  // The index is looked up by its fixed entry name. Nothing is written to the output parameters
  // until the format check has passed.
  const std::optional<size_t> index = archive.Locate(bundle_format::kIndexEntry);
  if (!index) {
    *error = std::string("no index entry '") + bundle_format::kIndexEntry + "'";
    return false;
  }
  // The index has its own size budget, apart from the one Parse uses for the payloads.
  uint64_t budget = kMaxBundleIndexBytes;
  std::string text;
  if (!archive.Read(*index, &budget, &text, error)) return false;
  // Parsing with exceptions off turns bad JSON into a discarded value, so a damaged index becomes
  // an ordinary error return.
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    *error = "the index is not a JSON object";
    return false;
  }
  auto format = j.find("format");
  // The integer test comes before get, which would throw on a string. A format written as 1.0 is a
  // float in the JSON library and is refused too.
  if (format == j.end() || !format->is_number_integer() || format->get<int64_t>() != bundle_format::kVersion) {
    *error = "unsupported bundle format (expected format " + std::to_string(bundle_format::kVersion) + ")";
    return false;
  }
  auto n = j.find("name");
  if (n == j.end() || !n->is_string() || n->get_ref<const std::string&>().empty()) {
    *error = "the index names no bundle";
    return false;
  }
  *name = n->get<std::string>();
  auto s = j.find("scene");
  // A missing "scene" means false, while one of another type refuses the bundle.
  if (s != j.end() && !s->is_boolean()) {
    *error = "the index's \"scene\" is not a boolean";
    return false;
  }
  *scene = s != j.end() && s->get<bool>();
  auto assets = j.find("assets");
  if (assets == j.end() || !assets->is_array()) {
    *error = "the index has no asset list";
    return false;
  }
  for (const auto& a : *assets) {
    // The contains test must come first: a const JSON object requires the key to exist when it is
    // read with []. A missing field leaves a null pointer, which the check below turns into an
    // error.
    const json* an = a.is_object() && a.contains("name") ? &a["name"] : nullptr;
    const json* ak = a.is_object() && a.contains("kind") ? &a["kind"] : nullptr;
    const json* ae = a.is_object() && a.contains("entry") ? &a["entry"] : nullptr;
    if (!an || !ak || !ae || !an->is_string() || !ak->is_string() || !ae->is_string() ||
        an->get_ref<const std::string&>().empty()) {
      *error = "asset " + std::to_string(asset_names->size()) + " of the index is malformed";
      return false;
    }
    // The two lists grow together, so index i in both means the same asset; Parse relies on this.
    // The error above counts from 0: a fault in the third asset is reported as asset 2.
    asset_names->push_back(an->get<std::string>());
    assets_kind_entry->emplace_back(ak->get<std::string>(), ae->get<std::string>());
  }
  return true;
}

// The whole of a bundle file (not zero-filled first), refusing one larger than a bundle may be.
struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};
// `*no_file` tells a path that names no regular file (nothing there, a folder) from a file
// that cannot be read; the open itself finds out, so a load makes no stat of its own first.
bool ReadBundleFile(const std::filesystem::path& path, FileBytes* out, std::string* error, bool* no_file) {
  *no_file = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once, since the file system query that follows may overwrite it before the
    // message is built.
    const int open_error = errno;
    std::error_code ec;
    *no_file = !std::filesystem::is_regular_file(path, ec);
    *error = std::string("cannot open the file: ") + std::strerror(open_error);
    return false;
  }
  // Closes the descriptor on each return below, whether the read succeeds or fails.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Opening a folder read-only succeeds on POSIX systems, so the type is tested again on the open
  // descriptor. Using fstat also means that the size belongs to the very file being read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *no_file = true;
    *error = "not a regular file";
    return false;
  }
  // Checked before the allocation, so an oversized file costs no memory. The limit is the payload
  // limit plus the index limit.
  if (uint64_t(st.st_size) > kMaxBundleBytes + kMaxBundleIndexBytes) {
    *error = "the file is larger than a bundle may be";
    return false;
  }
  const size_t size = size_t(st.st_size);
  // An empty file still gets one byte, so the pointer is not null; the size stays 0 and the
  // archive parser decides what to do with it.
  out->data.reset(new uint8_t[size ? size : 1]);
  size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop goes on from the offset reached. A
  // read interrupted by a signal is simply repeated.
  while (got < size) {
    const ssize_t n = ::read(fd, out->data.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("cannot read the file: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;  // shorter than it was: parsed as it is (a truncated archive fails)
    got += size_t(n);
  }
  // The count actually read, which is below the allocated size when the file shrank meanwhile. The
  // bytes after it are uninitialised and must not be used.
  out->size = got;
  return true;
}

// Lets Parse set the error and return null in one statement.
std::unique_ptr<AssetBundle> Fail(std::string* error, std::string text) {
  *error = std::move(text);
  return nullptr;
}

// ---- payload helpers

bool IsFinite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// A JSON object from a payload, or a discarded value.
json ParseObject(const std::string& payload) {
  json j = json::parse(payload, nullptr, /*allow_exceptions=*/false);
  // A valid document of another type, such as [1, 2], is turned into a discarded value as well, so
  // the makers need a single test.
  if (!j.is_discarded() && !j.is_object()) return json(json::value_t::discarded);
  return j;
}

// Reads exactly `count` finite numbers from the array under `key`. A "rect" of three numbers fails
// when four are wanted. On failure `out` may already be partly filled, so callers must not use it
// then.
bool ReadNumbers(const json& j, const char* key, size_t count, float* out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!IsFinite((*it)[i])) return false;
    out[i] = (*it)[i].get<float>();
  }
  return true;
}

// No asset (Refuse) or a part of one that cannot be read (Fault): *why says what is wrong.
std::nullptr_t Refuse(std::string* why, std::string text) {
  *why = std::move(text);
  return nullptr;
}
bool Fault(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

// ---- the assets of each kind, made from their payloads

// The bundle's asset of a name and kind, made on first use; null when it is missing or fails.
using AssetLookup = std::function<Asset*(const std::string& name, AssetKind kind)>;

// Each maker returns the asset made from its payload, or null with *why saying what is wrong.

std::unique_ptr<Asset> MakeTexture(const std::string& name, const std::string& payload, std::string* why) {
  // The payload is the image file itself, not a JSON description, so its bytes go to the decoder
  // as they are and the decoder fills in the reason for a failure.
  auto image = DecodeImage(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()), why);
  if (!image) return nullptr;
  return std::make_unique<Texture2D>(name, std::move(*image));
}

std::unique_ptr<Asset> MakeSprite(const std::string& name, const std::string& payload, const AssetLookup& lookup,
                                  std::string* why) {
  json j = ParseObject(payload);
  if (j.is_discarded()) return Refuse(why, "its description is not a JSON object");
  auto t = j.find("texture");
  float rect[4], pivot[2];
  // The order matters: contains guards the [] access, which on this non-const object would insert
  // a null for a missing key.
  if (t == j.end() || !t->is_string() || !ReadNumbers(j, "rect", 4, rect) || !ReadNumbers(j, "pivot", 2, pivot) ||
      !j.contains("pixelsPerUnit") || !IsFinite(j["pixelsPerUnit"])) {
    return Refuse(why, "its description lacks the texture, rect, pivot or pixelsPerUnit");
  }
  const float ppu = j["pixelsPerUnit"].get<float>();
  if (ppu <= 0) return Refuse(why, "pixelsPerUnit must be positive");
  // The cast holds because the lookup matches on kind, and an entry of kind Texture is made only
  // by MakeTexture. The same reasoning covers the sprite cast in MakeAtlas.
  auto* texture = static_cast<Texture2D*>(lookup(t->get<std::string>(), AssetKind::Texture));
  if (!texture) return Refuse(why, "its texture '" + t->get<std::string>() + "' is not available");
  const SpriteRect r{rect[0], rect[1], rect[2], rect[3]};
  // The rectangle may touch the texture's edge but not cross it. In a texture 64 wide, x 48 with
  // width 16 ends at 64 and passes; x 50 with width 16 ends at 66 and is refused. Making the
  // texture first is what gives the size to compare with.
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > float(texture->width()) ||
      r.y + r.height > float(texture->height())) {
    return Refuse(why, "its rectangle does not lie inside its texture");
  }
  return std::make_unique<Sprite>(name, texture, r, Vector2{pivot[0], pivot[1]}, ppu);
}

std::unique_ptr<Asset> MakeAtlas(const std::string& name, const std::string& payload, const AssetLookup& lookup,
                                 std::string* why) {
  json j = ParseObject(payload);
  if (j.is_discarded()) return Refuse(why, "its description is not a JSON object");
  auto tag = j.find("tag");
  auto sprites = j.find("sprites");
  if (tag == j.end() || !tag->is_string() || sprites == j.end() || !sprites->is_array()) {
    return Refuse(why, "its description lacks the tag or the sprite list");
  }
  std::vector<Handle<Sprite>> list;
  // One missing or broken sprite refuses the whole atlas. The order of the list is kept, a name
  // listed twice appears twice, and an empty list gives an atlas without sprites.
  for (const auto& s : *sprites) {
    if (!s.is_string()) return Refuse(why, "its sprite list holds a non-name");
    Asset* sprite = lookup(s.get<std::string>(), AssetKind::Sprite);
    if (!sprite) return Refuse(why, "its sprite '" + s.get<std::string>() + "' is not available");
    list.emplace_back(static_cast<Sprite*>(sprite));
  }
  return std::make_unique<SpriteAtlas>(name, tag->get<std::string>(), std::move(list));
}

// A material's optional "floats", "colors" and "textures" objects, each read into its map.
bool ReadMaterialFloats(const json& j, Material::Properties<float>* floats, std::string* why) {
  auto f = j.find("floats");
  // An absent section is not a fault: the map stays empty. The colours and textures below follow
  // the same rule.
  if (f == j.end()) return true;
  if (!f->is_object()) return Fault(why, "its floats are not an object");
  for (const auto& [k, v] : f->items()) {
    if (!IsFinite(v)) return Fault(why, "its float '" + k + "' is not a number");
    (*floats)[k] = v.get<float>();
  }
  return true;
}

bool ReadMaterialColors(const json& j, Material::Properties<Color>* colors, std::string* why) {
  auto c = j.find("colors");
  if (c == j.end()) return true;
  if (!c->is_object()) return Fault(why, "its colors are not an object");
  for (const auto& [k, v] : c->items()) {
    // ReadNumbers looks its array up by key, so the bare value is wrapped in a small object to
    // reuse its length and number checks.
    json holder = {{"c", v}};
    float rgba[4];
    if (!ReadNumbers(holder, "c", 4, rgba)) return Fault(why, "its colour '" + k + "' is not [r, g, b, a]");
    (*colors)[k] = Color{rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  return true;
}

bool ReadMaterialTextures(const json& j, const AssetLookup& lookup, Material::Properties<Handle<Texture2D>>* textures,
                          std::string* why) {
  auto t = j.find("textures");
  if (t == j.end()) return true;
  if (!t->is_object()) return Fault(why, "its textures are not an object");
  for (const auto& [k, v] : t->items()) {
    if (!v.is_string()) return Fault(why, "its texture '" + k + "' is not a name");
    // The material refers to the bundle's own Texture2D, made now if need be, so two materials
    // naming the same texture share one object.
    auto* texture = static_cast<Texture2D*>(lookup(v.get<std::string>(), AssetKind::Texture));
    if (!texture) return Fault(why, "its texture '" + v.get<std::string>() + "' is not available");
    (*textures)[k] = texture;
  }
  return true;
}

std::unique_ptr<Asset> MakeMaterial(const std::string& name, const std::string& payload, const AssetLookup& lookup,
                                    std::string* why) {
  json j = ParseObject(payload);
  if (j.is_discarded()) return Refuse(why, "its description is not a JSON object");
  auto shader = j.find("shader");
  // Only the presence of a shader name is checked here; the name is passed on as text and not
  // looked up in the bundle.
  if (shader == j.end() || !shader->is_string()) return Refuse(why, "its description names no shader");
  Material::Properties<float> floats;
  Material::Properties<Color> colors;
  Material::Properties<Handle<Texture2D>> textures;
  // Textures come last, so a fault in the floats or colours refuses the material before any
  // texture is made for it.
  if (!ReadMaterialFloats(j, &floats, why) || !ReadMaterialColors(j, &colors, why) ||
      !ReadMaterialTextures(j, lookup, &textures, why)) {
    return nullptr;
  }
  return std::make_unique<Material>(name, shader->get<std::string>(), std::move(floats), std::move(colors),
                                    std::move(textures));
}

std::unique_ptr<Asset> MakeObjectTemplate(const std::string& name, const std::string& payload, std::string* why) {
  json j = ParseObject(payload);
  if (j.is_discarded()) return Refuse(why, "its description is not a JSON object");
  // The template receives both the original text and the parsed object, so it need not parse the
  // payload itself.
  return std::make_unique<ObjectTemplate>(name, payload, std::move(j));
}

// A list of names, or false when it is not an array of texts.
bool ReadNames(const json& list, std::vector<std::string>* out) {
  if (!list.is_array()) return false;
  for (const auto& n : list) {
    if (!n.is_string()) return false;
    out->push_back(n.get<std::string>());
  }
  return true;
}

// The closures are computed again from the declared dependencies and must match the stored
// ones: a damaged list (a bundle depending on itself, an unknown or repeated bundle, a closure
// that does not follow from the declarations) refuses the manifest, so no loader ever walks a
// dependency list that could lead it round in circles.
std::unique_ptr<Asset> MakeManifest(const std::string& name, const std::string& payload, std::string* why) {
  json j = ParseObject(payload);
  // A discarded value is never searched; it takes end() and is refused by the test on the next
  // line.
  auto bundles = j.is_discarded() ? j.end() : j.find("bundles");
  if (j.is_discarded() || bundles == j.end() || !bundles->is_array()) return Refuse(why, "it lists no bundles");
  // Filled in step with `stored`: position i in both is the same bundle, one holding its direct
  // dependencies and the other its stored closure.
  std::vector<std::pair<std::string, std::vector<std::string>>> declared;
  std::vector<std::vector<std::string>> stored;
  for (const auto& b : *bundles) {
    std::vector<std::string> direct, all;
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || !b.contains("dependencies") ||
        !b.contains("allDependencies") || !ReadNames(b["dependencies"], &direct) ||
        !ReadNames(b["allDependencies"], &all)) {
      return Refuse(why, "bundle " + std::to_string(declared.size()) + " of its list is malformed");
    }
    declared.emplace_back(b["name"].get<std::string>(), std::move(direct));
    stored.push_back(std::move(all));
  }
  try {
    // Resolve reports an unusable list by throwing std::invalid_argument, which becomes an
    // ordinary refusal here, so Make records and logs it like other failures.
    return std::make_unique<AssetBundleManifest>(name, AssetBundleManifest::Resolve(declared, &stored));
  } catch (const std::invalid_argument& error) {
    return Refuse(why, error.what());
  }
}

// The asset of an entry of the given kind, made by that kind's maker.
std::unique_ptr<Asset> MakeAsset(AssetKind kind, const std::string& name, const std::string& payload,
                                 const AssetLookup& lookup, std::string* why) {
  // There is no default case: a value outside the enumeration falls out of the switch and is
  // refused below.
  switch (kind) {
    case AssetKind::Text: return std::make_unique<TextAsset>(name, payload);
    case AssetKind::Texture: return MakeTexture(name, payload, why);
    case AssetKind::Sprite: return MakeSprite(name, payload, lookup, why);
    case AssetKind::SpriteAtlas: return MakeAtlas(name, payload, lookup, why);
    case AssetKind::Material: return MakeMaterial(name, payload, lookup, why);
    case AssetKind::ObjectTemplate: return MakeObjectTemplate(name, payload, why);
    case AssetKind::Manifest: return MakeManifest(name, payload, why);
    case AssetKind::Data: return MakeDataAsset(name, payload, why);
  }
  return Refuse(why, "its kind is unknown");
}

}  // namespace

// ---- AssetBundle

AssetBundle::AssetBundle(Parsed parsed)
    : Object(std::move(parsed.name)), entries_(std::move(parsed.entries)), scene_(parsed.scene) {}

AssetBundle::~AssetBundle() {
  // Runs while the registry is still alive, since assets that must survive are moved to its orphan
  // list. The objects do not move in memory, so pointers to them stay valid.
  auto& orphans = State().orphans;
  for (auto& e : entries_) {
    if (!e.asset) continue;
    // Set by Unload just before it destroys the bundle.
    if (destroy_assets_) {
      e.asset.reset();
    } else {
      orphans.push_back(std::move(e.asset));
    }
  }
}

std::unique_ptr<AssetBundle> AssetBundle::Parse(std::span<const uint8_t> bytes, std::string* error) {
  InMemoryZip archive;
  if (!archive.Open(bytes, error)) {
    *error = "not a readable archive: " + *error;
    return nullptr;
  }
  Parsed parsed;
  std::vector<std::pair<std::string, std::string>> kind_entry;
  std::vector<std::string> names;
  if (!ParseIndex(archive, &parsed.name, &parsed.scene, &kind_entry, &names, error)) return nullptr;
  // One budget is passed to all the payload reads instead of a fresh one for each asset.
  uint64_t budget = kMaxBundleBytes;
  parsed.entries.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    Entry& e = parsed.entries[i];
    e.name = std::move(names[i]);
    auto kind = ParseAssetKind(kind_entry[i].first);
    if (!kind) return Fail(error, "asset '" + e.name + "' has the unknown kind '" + kind_entry[i].first + "'");
    e.kind = *kind;
    const std::string& entry = kind_entry[i].second;
    const std::optional<size_t> index =
        entry == bundle_format::kIndexEntry ? std::nullopt : archive.Locate(entry);
    if (!index) return Fail(error, "the payload '" + entry + "' of asset '" + e.name + "' is missing");
    if (!archive.Read(*index, &budget, &e.payload, error)) return nullptr;
  }
  return std::unique_ptr<AssetBundle>(new AssetBundle(std::move(parsed)));
}

std::unique_ptr<AssetBundle> AssetBundle::ParseFile(const std::filesystem::path& path, std::string* error,
                                                   bool* no_file) {
  // The whole file is read with one system call and parsed in memory (a reader that seeks and
  // reads for every header and entry costs more than the read). The payloads are copied out,
  // so the bytes go when the bundle is made.
  FileBytes bytes;
  if (!ReadBundleFile(path, &bytes, error, no_file)) return nullptr;
  return Parse(std::span<const uint8_t>(bytes.data.get(), bytes.size), error);
}

AssetBundle* AssetBundle::Register(std::unique_ptr<AssetBundle> bundle, const std::string& label) {
  BundleState& state = State();
  // Bundle names are compared exactly, including case, unlike asset names in Find. A refused
  // bundle is destroyed on return.
  if (state.names.contains(bundle->name())) {
    Log::Error("The AssetBundle '" + label +
               "' can't be loaded because another AssetBundle with the same files is already loaded.");
    return nullptr;
  }
  // The name must be read before the next line moves the bundle away.
  state.names.insert(bundle->name());
  state.loaded.push_back(std::move(bundle));
  return state.loaded.back().get();
}

AssetBundle* AssetBundle::LoadFileNow(const std::filesystem::path& path) {
  std::string error;
  bool no_file = false;
  auto bundle = ParseFile(path, &error, &no_file);
  // Tested before the null bundle, because a path with no file also yields null but gets a
  // different message.
  if (no_file) {
    Log::Error("Unable to open archive file: " + path.string());
    return nullptr;
  }
  if (!bundle) {
    Log::Error("Failed to read data for the AssetBundle '" + path.string() + "': " + error);
    return nullptr;
  }
  return Register(std::move(bundle), path.string());
}

AssetBundle* AssetBundle::LoadMemoryNow(std::span<const uint8_t> bytes) {
  std::string error;
  auto bundle = Parse(bytes, &error);
  if (!bundle) {
    Log::Error("Failed to read data for the AssetBundle from memory: " + error);
    return nullptr;
  }
  // Copied first: the move in the next call leaves `bundle` empty, so its name could not be read
  // afterwards.
  std::string label = bundle->name();
  return Register(std::move(bundle), label);
}

AssetBundle* AssetBundle::LoadFromFile(const std::filesystem::path& path) { return LoadFileNow(path); }

AssetBundle* AssetBundle::LoadFromMemory(std::span<const uint8_t> bytes) { return LoadMemoryNow(bytes); }

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::filesystem::path path) {
  // Nothing is opened here. The path is kept and the file is read in Poll, so a missing file shows
  // up only then, as a null bundle.
  return std::shared_ptr<AssetBundleCreateRequest>(new AssetBundleCreateRequest(std::move(path), {}, true));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
  return std::shared_ptr<AssetBundleCreateRequest>(new AssetBundleCreateRequest({}, std::move(bytes), false));
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (const auto& b : State().loaded) out.push_back(b.get());
  return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Each Unload erases its bundle from this list, so the loop takes the front one again instead of
  // iterating.
  auto& loaded = State().loaded;
  while (!loaded.empty()) loaded.front()->Unload(unloadAllObjects);
}

void AssetBundle::DestroyOrphanedAssets() {
  // The list is moved out before the assets are destroyed, so the shared list is not being changed
  // while their destructors run.
  auto orphans = std::move(State().orphans);
  State().orphans.clear();
  orphans.clear();
}

void AssetBundle::set_name(std::string name) {
  auto& state = State();
  // A bundle outside the registry has no entry in `names`, and erasing the end iterator would be
  // undefined behaviour, so only a registered one updates the set.
  const bool registered =
      std::any_of(state.loaded.begin(), state.loaded.end(), [this](const auto& b) { return b.get() == this; });
  if (registered) {
    // Erasing through an iterator removes a single copy; erasing by value would drop the names of
    // other bundles called the same. It must happen before the base class takes the new name, as
    // the old one is the key.
    state.names.erase(state.names.find(this->name()));
    state.names.insert(name);
  }
  Object::set_name(std::move(name));
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  auto& state = State();
  auto& loaded = state.loaded;
  auto it = std::find_if(loaded.begin(), loaded.end(), [this](const auto& b) { return b.get() == this; });
  // A bundle that is not in the registry is left alone, since there is no owner here to take it
  // from.
  if (it == loaded.end()) return;
  state.names.erase(state.names.find(name()));
  destroy_assets_ = unloadAllLoadedObjects;
  // Ownership is taken out before the erase, so the destructor runs after the list and the name
  // set are already consistent. No member may be touched once `self` is reset, and callers must
  // drop their pointers to the bundle.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  loaded.erase(it);
  self.reset();  // destroys this object
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

bool AssetBundle::Contains(std::string_view name) const { return Find(name, std::nullopt).has_value(); }

std::optional<size_t> AssetBundle::Find(std::string_view name, std::optional<AssetKind> kind) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The first match in index order wins. With a texture "Hero" before a sprite "hero", asking
    // for "HERO" without a kind finds the texture, and asking with kind Sprite finds the sprite.
    if ((!kind || entries_[i].kind == *kind) && EqualsIgnoreAsciiCase(entries_[i].name, name)) return i;
  }
  return std::nullopt;
}

Asset* AssetBundle::LoadAsset(std::string_view name, std::optional<AssetKind> kind) {
  if (scene_) {
    Log::Error("This method cannot be used on a streamed scene AssetBundle ('" + this->name() + "').");
    return nullptr;
  }
  auto i = Find(name, kind);
  // An unknown name gives null without a log line, whereas an asset that cannot be made is logged
  // by Make.
  return i ? Make(*i) : nullptr;
}

std::vector<Asset*> AssetBundle::LoadAllAssets(std::optional<AssetKind> kind) {
  std::vector<Asset*> out;
  if (scene_) {
    Log::Error("This method cannot be used on a streamed scene AssetBundle ('" + this->name() + "').");
    return out;
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (kind && entries_[i].kind != *kind) continue;
    // Assets that fail are logged and skipped, so the result can be shorter than the number of
    // matching entries.
    if (Asset* a = Make(i)) out.push_back(a);
  }
  return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string name, std::optional<AssetKind> kind) {
  return std::shared_ptr<AssetBundleRequest>(new AssetBundleRequest(this, std::move(name), kind));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(std::optional<AssetKind> kind) {
  // No name means all assets of the kind; Poll chooses between the two loads by this.
  return std::shared_ptr<AssetBundleRequest>(new AssetBundleRequest(this, std::nullopt, kind));
}

Asset* AssetBundle::Make(size_t index) {
  // The reference stays valid through the nested Make calls below, because entries_ is not resized
  // after construction.
  Entry& e = entries_[index];
  if (e.asset) return e.asset.get();
  if (!e.failure.empty()) {
    Log::Error(e.failure);
    return nullptr;
  }
  // Records the reason as well as logging it. When a sprite's texture fails, there are two
  // messages: the texture's own, then the sprite's saying that its texture is not available.
  auto fail = [&](const std::string& why) -> Asset* {
    e.failure = "Failed to load the " + std::string(AssetKindName(e.kind)) + " asset '" + e.name +
                "' of the AssetBundle '" + name() + "': " + why;
    Log::Error(e.failure);
    return nullptr;
  };
  if (e.making) return fail("it refers to itself");
  e.making = true;
  // Clears the mark on each way out, including a failure return or an exception.
  struct Unmark {
    Entry& e;
    ~Unmark() { e.making = false; }
  } unmark{e};

  // References are resolved inside this bundle only, by name and kind. The nested Make caches its
  // asset in its own entry, so it stays loaded even if the asset that asked for it fails.
  const AssetLookup lookup = [this](const std::string& n, AssetKind kind) -> Asset* {
    auto i = Find(n, kind);
    return i ? Make(*i) : nullptr;
  };
  std::string why;
  // A text asset is its payload, which is not needed again: handed over, not copied.
  std::unique_ptr<Asset> made = e.kind == AssetKind::Text ? std::make_unique<TextAsset>(e.name, std::move(e.payload))
                                                          : MakeAsset(e.kind, e.name, e.payload, lookup, &why);
  if (!made) return fail(why);
  e.asset = std::move(made);
  e.payload = std::string();  // no longer needed
  return e.asset.get();
}

// ---- AssetBundleCreateRequest

AssetBundleCreateRequest::AssetBundleCreateRequest(std::filesystem::path path, std::vector<uint8_t> bytes,
                                                   bool from_file)
    : path_(std::move(path)), bytes_(std::move(bytes)), from_file_(from_file), start_frame_(CurrentFrame()) {}

AssetBundleCreateRequest::~AssetBundleCreateRequest() = default;

void AssetBundleCreateRequest::Poll() {
  // Does nothing in the frame the request was created in: started in frame 10, it loads at the
  // first Poll in frame 11 or later. Without an engine the first Poll does the load.
  if (!LaterFrame(start_frame_)) return;
  // The whole load happens inside this call. On failure bundle_ is null and the request still
  // completes.
  bundle_ = from_file_ ? AssetBundle::LoadFileNow(path_) : AssetBundle::LoadMemoryNow(bytes_);
  // Assigning a fresh vector gives the memory back, which clear() would not do.
  bytes_ = std::vector<uint8_t>();
  Complete();
}

// ---- AssetBundleRequest

AssetBundleRequest::AssetBundleRequest(Handle<AssetBundle> bundle, std::optional<std::string> name,
                                       std::optional<AssetKind> kind)
    : bundle_(std::move(bundle)), name_(std::move(name)), kind_(kind), start_frame_(CurrentFrame()) {}

AssetBundleRequest::~AssetBundleRequest() = default;

void AssetBundleRequest::Poll() {
  if (!LaterFrame(start_frame_)) return;
  // The bundle may be gone by the time the load is due. The request then completes with no assets,
  // so a waiting caller is not left hanging.
  if (AssetBundle* bundle = bundle_.get()) {
    if (name_) {
      if (Asset* a = bundle->LoadAsset(*name_, kind_)) assets_.emplace_back(a);
    } else {
      for (Asset* a : bundle->LoadAllAssets(kind_)) assets_.emplace_back(a);
    }
  }
  Complete();
}

Asset* AssetBundleRequest::asset() const {
  // Handles that no longer give an asset are passed over, so after a load of several this returns
  // the first one still available, or null if there is none.
  for (const auto& a : assets_) {
    if (Asset* p = a.get()) return p;
  }
  return nullptr;
}

std::vector<Asset*> AssetBundleRequest::allAssets() const {
  std::vector<Asset*> out;
  for (const auto& a : assets_) {
    // Checked at each call, so the list can become shorter after assets are destroyed.
    if (Asset* p = a.get()) out.push_back(p);
  }
  return out;
}

}  // namespace engine
