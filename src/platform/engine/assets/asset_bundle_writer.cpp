/*
 * Collects named assets in memory, checks the references between them, and packs them into one zip
 * archive behind a JSON index. The Add calls turn each asset into a payload kept in items_,
 * AddTexture also records the image size in texture_sizes_, and Build runs Check before it lays
 * out entries and hands them to WriteZip. The second half applies this to a folder tree: folders
 * are listed, planned as bundles, read into writers, built in memory and then written. The whole
 * plan must exist before any deps.txt is read, and the manifest can be made only after every
 * deps.txt has been read into the plan.
 */
#include "platform/engine/assets/asset_bundle_writer.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/files/file_util.h"

namespace engine {

using nlohmann::json;

namespace {

// Entries carry a fixed time so that the same input gives the same archive.
constexpr time_t kEntryTime = 946684800;  // 2000-01-01

// One archive entry to write. The data is borrowed, not copied, so the string must stay alive and
// unchanged until WriteZip returns.
struct ZipItem {
  std::string name;
  const std::string* data;
  bool compress;
};

// Packs the items in the given order and returns the archive's bytes. The zip is written into a
// growable memory source and then read back from it. Each failure path releases what it holds and
// throws std::runtime_error.
std::vector<uint8_t> WriteZip(const std::vector<ZipItem>& items) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    throw std::runtime_error("cannot create an archive buffer: " + text);
  }
  // A successful open hands src to the archive; on failure it still belongs to this function,
  // hence the free below.
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(src);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    throw std::runtime_error("cannot create an archive: " + text);
  }
  zip_error_fini(&err);
  // Without this extra reference a successful zip_close would free the source together with the
  // bytes just written. From here on each path has to drop that reference with zip_source_free.
  zip_source_keep(src);  // keep the buffer after zip_close so that we can read it back
  // Ends the function by throwing. The libzip error text is copied first, because zip_discard
  // destroys the archive that holds it; the discard drops the archive's reference to src and the
  // free drops ours.
  auto abandon = [&](const std::string& what) {
    std::string text = what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error(text);
  };
  for (const auto& item : items) {
    // The last argument 0 tells libzip not to free the buffer, which belongs to the caller. libzip
    // reads it only during zip_close.
    zip_source_t* s = zip_source_buffer(za, item.data->data(), item.data->size(), 0);
    if (!s) abandon("cannot add '" + item.name + "'");
    zip_int64_t index = zip_file_add(za, item.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    // Once zip_file_add succeeds the archive owns the entry's source, so it is freed by hand only
    // when the add failed.
    if (index < 0) {
      zip_source_free(s);
      abandon("cannot add '" + item.name + "'");
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), item.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_mtime(za, zip_uint64_t(index), kEntryTime, 0) != 0) {
      abandon("cannot set up '" + item.name + "'");
    }
  }
  // Compression and writing happen here, not in the loop above. A failed close leaves the archive
  // open, so abandon can still discard it; after a successful close the za pointer must not be
  // used again.
  if (zip_close(za) != 0) abandon("cannot write the archive");

  std::vector<uint8_t> out;
  if (zip_source_open(src) != 0) {
    zip_source_free(src);
    throw std::runtime_error("cannot read the archive back");
  }
  uint8_t chunk[65536];
  for (;;) {
    zip_int64_t n = zip_source_read(src, chunk, sizeof chunk);
    if (n < 0) {
      zip_source_close(src);
      zip_source_free(src);
      throw std::runtime_error("cannot read the archive back");
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

// Creates the parent folders as needed; folders that already exist are no error. A bare file name
// has no parent path and skips that step.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder " + path.parent_path().string() + ": " + ec.message());
  }
  WriteFileAtomic(path.string(), bytes);
}

// The size test comes first because the subtraction is unsigned and would wrap for a suffix longer
// than the text. For "a.png" and ".png" the tail starts at 5 - 4 = 1.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

