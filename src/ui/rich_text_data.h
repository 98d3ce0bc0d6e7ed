#pragma once
// The rich-text renderer's data, taken from the game's resource bundles through the resource
// manager (the renderer itself is the platform's package, platform/engine/ui/rich_text.h).
//
// Resource layout, relative paths handed to ResourceManager (bundles "res/" + the path in
// lower case + AppConst::ExtName):
//   RichText/RichTextData.asset    the shared data asset (one data asset "RichTextData", of
//                                  the type RichTextData)
//   RichText/RTDefaultMaterials    the materials "UIDefault" and "Default"
//   RichText/RT<Kind>              one bundle per kind, all data objects of that kind and
//                                  nothing else, each keyed by its own name:
//                                  RTWaves RTJitters RTDrawAnims RTColors RTGradients
//                                  RTTextures RTDelays RTVoices RTFonts RTSoundClips
//                                  RTAudioClips RTQuads RTMaterials RTAutoClips RTAutoDelays
//
// RichTextResources::Data() is the shared-data accessor: it returns the cached data object or
// loads it, stores it as the renderers' class-wide data and fills its maps
// (RebuildDictionaries). Nothing (no bundle, no such asset) is not stored and is tried again
// at the next call; a data asset of another type is an error line, is not stored and is also
// tried again.
//
// RebuildDictionaries(data) replaces the fifteen maps kind by kind, in the order above. A kind
// bundle that cannot be loaded gives that kind an empty map and an error line, and the other
// kinds still load. An object of another type, or two objects of one name, in a kind bundle
// is an error line that ends the rebuild there: the kinds before have their new maps, the
// rest keep what they had (empty on a new data object).
//
// InitializeFont(renderer) fills a missing font and text material, run by every rebuild of a
// renderer once Install() has hooked it in:
//   UI mode (a RectTransform on the object): with neither font nor material, size 32 and
//   colour (50, 50, 50, 255); no material: "UIDefault.mat" of the default-materials bundle;
//   no font: the shared data's default font, else the engine's built-in "Arial.ttf";
//   otherwise: the font step, then the material step with "Default.mat"; size and colour stay.
// A material that is missing (or not a material, an error line) leaves the text material
// empty, looked for again at the next rebuild.
//
// Main thread only; the loads are synchronous.
#include <optional>
#include <string>

#include "platform/engine/ui/rich_text.h"

namespace AppFramework {

class RichTextResources {
 public:
  static constexpr const char* kFolder = "RichText";
  static constexpr const char* kDataAsset = "RichText/RichTextData.asset";
  static constexpr const char* kDefaultMaterials = "RichText/RTDefaultMaterials";
  static constexpr const char* kKindPrefix = "RT";

  static engine::RichTextData* Data();
  static void RebuildDictionaries(engine::RichTextData& data);
  static void InitializeFont(engine::RichTextRenderer& renderer);
  // Makes every renderer's rebuild run InitializeFont.
  static void Install();
};

// Text edits on a renderer; setting the text rebuilds it. An absent renderer is left alone.
class RichTextExt {
 public:
  // The string, then the renderer's current text (a missing string counts as empty).
  static void PrependText(engine::RichTextRenderer* renderer, const std::optional<std::string>& text);
  // The string in upper case under the current locale's rules (ICU's default locale); a
  // missing string counts as empty.
  static void SetTextUpper(engine::RichTextRenderer* renderer, const std::optional<std::string>& text);
};

}  // namespace AppFramework
