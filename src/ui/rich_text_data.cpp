/*
 * Supplies rich-text renderers with shared data, a font and a material from resource bundles.
 * Install hooks InitializeFont into the renderers; its font step calls Data, which on first
 * success caches the asset in the renderer class and has RebuildDictionaries fill the maps through
 * LoadKind. RichTextExt is separate and only edits a renderer's text.
 */
#include "ui/rich_text_data.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <utility>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/log.h"
#include "platform/engine/ui/font.h"
#include "resources/resource_manager.h"

namespace AppFramework {
namespace {

using engine::RichTextData;

// "Waves" gives "RichText/RTWaves".
std::string KindBundle(const char* kind) {
  return std::string(RichTextResources::kFolder) + "/" + RichTextResources::kKindPrefix + kind;
}

// One kind: false when the rebuild has to end here.
template <class T>
bool LoadKind(const char* kind, RichTextData::Map<T>& target) {
  const std::string bundle = KindBundle(kind);
  const std::optional<ResourceManager::AssetList> assets = ResourceManager::StaticLoadAllAssets(bundle);
  if (!assets) {
    // A bundle that fails to load clears the old entries but returns true, so the kinds after it
    // are still loaded.
    target.clear();
    engine::Log::Error("Rich text data: the bundle \"" + bundle + "\" could not be loaded; its map stays empty");
    return true;
  }
  // Filled apart from the target and moved in only at the end, so either early return below leaves
  // the target's previous entries whole.
  RichTextData::Map<T> map;
  for (engine::Asset* asset : *assets) {
    if (!asset) continue;
    T* object = dynamic_cast<T*>(asset);
    if (!object) {
      engine::Log::Error("Rich text data: \"" + asset->name() + "\" in \"" + bundle + "\" is a " + asset->TypeName() +
                         ", not a " + T().TypeName());
      return false;
    }
    // emplace refuses a name that is already present, which is how a duplicate shows up.
    if (!map.emplace(object->name(), engine::Handle<T>(object)).second) {
      engine::Log::Error("Rich text data: the name \"" + object->name() + "\" appears twice in \"" + bundle + "\"");
      return false;
    }
  }
  target = std::move(map);
  return true;
}

void LoadMaterial(engine::RichTextRenderer& renderer, const char* asset_name) {
  engine::Asset* asset = ResourceManager::StaticLoadAsset(RichTextResources::kDefaultMaterials, asset_name);
  // An absent material passes without a log line here; only one of the wrong type is reported.
  if (!asset) return;
  auto* material = dynamic_cast<engine::Material*>(asset);
  if (!material) {
    engine::Log::Error(std::string("Rich text data: \"") + asset_name + "\" in \"" +
                       RichTextResources::kDefaultMaterials + "\" is a " + asset->TypeName() + ", not a Material");
    return;
  }
  renderer.set_textMaterial(material);
}

void FillFont(engine::RichTextRenderer& renderer) {
  if (renderer.font()) return;
  // With nothing cached yet, this call loads the shared asset and all its kind bundles, so the
  // first renderer without a font pays for that load.
  RichTextData* data = RichTextResources::Data();
  engine::Font* font = data ? data->defaultFont.get() : nullptr;
  renderer.set_font(font ? font : engine::Font::GetBuiltinResource("Arial.ttf"));
}

}  // namespace

RichTextData* RichTextResources::Data() {
  if (RichTextData* data = engine::RichTextRenderer::data.get()) return data;
  engine::Asset* asset = ResourceManager::StaticLoadAsset(kDataAsset, std::nullopt);
  if (!asset) return nullptr;
  auto* data = dynamic_cast<RichTextData*>(asset);
  if (!data) {
    engine::Log::Error(std::string("Rich text data: \"") + kDataAsset + "\" holds a " + asset->TypeName() +
                       ", not a RichTextData");
    return nullptr;
  }
  // Cached before the maps are filled and whatever the rebuild's outcome: later calls return this
  // object with its maps as they stand and do not run the rebuild again.
  engine::RichTextRenderer::data = data;
  RebuildDictionaries(*data);
  return data;
}

// Each LoadKind call replaces one map, so a stop midway leaves a mix of new and previous maps; the
// combined result is dropped, and callers learn of a stop only from the log.
void RichTextResources::RebuildDictionaries(RichTextData& data) {
  // In the order of the layout in the header; && stops at the first kind that ends it.
  (void)(LoadKind("Waves", data.waves) && LoadKind("Jitters", data.jitters) &&
         LoadKind("DrawAnims", data.drawAnims) && LoadKind("Colors", data.colors) &&
         LoadKind("Gradients", data.gradients) && LoadKind("Textures", data.textures) &&
         LoadKind("Delays", data.delays) && LoadKind("Voices", data.voices) && LoadKind("Fonts", data.fonts) &&
         LoadKind("SoundClips", data.soundClips) && LoadKind("AudioClips", data.audioClips) &&
         LoadKind("Quads", data.quads) && LoadKind("Materials", data.materials) &&
         LoadKind("AutoClips", data.autoClips) && LoadKind("AutoDelays", data.autoDelays));
}

void RichTextResources::InitializeFont(engine::RichTextRenderer& renderer) {
  if (renderer.uiMode()) {
    // Has to be tested before the steps below, which may fill in the font and the material. A
    // renderer that already has either one keeps its own size and colour.
    if (!renderer.font() && !renderer.textMaterial()) {
      renderer.size = 32;
      renderer.color = engine::Color32(50, 50, 50, 255);
    }
    if (!renderer.textMaterial()) LoadMaterial(renderer, "UIDefault.mat");
    FillFont(renderer);
  } else {
    FillFont(renderer);
    if (!renderer.textMaterial()) LoadMaterial(renderer, "Default.mat");
  }
}

void RichTextResources::Install() { engine::RichTextRenderer::SetFontInitializer(&RichTextResources::InitializeFont); }

void RichTextExt::PrependText(engine::RichTextRenderer* renderer, const std::optional<std::string>& text) {
  if (!renderer) return;
  // The joined string is complete before set_text runs, so the old text is read before it is
  // replaced.
  renderer->set_text(text.value_or(std::string()) + renderer->text());
}

void RichTextExt::SetTextUpper(engine::RichTextRenderer* renderer, const std::optional<std::string>& text) {
  if (!renderer) return;
  std::string upper;
  // Case mapping runs on UTF-16 between two UTF-8 conversions and may change the length: a German
  // sharp s becomes "SS". The locale matters too, as Turkish turns "i" into a dotted capital.
  icu::UnicodeString::fromUTF8(text.value_or(std::string())).toUpper(icu::Locale::getDefault()).toUTF8String(upper);
  renderer->set_text(std::move(upper));
}

}  // namespace AppFramework