// A bundle name becomes a path below the output folder: it must stay there.
void CheckBundleName(const std::string& name) {
  auto bad = [&](const char* why) {
    throw std::invalid_argument("bundle name '" + name + "' " + why);
  };
  if (name.empty()) bad("is empty");
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) {
    bad("holds a backslash or NUL");
  }
  if (name.front() == '/') bad("is absolute");
  size_t start = 0;
  // The bound is <= so that a trailing slash is seen: for "a/" the first segment ends at 1, start
  // becomes 2, equal to the size, and the empty segment there is refused. For "a" start also
  // becomes 2, which is past the size of 1, and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view segment(name.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") bad("holds an empty, \".\" or \"..\" segment");
    start = end + 1;
  }
}

json ColorJson(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }

}  // namespace

// ---- AssetBundleWriter

AssetBundleWriter::AssetBundleWriter(std::string bundle_name) : name_(std::move(bundle_name)) {
  // Only emptiness is refused here; the path rules of CheckBundleName are applied by the folder
  // build, not by the writer.
  if (name_.empty()) throw std::invalid_argument("a bundle needs a name");
}

// Common end of the typed Add methods: stores the payload under the kind's index name and marks it
// for Check. Duplicate names are accepted, since a texture and its sprite share one. The extension
// ends up in the archive entry's name and decides whether Build compresses the payload.
void AssetBundleWriter::Add(std::string name, AssetKind kind, std::string extension, std::string payload) {
  if (name.empty()) throw std::invalid_argument("bundle '" + name_ + "': an asset needs a name");
  items_.push_back({std::move(name), AssetKindName(kind), std::move(extension), std::move(payload), true});
}

void AssetBundleWriter::AddText(std::string name, std::string bytes) {
  Add(std::move(name), AssetKind::Text, ".bytes", std::move(bytes));
}

// Decodes the image only to prove that it is readable and to learn its size; the encoded bytes are
// stored as given.
void AssetBundleWriter::AddTexture(std::string name, std::vector<uint8_t> encoded) {
  std::string why;
  auto image = DecodeImage(encoded, &why);
  if (!image) throw std::invalid_argument("bundle '" + name_ + "': texture '" + name + "': " + why);
  const char* ext = DetectImageFormat(encoded) == ImageFormat::Png ? ".png" : ".jpg";
  // Keyed by the lower-cased name, as sprites look their texture up without regard to case. This
  // must come before the name is moved into Add.
  texture_sizes_[AsciiLower(name)] = {image->width, image->height};
  Add(std::move(name), AssetKind::Texture, ext, std::string(encoded.begin(), encoded.end()));
}

// Encodes first and then takes the path of encoded images, so the result is decoded once more for
// its size.
void AssetBundleWriter::AddTexture(std::string name, const Image& image, ImageFormat format) {
  AddTexture(std::move(name), format == ImageFormat::Jpeg ? EncodeJpeg(image) : EncodePng(image));
}

void AssetBundleWriter::AddSprite(std::string name, std::string texture, SpriteRect rect, Vector2 pivot,
                                  float pixels_per_unit) {
  // Checked before the JSON is made because nlohmann writes NaN and infinity as null, which would
  // no longer be a number in the payload. The comparison with the texture's bounds waits for
  // Check, so with this overload the texture may be added after the sprite.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
      !std::isfinite(rect.height) || !std::isfinite(pivot.x) || !std::isfinite(pivot.y) ||
      !std::isfinite(pixels_per_unit) || pixels_per_unit <= 0) {
    throw std::invalid_argument("bundle '" + name_ + "': sprite '" + name + "' has a non-finite value");
  }
  json j = {{"texture", std::move(texture)},
            {"rect", json::array({rect.x, rect.y, rect.width, rect.height})},
            {"pivot", json::array({pivot.x, pivot.y})},
            {"pixelsPerUnit", pixels_per_unit}};
  Add(std::move(name), AssetKind::Sprite, ".json", j.dump());
}

// Makes a sprite that covers the whole texture, with the default pivot and scale. The size comes
// from texture_sizes_, so the texture must already have been added: for one of 64 by 32 the
// rectangle is 0, 0, 64, 32.
void AssetBundleWriter::AddSprite(std::string name, std::string texture) {
  auto it = texture_sizes_.find(AsciiLower(texture));
  if (it == texture_sizes_.end()) {
    throw std::invalid_argument("bundle '" + name_ + "': sprite '" + name + "': no texture '" + texture +
                                "' added before it");
  }
  SpriteRect rect{0, 0, float(it->second.first), float(it->second.second)};
  AddSprite(std::move(name), std::move(texture), rect);
}

