#pragma once
// A stand-in for the rich-text renderer package: the renderer component with the fields its
// data loading touches, its shared data object and the package's named data objects.
//
// The package renders text with inline effects configured by named data objects of fifteen
// kinds. All renderers share one data object, RichTextData, which holds a default font and one
// map from name to data object per kind. The stand-in draws nothing: it keeps the text and
// the drawing settings and counts rebuilds, which is what code around it can observe.
//
// Three of the package's operations belong to the game, not the package: the shared-data
// accessor, the map rebuild and the font initialisation. The package only calls the font
// initialisation, at every rebuild, through the hook the game installs
// (RichTextRenderer::SetFontInitializer); the class-wide data reference is the package's,
// filled by the game's accessor.
//
// Data objects are data assets (scriptable_object.h) and come from bundles as such, under the
// type names below; their fields are the package's and are not modelled, except the shared
// data's optional "defaultFont" field, the name of a font the engine knows (Font::Named).
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/scriptable_object.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/ui/font.h"

namespace engine {

// The named data objects, one type per kind (automatic delays use RichTextDelayData).
#define GH_RICH_TEXT_DATA_TYPE(Type)                                              \
  class Type : public ScriptableObject {                                          \
   public:                                                                        \
    explicit Type(std::string name = {}) : ScriptableObject(std::move(name)) {}  \
    std::string TypeName() const override { return #Type; }                       \
  };
GH_RICH_TEXT_DATA_TYPE(RichTextWaveData)
GH_RICH_TEXT_DATA_TYPE(RichTextJitterData)
GH_RICH_TEXT_DATA_TYPE(RichTextDrawAnimData)
GH_RICH_TEXT_DATA_TYPE(RichTextColorData)
GH_RICH_TEXT_DATA_TYPE(RichTextGradientData)
GH_RICH_TEXT_DATA_TYPE(RichTextTextureData)
GH_RICH_TEXT_DATA_TYPE(RichTextDelayData)
GH_RICH_TEXT_DATA_TYPE(RichTextVoiceData)
GH_RICH_TEXT_DATA_TYPE(RichTextFontData)
GH_RICH_TEXT_DATA_TYPE(RichTextSoundClipData)
GH_RICH_TEXT_DATA_TYPE(RichTextAudioClipData)
GH_RICH_TEXT_DATA_TYPE(RichTextQuadData)
GH_RICH_TEXT_DATA_TYPE(RichTextMaterialData)
GH_RICH_TEXT_DATA_TYPE(RichTextAutoClipData)
#undef GH_RICH_TEXT_DATA_TYPE

// The data all renderers share. It starts with fifteen empty maps; they are not stored with
// the asset (the game's map rebuild fills them).
class RichTextData : public ScriptableObject {
 public:
  explicit RichTextData(std::string name = {}) : ScriptableObject(std::move(name)) {}
  std::string TypeName() const override { return "RichTextData"; }

  template <class T>
  using Map = std::map<std::string, Handle<T>, std::less<>>;

  Handle<Font> defaultFont;
  // In the package's order of kinds.
  Map<RichTextWaveData> waves;
  Map<RichTextJitterData> jitters;
  Map<RichTextDrawAnimData> drawAnims;
  Map<RichTextColorData> colors;
  Map<RichTextGradientData> gradients;
  Map<RichTextTextureData> textures;
  Map<RichTextDelayData> delays;
  Map<RichTextVoiceData> voices;
  Map<RichTextFontData> fonts;
  Map<RichTextSoundClipData> soundClips;
  Map<RichTextAudioClipData> audioClips;
  Map<RichTextQuadData> quads;
  Map<RichTextMaterialData> materials;
  Map<RichTextAutoClipData> autoClips;
  Map<RichTextDelayData> autoDelays;
};

class RichTextRenderer : public Component {
 public:
  RichTextRenderer() = default;
  std::string TypeName() const override { return "RichTextRenderer"; }

  // The one data object of all renderers; empty until the game's accessor fills it.
  static Handle<RichTextData> data;

  // Setting the text (even to the same text) rebuilds the renderer.
  const std::string& text() const { return text_; }
  void set_text(std::string text);

  Font* font() const { return font_.get(); }
  void set_font(Font* font) { font_ = font; }
  Material* textMaterial() const { return text_material_.get(); }
  void set_textMaterial(Material* material) { text_material_ = material; }
  float size = 16;
  Color32 color{255, 255, 255, 255};

  // In UI mode while its object carries a RectTransform.
  bool uiMode() const;

  // Runs the font initialisation hook, then lays the text out anew (counted).
  void Rebuild();
  int rebuildCount() const { return rebuild_count_; }

  // The game's font initialisation, run at the start of every rebuild (none: nothing runs).
  static void SetFontInitializer(std::function<void(RichTextRenderer&)> initializer);

 private:
  std::string text_;
  Handle<Font> font_;
  Handle<Material> text_material_;
  int rebuild_count_ = 0;
};

}  // namespace engine
