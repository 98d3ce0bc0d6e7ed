/*
 * Implements the lookups of the asset kinds, computes the dependency closures of a bundle manifest
 * and registers the asset classes for scripts. Sprites and textures are reached through handles,
 * so lookups yield null or skip an entry once its object is destroyed. Manifest data flows one
 * way: Resolve checks the declared dependencies and fills in each closure, the constructor indexes
 * the finished entries by name, and the getters copy lists out of them.
 */
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/objects/class_description.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace engine {

namespace {
// Serves both directions, so a kind without a row here is named "unknown" and cannot be parsed
// back. Parsing matches the exact lower-case text.
constexpr std::pair<AssetKind, const char*> kKindNames[] = {
    {AssetKind::Text, "text"},         {AssetKind::Texture, "texture"},
    {AssetKind::Sprite, "sprite"},     {AssetKind::SpriteAtlas, "atlas"},
    {AssetKind::Material, "material"}, {AssetKind::ObjectTemplate, "template"},
    {AssetKind::Manifest, "manifest"}, {AssetKind::Data, "data"},
};
}  // namespace

const char* AssetKindName(AssetKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "unknown";
}

std::optional<AssetKind> ParseAssetKind(std::string_view name) {
  for (const auto& [k, kind_name] : kKindNames) {
    if (name == kind_name) return k;
  }
  return std::nullopt;
}

// ---- SpriteAtlas

Sprite* SpriteAtlas::GetSprite(std::string_view name) const {
  for (const auto& sprite : sprites_) {
    // A destroyed sprite's handle gives null and is passed over, so a later sprite of the same
    // name can still be found.
    if (Sprite* s = sprite.get(); s && s->name() == name) return s;
  }
  return nullptr;
}

std::vector<Sprite*> SpriteAtlas::GetSprites() const {
  std::vector<Sprite*> out;
  for (const auto& sprite : sprites_) {
    // Destroyed sprites keep their slot in the atlas, so this list can be shorter than
    // spriteCount.
    if (Sprite* s = sprite.get()) out.push_back(s);
  }
  return out;
}

// ---- Material

namespace {
Shader* PresentShader(Shader* shader) {
  if (!shader) throw std::invalid_argument("Material: the shader is missing");
  return shader;
}
}  // namespace

// The base class is initialised first, so PresentShader throws on null before the members read the
// shader's name.
Material::Material(Shader* shader)
    : Asset(kKind, PresentShader(shader)->name()), shader_name_(shader->name()), shader_(shader) {}

// A texture property whose texture was destroyed still counts as present, although GetTexture then
// returns null.
bool Material::HasProperty(std::string_view property) const {
  return floats_.contains(property) || colors_.contains(property) || textures_.contains(property);
}

float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::Clear() : it->second;
}

Texture2D* Material::GetTexture(std::string_view property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second.get();
}

void Material::SetTexture(std::string_view property, Texture2D* texture) {
  auto it = textures_.find(property);
  // Null erases the entry instead of storing an empty handle, so HasProperty turns false unless a
  // float or color has the same name.
  if (!texture) {
    if (it != textures_.end()) textures_.erase(it);
  } else if (it != textures_.end()) {
    it->second = texture;
  } else {
    textures_.emplace(std::string(property), texture);
  }
}

// ---- AssetBundleManifest

AssetBundleManifest::AssetBundleManifest(std::string name, std::vector<Entry> entries)
    : Asset(kKind, std::move(name)), entries_(std::move(entries)) {
  // Maps each name to its position in entries_. emplace keeps the first position if a name
  // repeats, so Find then returns the earlier entry.
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].bundle, i);
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view bundle) const {
  auto it = index_.find(bundle);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.bundle);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  // An unknown bundle gives the same empty list as one without dependencies.
  const Entry* e = Find(bundle);
  return e ? e->all : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  const Entry* e = Find(bundle);
  return e ? e->direct : std::vector<std::string>{};
}