void AssetBundleWriter::AddSpriteAtlas(std::string name, std::string tag, std::vector<std::string> sprites) {
  json j = {{"tag", std::move(tag)}, {"sprites", std::move(sprites)}};
  Add(std::move(name), AssetKind::SpriteAtlas, ".json", j.dump());
}

void AssetBundleWriter::AddMaterial(std::string name, const MaterialDescription& material) {
  // Started as objects so that a material without floats, colours or textures still writes {} for
  // them; a default json value would write null.
  json floats = json::object(), colors = json::object(), textures = json::object();
  for (const auto& [k, v] : material.floats) {
    if (!std::isfinite(v)) throw std::invalid_argument("bundle '" + name_ + "': material '" + name + "': float '" + k + "'");
    floats[k] = v;
  }
  for (const auto& [k, v] : material.colors) colors[k] = ColorJson(v);
  for (const auto& [k, v] : material.textures) textures[k] = v;
  json j = {{"shader", material.shader}, {"floats", floats}, {"colors", colors}, {"textures", textures}};
  Add(std::move(name), AssetKind::Material, ".json", j.dump());
}

// The parse is only a check: the text is stored exactly as passed in, with its own spacing and key
// order.
void AssetBundleWriter::AddObjectTemplate(std::string name, std::string json_text) {
  json j = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) {
    throw std::invalid_argument("bundle '" + name_ + "': template '" + name + "' is not a JSON object");
  }
  Add(std::move(name), AssetKind::ObjectTemplate, ".json", std::move(json_text));
}

// Takes each bundle with its direct dependencies; AssetBundleManifest::Resolve supplies the direct
// and full lists that are written for each one.
void AssetBundleWriter::AddManifest(const std::vector<std::pair<std::string, std::vector<std::string>>>& declared,
                                    std::string name) {
  json bundles = json::array();
  for (const auto& e : AssetBundleManifest::Resolve(declared)) {
    bundles.push_back({{"name", e.bundle}, {"dependencies", e.direct}, {"allDependencies", e.all}});
  }
  Add(std::move(name), AssetKind::Manifest, ".json", json{{"bundles", bundles}}.dump());
}

void AssetBundleWriter::AddDataAsset(std::string name, std::string_view type, const json& fields) {
  if (!fields.is_object()) throw std::invalid_argument("bundle '" + name_ + "': data asset '" + name + "': fields must be an object");
  Add(std::move(name), AssetKind::Data, ".json", DataAssetPayload(type, fields));
}

// Takes any kind text and any payload, with no check of the name or content. The item is left out
// of Check's own tests, but it still counts as a target when another asset refers to its name and
// kind.
void AssetBundleWriter::AddUnchecked(std::string name, std::string kind, std::string payload) {
  items_.push_back({std::move(name), std::move(kind), ".bin", std::move(payload), false});
}

// Throws std::invalid_argument at the first sprite, atlas or material that refers to something
// this bundle lacks. It runs over the finished list, so assets may refer to ones added after them.
void AssetBundleWriter::Check() const {
  // References resolve as the loader resolves them: the name without regard to ASCII case.
  auto has = [&](const std::string& n, AssetKind kind) {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Item& i) { return i.kind == AssetKindName(kind) && EqualsIgnoreAsciiCase(i.name, n); });
  };
  for (const auto& item : items_) {
    // Payloads from AddUnchecked may not be JSON at all, and the parses below would throw on them.
    // Those of checked items were written by the Add methods, so the keys read below are present.
    if (!item.checked) continue;
    auto fail = [&](const std::string& why) {
      throw std::invalid_argument("bundle '" + name_ + "': " + item.kind + " '" + item.name + "': " + why);
    };
    if (item.kind == AssetKindName(AssetKind::Sprite)) {
      json j = json::parse(item.payload);
      const std::string texture = j["texture"].get<std::string>();
      auto size = texture_sizes_.find(AsciiLower(texture));
      // Both tests are needed: a texture added with AddUnchecked is in the list but has no
      // recorded size, and a sprite that names it is refused.
      if (!has(texture, AssetKind::Texture) || size == texture_sizes_.end()) fail("no texture '" + texture + "'");
      const auto& r = j["rect"];
      const float x = r[0], y = r[1], w = r[2], h = r[3];
      // The right and top edges may touch the texture's border. In a texture 64 wide, x = 32 with
      // w = 32 passes as 64, while x = 33 with w = 32 gives 65 and fails.
      if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > float(size->second.first) ||
          y + h > float(size->second.second)) {
        fail("its rectangle does not lie inside the texture '" + texture + "'");
      }
    } else if (item.kind == AssetKindName(AssetKind::SpriteAtlas)) {
      const json j = json::parse(item.payload);
      for (const auto& s : j["sprites"]) {
        if (!has(s.get<std::string>(), AssetKind::Sprite)) fail("no sprite '" + s.get<std::string>() + "'");
      }
    } else if (item.kind == AssetKindName(AssetKind::Material)) {
      const json j = json::parse(item.payload);
      for (const auto& [k, t] : j["textures"].items()) {
        if (!has(t.get<std::string>(), AssetKind::Texture)) fail("no texture '" + t.get<std::string>() + "'");
      }
    }
  }
}

