/*
 * Registers the rich-text data types with the asset loader during static initialisation and runs
 * the renderer's rebuild. Setting a text stores it and calls Rebuild, which passes the renderer to
 * the installed font hook and then counts the rebuild. The hook is one for the whole program,
 * shared by the renderers.
 */
#include "platform/engine/ui/rich_text.h"

#include <utility>

#include "platform/engine/objects/game_object.h"
#include "platform/engine/ui/rect_transform.h"

namespace engine {
namespace {

// The static is built on the first call, so a hook can be installed from another file's static
// initialiser, whatever order the files start in.
std::function<void(RichTextRenderer&)>& FontInitializer() {
  static std::function<void(RichTextRenderer&)> initializer;
  return initializer;
}

// A temporary T supplies the type name, so T must be constructible without arguments. The factory
// keeps the asset's name and ignores its JSON fields.
template <class T>
void RegisterPlain() {
  RegisterDataAssetType(T().TypeName(),
                        [](std::string name, const nlohmann::json&) { return std::make_unique<T>(std::move(name)); });
}

[[maybe_unused]] const bool registered = [] {
  RegisterPlain<RichTextWaveData>();
  RegisterPlain<RichTextJitterData>();
  RegisterPlain<RichTextDrawAnimData>();
  RegisterPlain<RichTextColorData>();
  RegisterPlain<RichTextGradientData>();
  RegisterPlain<RichTextTextureData>();
  RegisterPlain<RichTextDelayData>();
  RegisterPlain<RichTextVoiceData>();
  RegisterPlain<RichTextFontData>();
  RegisterPlain<RichTextSoundClipData>();
  RegisterPlain<RichTextAudioClipData>();
  RegisterPlain<RichTextQuadData>();
  RegisterPlain<RichTextMaterialData>();
  RegisterPlain<RichTextAutoClipData>();
  RegisterDataAssetType("RichTextData", [](std::string name, const nlohmann::json& fields) {
    auto made = std::make_unique<RichTextData>(std::move(name));
    // A missing or non-string "defaultFont" is no error and leaves the handle empty.
    if (auto f = fields.find("defaultFont"); f != fields.end() && f->is_string()) {
      made->defaultFont = Font::Named(f->get<std::string>());
    }
    return made;
  });
  return true;
}();

}  // namespace

// Defined here, with the data types' registration above: every program that reaches the
// shared data links this file, so the types are known to the bundle loader.
Handle<RichTextData> RichTextRenderer::data;

void RichTextRenderer::set_text(std::string text) {
  text_ = std::move(text);
  Rebuild();
}

bool RichTextRenderer::uiMode() const { return GetComponent<RectTransform>() != nullptr; }

void RichTextRenderer::Rebuild() {
  // The hook may set the font, but a hook that sets the text on every call would come back here
  // without end.
  if (const auto& init = FontInitializer()) init(*this);
  ++rebuild_count_;
}

void RichTextRenderer::SetFontInitializer(std::function<void(RichTextRenderer&)> initializer) {
  FontInitializer() = std::move(initializer);
}

}  // namespace engine