std::vector<AssetBundleManifest::Entry> AssetBundleManifest::Resolve(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& declared,
    const std::vector<std::vector<std::string>>* stored) {
  // Stored lists are matched to bundles by position, so equal counts must be ensured before
  // (*stored)[root] is read below.
  if (stored && stored->size() != declared.size())
    throw std::invalid_argument("manifest: the stored dependency lists do not match the bundles");
  std::map<std::string, size_t, std::less<>> index;
  std::vector<Entry> entries;
  entries.reserve(declared.size());
  for (const auto& [bundle, deps] : declared) {
    if (bundle.empty()) throw std::invalid_argument("manifest: empty bundle name");
    // entries.size() is the position this bundle's entry is about to take, so index and entries
    // stay in step.
    if (!index.emplace(bundle, entries.size()).second) {
      throw std::invalid_argument("manifest: bundle '" + bundle + "' is listed twice");
    }
    Entry e;
    e.bundle = bundle;
    std::set<std::string, std::less<>> seen;
    for (const auto& d : deps) {
      if (seen.insert(d).second) e.direct.push_back(d);  // a repeated declaration counts once
    }
    entries.push_back(std::move(e));
  }
  // Needs a pass of its own, because a bundle may depend on one listed after it and the index is
  // complete only now.
  for (const auto& e : entries) {
    for (const auto& d : e.direct) {
      if (d == e.bundle) throw std::invalid_argument("manifest: bundle '" + d + "' depends on itself");
      if (!index.contains(d)) {
        throw std::invalid_argument("manifest: bundle '" + e.bundle + "' depends on '" + d +
                                    "', which is not one of the bundles");
      }
    }
  }
  // Post-order depth-first walk per bundle: a dependency is emitted after its own
  // dependencies. A bundle met again while it is still being walked (a cycle) is skipped
  // there; it is emitted once its own walk ends. The walk keeps its own stack, so a long
  // chain of dependencies read from a file cannot exhaust the thread's stack.
  std::vector<std::vector<size_t>> direct(entries.size());
  // Names become positions once, so the walks compare integers. The check above guarantees that
  // find succeeds.
  for (size_t i = 0; i < entries.size(); ++i)
    for (const auto& d : entries[i].direct) direct[i].push_back(index.find(d)->second);
  std::vector<char> state(entries.size());  // 0 unseen, 1 in progress, 2 emitted
  std::vector<std::pair<size_t, size_t>> stack;  // bundle, next dependency to look at
  for (size_t root = 0; root < entries.size(); ++root) {
    // Each root needs a fresh state: a bundle emitted for one root must be emitted again in the
    // closure of another.
    std::fill(state.begin(), state.end(), 0);
    std::vector<std::string> all;
    // Checking stored closures: a walk that finds more bundles than the stored list holds
    // stops there, so a damaged list costs no more than its own size to refuse.
    const size_t limit = stored ? (*stored)[root].size() : entries.size();
    auto mismatch = [&] {
      return std::invalid_argument("manifest: the allDependencies of bundle '" + entries[root].bundle +
                                   "' do not follow from the declared dependencies");
    };
    stack.assign(1, {root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      // Example: A declares B and C, and B declares C. From A the walk enters B, then C; C is
      // emitted, then B, and A's own look at C finds it emitted, so the result is C, B. If C also
      // declared A, A would be in progress and skipped, with the same result.
      auto& [i, next] = stack.back();
      if (next < direct[i].size()) {
        // The position advances before the push, since emplace_back may move the stack's storage
        // and leave i and next dangling. The loop therefore fetches both again on its next turn.
        const size_t j = direct[i][next++];
        if (state[j] == 0) {
          state[j] = 1;
          stack.emplace_back(j, 0);
        }
        continue;
      }
      state[i] = 2;
      // The root is left out, so a closure never names its own bundle, even in a cycle.
      if (i != root) {
        // Without stored lists this cannot trigger: the limit is the number of bundles, and at
        // most one fewer is emitted.
        if (all.size() == limit) throw mismatch();
        all.push_back(entries[i].bundle);
      }
      stack.pop_back();
    }
    if (stored) {
      // Sorted copies are compared, so the stored order does not matter but repeats do: stored B,
      // C matches computed C, B, while B, C, C is refused. The computed order in all stays
      // untouched.
      std::vector<std::string> want = all, have = (*stored)[root];
      std::sort(want.begin(), want.end());
      std::sort(have.begin(), have.end());
      if (want != have) throw mismatch();
    }
    entries[root].all = std::move(all);
  }
  return entries;
}

// Each kind is described with Asset as its base. Material, ObjectTemplate and ScriptableObject add
// no members here, so this table gives scripts no access to shader properties or template JSON.
void DescribeAssetClasses(ClassTable& table) {
  table.Describe<Asset>("Asset");
  table.Describe<TextAsset, Asset>("TextAsset")
      .Property<&TextAsset::text>("text")
      .Property<&TextAsset::text>("bytes");  // the same bytes: scripts get them as a string
  table.Describe<Texture2D, Asset>("Texture2D")
      .Property<&Texture2D::width>("width")
      .Property<&Texture2D::height>("height");
  table.Describe<Sprite, Asset>("Sprite")
      .Property<&Sprite::texture>("texture")
      .Property<&Sprite::pixelsPerUnit>("pixelsPerUnit");
  table.Describe<SpriteAtlas, Asset>("SpriteAtlas")
      .Property<&SpriteAtlas::tag>("tag")
      .Property<&SpriteAtlas::spriteCount>("spriteCount")
      .Method<&SpriteAtlas::GetSprite>("GetSprite");
  table.Describe<Material, Asset>("Material");
  table.Describe<ObjectTemplate, Asset>("ObjectTemplate");
  table.Describe<AssetBundleManifest, Asset>("AssetBundleManifest")
      .Method<&AssetBundleManifest::GetAllAssetBundles>("GetAllAssetBundles")
      .Method<&AssetBundleManifest::GetAllDependencies>("GetAllDependencies")
      .Method<&AssetBundleManifest::GetDirectDependencies>("GetDirectDependencies");
  table.Describe<ScriptableObject, Asset>("ScriptableObject");
}

}  // namespace engine