// Leaves the writer unchanged, so it can be called again or after further Add calls. Throws
// std::invalid_argument when a reference fails and std::runtime_error when the archive cannot be
// written.
std::vector<uint8_t> AssetBundleWriter::Build() const {
  Check();
  json assets = json::array();
  std::vector<std::string> entry_names;
  entry_names.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    // Entries are numbered by position, so assets that share a name get separate entries and an
    // asset's name never has to be a valid path. An icon.png from a folder build placed first
    // gives "assets/0.png" for the texture and "assets/1.json" for its sprite.
    entry_names.push_back("assets/" + std::to_string(i) + items_[i].extension);
    assets.push_back({{"name", items_[i].name}, {"kind", items_[i].kind}, {"entry", entry_names.back()}});
  }
  // Kept in a local variable because the zip item below holds only a pointer to it until WriteZip
  // is done.
  const std::string index =
      json{{"format", bundle_format::kVersion}, {"name", name_}, {"scene", scene_}, {"assets", assets}}.dump(1);
  std::vector<ZipItem> zip_items;
  zip_items.push_back({bundle_format::kIndexEntry, &index, true});
  for (size_t i = 0; i < items_.size(); ++i) {
    // PNG and JPEG data is already compressed, so it is stored as is; everything else is deflated.
    const bool packed_image = items_[i].extension == ".png" || items_[i].extension == ".jpg";
    zip_items.push_back({entry_names[i], &items_[i].payload, !packed_image});
  }
  return WriteZip(zip_items);
}

// The archive is complete before the disk is touched, so a failed check leaves a file already at
// this path as it was.
void AssetBundleWriter::WriteFile(const std::filesystem::path& path) const { WriteFileAtomically(path, Build()); }

// ---- folder builds

namespace {

// What a file in a bundle folder is used for, decided by its name alone. Deps and Skip make no
// asset.
enum class FileRole { Text, Texture, Atlas, Material, Template, Deps, Skip };

// The order of the tests matters. The hidden-file test comes first, and the double extensions come
// before plain .json, or "hero.mat.json" would be packed as text. A name that fits nothing throws,
// so a stray file stops the build while the folders are still being listed.
FileRole RoleOf(const std::string& file_name) {
  const std::string lower = AsciiLower(file_name);
  if (lower.starts_with(".")) return FileRole::Skip;  // hidden files (.DS_Store, editor files)
  if (lower == "deps.txt") return FileRole::Deps;
  if (EndsWith(lower, ".atlas.json")) return FileRole::Atlas;
  if (EndsWith(lower, ".mat.json")) return FileRole::Material;
  if (EndsWith(lower, ".prefab.json")) return FileRole::Template;
  for (const char* ext : {".txt", ".json", ".lua", ".bytes"}) {
    if (EndsWith(lower, ext)) return FileRole::Text;
  }
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    if (EndsWith(lower, ext)) return FileRole::Texture;
  }
  throw std::runtime_error("unsupported file type: " + file_name);
}

// The readers of a file's description throw the reason alone; the folder build names the file.
json ReadJsonObject(const std::filesystem::path& path) {
  json j = json::parse(ReadWholeFile(path), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) throw std::runtime_error("not a JSON object");
  return j;
}

// "shader" is required and the three maps are optional; keys other than these four are ignored.
// Whether the named textures exist is left to AssetBundleWriter::Check.
MaterialDescription ReadMaterial(const std::filesystem::path& path) {
  json j = ReadJsonObject(path);
  auto fail = [](const std::string& why) { throw std::runtime_error(why); };
  MaterialDescription m;
  if (!j.contains("shader") || !j["shader"].is_string()) fail("\"shader\" must be a name");
  m.shader = j["shader"].get<std::string>();
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) fail("\"floats\" must be an object");
    for (const auto& [k, v] : j["floats"].items()) {
      if (!v.is_number()) fail("float '" + k + "' must be a number");
      m.floats[k] = v.get<float>();
    }
  }
  if (j.contains("colors")) {
    if (!j["colors"].is_object()) fail("\"colors\" must be an object");
    for (const auto& [k, v] : j["colors"].items()) {
      if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const json& x) { return x.is_number(); })) {
        fail("colour '" + k + "' must be [r, g, b, a]");
      }
      m.colors[k] = Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    }
  }
  if (j.contains("textures")) {
    if (!j["textures"].is_object()) fail("\"textures\" must be an object");
    for (const auto& [k, v] : j["textures"].items()) {
      if (!v.is_string()) fail("texture '" + k + "' must be a texture name");
      m.textures[k] = v.get<std::string>();
    }
  }
  return m;
}

// Cuts at the first dot, not the last: "hero.mat.json" gives "hero" and "main.lua.txt" gives
// "main". So hero.png and hero.mat.json in one folder make the same name, which BundleWriter
// refuses.
std::string AssetNameOf(const std::string& file_name) { return file_name.substr(0, file_name.find('.')); }

namespace fs = std::filesystem;

// A bundle to build: its name, its folder, its files in name order and its dependencies.
struct PlannedBundle {
  std::string name;
  fs::path folder;
  std::vector<fs::path> files;
  // Empty after planning; BundleWriter fills it from deps.txt and ManifestWriter reads it.
  std::vector<std::string> deps;
};
using BundlePlan = std::map<std::string, PlannedBundle>;  // by bundle name: name order

// The bundle a folder path or a deps.txt line names: in lower case, with the extension.
std::string BundleNameOf(std::string name, const std::string& ext) {
  // With the extension ".ab.bytes", both "Res/UI/Main" and "res/ui/main.ab.bytes" become
  // "res/ui/main.ab.bytes", so a deps.txt line may leave the extension out. The extension must
  // already be in lower case, because it is compared with the lowered name.
  name = AsciiLower(std::move(name));
  if (!EndsWith(name, ext)) name += ext;
  CheckBundleName(name);
  return name;
}

// Every bundle folder (relative to the input folder) with its files: links, files of other
// kinds and files directly in the input folder are refused, hidden files skipped.
std::map<fs::path, std::vector<fs::path>> ListBundleFolders(const fs::path& input) {
  std::error_code ec;
  std::map<fs::path, std::vector<fs::path>> folders;
  // The error_code forms do not throw; a failure ends the loop, and the test after it tells a
  // failed listing from a finished one.
  for (auto it = fs::recursive_directory_iterator(input, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    // symlink_status describes the link itself; a plain status call would follow it and the link
    // test could not succeed.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_symlink(st)) throw std::runtime_error("links are not supported: " + p.string());
    if (fs::is_directory(st)) continue;
    if (!fs::is_regular_file(st)) throw std::runtime_error("not a regular file: " + p.string());
    const fs::path rel = fs::relative(p, input, ec);
    if (ec) break;
    // Comes before the test for files in the input folder itself, so a hidden file there does no
    // harm. It also checks every file's type early, as RoleOf throws on an unsupported one.
    if (RoleOf(p.filename().string()) == FileRole::Skip) continue;
    if (!rel.has_parent_path()) {
      throw std::runtime_error("files must lie in bundle folders, not in the input folder itself: " + p.string());
    }
    // A file belongs to the folder directly above it, so "res" and "res/ui" become separate
    // bundles. A folder without files of its own gets no entry and makes no bundle.
    folders[rel.parent_path()].push_back(p);
  }
  if (ec) throw std::runtime_error("cannot list " + input.string() + ": " + ec.message());
  return folders;
}

// One bundle per folder, its files in name order; two folders naming one bundle, or a bundle
// with the manifest's name, are refused.
BundlePlan PlanBundles(std::map<fs::path, std::vector<fs::path>> folders, const BundleFolderOptions& options,
                       const std::string& ext) {
  BundlePlan planned;
  for (auto& [rel, files] : folders) {
    PlannedBundle p;
    p.name = BundleNameOf(rel.generic_string(), ext);
    p.folder = options.input / rel;
    // Directory iteration has no defined order; sorting fixes the asset order, and with it the
    // archive's bytes.
    std::sort(files.begin(), files.end());
    p.files = std::move(files);
    // Folders that differ only in case meet here, as do "main" and "main" with the extension
    // already on it.
    if (planned.contains(p.name)) {
      throw std::runtime_error("two folders make the bundle '" + p.name + "': " + planned[p.name].folder.string() +
                               " and " + p.folder.string());
    }
    // The map's key is copied from p.name before p is moved, since a pair builds its first member
    // before its second.
    planned.emplace(p.name, std::move(p));
  }
  if (!options.manifest_name.empty()) {
    // The manifest's name is used as given, neither lowered nor extended, but it becomes an output
    // path too and must keep the same path rules.
    CheckBundleName(options.manifest_name);
    if (planned.contains(options.manifest_name)) {
      throw std::runtime_error("a bundle folder has the manifest's name '" + options.manifest_name + "'");
    }
  }
  return planned;
}

// The bundles a deps.txt names, one a line (blank lines and "#" lines skipped): each must be
// planned and not the bundle itself.
std::vector<std::string> ReadDependencies(const fs::path& file, const std::string& bundle, const BundlePlan& plan,
                                          const std::string& ext) {
  std::vector<std::string> deps;
  std::istringstream lines(ReadWholeFile(file));
  for (std::string line; std::getline(lines, line);) {
    line = TrimmedCopy(line);
    // Blank lines must go before BundleNameOf, which would turn an empty name into the bare
    // extension.
    if (line.empty() || line.starts_with("#")) continue;
    std::string dep = BundleNameOf(line, ext);
    if (!plan.contains(dep)) throw std::runtime_error(file.string() + ": no bundle '" + dep + "'");
    if (dep == bundle) throw std::runtime_error(file.string() + ": the bundle depends on itself");
    deps.push_back(std::move(dep));
  }
  return deps;
}

// A sprite atlas file: {"tag": optional (the asset name), "sprites": [sprite names]}.
void AddAtlasFile(AssetBundleWriter& w, const std::string& asset, const fs::path& file) {
  json j = ReadJsonObject(file);
  // The asset name stands in when the file gives no tag. Whether the listed sprites exist is found
  // out later, in Check.
  std::string tag = asset;
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) throw std::runtime_error("\"tag\" must be text");
    tag = j["tag"].get<std::string>();
  }
  std::vector<std::string> sprites;
  if (!j.contains("sprites") || !j["sprites"].is_array()) throw std::runtime_error("\"sprites\" must be a list");
  for (const auto& s : j["sprites"]) {
    if (!s.is_string()) throw std::runtime_error("\"sprites\" must hold sprite names");
    sprites.push_back(s.get<std::string>());
  }
  w.AddSpriteAtlas(asset, tag, std::move(sprites));
}

// The asset (or, for an image, the texture and its sprite) that a file of a role makes.
void AddFileAssets(AssetBundleWriter& w, FileRole role, const std::string& asset, const fs::path& file) {
  switch (role) {
    case FileRole::Text:
      w.AddText(asset, ReadWholeFile(file));
      break;
    case FileRole::Texture: {
      std::string bytes = ReadWholeFile(file);
      // The texture goes in before the sprite, because the short AddSprite reads the size that
      // AddTexture records.
      w.AddTexture(asset, std::vector<uint8_t>(bytes.begin(), bytes.end()));
      w.AddSprite(asset, asset);
      break;
    }
    case FileRole::Atlas:
      AddAtlasFile(w, asset, file);
      break;
    case FileRole::Material:
      w.AddMaterial(asset, ReadMaterial(file));
      break;
    case FileRole::Template:
      w.AddObjectTemplate(asset, ReadWholeFile(file));
      break;
    case FileRole::Deps:
    case FileRole::Skip:
      break;
  }
}

// The writer of a planned bundle, with the assets of its files; its deps.txt goes into the
// plan. A file's failure names the file.
AssetBundleWriter BundleWriter(PlannedBundle& p, const BundlePlan& plan, const std::string& ext) {
  AssetBundleWriter w(p.name);
  std::set<std::string> names;  // lower-cased asset names of this bundle
  for (const auto& file : p.files) {
    const std::string file_name = file.filename().string();
    const FileRole role = RoleOf(file_name);
    // Handled outside the try block below, as the errors of ReadDependencies already name the
    // file.
    if (role == FileRole::Deps) {
      std::vector<std::string> deps = ReadDependencies(file, p.name, plan, ext);
      p.deps.insert(p.deps.end(), std::make_move_iterator(deps.begin()), std::make_move_iterator(deps.end()));
      continue;
    }
    const std::string asset = AssetNameOf(file_name);
    // An image enters its name once although it makes two assets, so the texture and sprite pair
    // does not trip this test. Names are compared in lower case because lookups ignore case.
    if (!names.insert(AsciiLower(asset)).second) {
      throw std::runtime_error(file.string() + ": another file of the bundle makes the asset '" + asset + "'");
    }
    try {
      AddFileAssets(w, role, asset, file);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(file.string() + ": " + e.what());
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(file.string() + ": " + e.what());
    }
  }
  return w;
}

// The manifest bundle of the plan: every bundle with its declared dependencies.
AssetBundleWriter ManifestWriter(const BundlePlan& plan, const std::string& manifest_name) {
  std::vector<std::pair<std::string, std::vector<std::string>>> declared;
  // Bundles without dependencies are listed too. The plan is a map, so the list is in name order.
  for (const auto& [name, p] : plan) declared.emplace_back(name, p.deps);
  AssetBundleWriter manifest(manifest_name);
  try {
    manifest.AddManifest(declared);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(e.what());
  }
  return manifest;
}

// Builds every bundle before writing any, so that a bad reference leaves no files.
void BuildAndWrite(const std::vector<std::pair<AssetBundleWriter, fs::path>>& writers) {
  std::vector<std::pair<std::vector<uint8_t>, fs::path>> built;
  for (const auto& [w, path] : writers) {
    try {
      built.emplace_back(w.Build(), path);
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(e.what());
    }
  }
  for (const auto& [bytes, path] : built) WriteFileAtomically(path, bytes);
}

}  // namespace

// Builds one bundle per folder of the input, plus a manifest bundle unless its name is empty. The
// extension is used as given apart from case, so its leading dot has to be part of the option.
BundleFolderResult BuildBundleFolder(const BundleFolderOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(options.input, ec)) throw std::runtime_error("no input folder " + options.input.string());
  if (options.extension.empty()) throw std::runtime_error("the bundle extension is empty");
  const std::string ext = AsciiLower(options.extension);

  // Listing and planning finish for all folders first, because a deps.txt may name a bundle that
  // comes later in the order.
  BundlePlan plan = PlanBundles(ListBundleFolders(options.input), options, ext);
  std::vector<std::pair<AssetBundleWriter, fs::path>> writers;
  // p is an element of the plan that is passed along with it: BundleWriter changes only its
  // dependency list, while the lookups use just the map's keys.
  for (auto& [name, p] : plan) writers.emplace_back(BundleWriter(p, plan, ext), options.output / name);
  if (!options.manifest_name.empty()) {
    // Has to follow the loop above; before it the dependency lists are still empty and the
    // manifest would record none.
    writers.emplace_back(ManifestWriter(plan, options.manifest_name), options.output / options.manifest_name);
  }
  BuildAndWrite(writers);

  BundleFolderResult result;
  for (const auto& [name, p] : plan) result.bundles.push_back(name);
  // Stays empty when no manifest was asked for, and the manifest is not counted among
  // result.bundles.
  if (!options.manifest_name.empty()) result.manifest = options.manifest_name;
  return result;
}

}  // namespace engine
