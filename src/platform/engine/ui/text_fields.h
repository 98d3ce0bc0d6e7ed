/*
 * Adds the scene-file fields of a UI text to a component type's builder. Each field reads its JSON
 * value into a local variable, checks it where a bad value could do harm, and passes it to the
 * widget's own setter, so a loaded value marks the text dirty just as one set from code does. A
 * failed check throws FieldError before the setter runs, which leaves the widget's value as it
 * was.
 */
#pragma once
// The scene-file fields of a UI text (ui.h), for Text and for texts that derive from it:
//   AddTextFields(registry.Register<MyText>("MyText"));
#include <cmath>
#include <string>

#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/font.h"
#include "platform/engine/ui/ui.h"

namespace engine {

// T needs the setters of ui::Text. The builder is returned so that a derived text can go on to add
// its own fields.
template <class T>
ComponentTypeBuilder<T> AddTextFields(ComponentTypeBuilder<T> builder) {
  using nlohmann::json;
  auto read = [](auto& out, const json& v, SceneContext& c) { scene_detail::Read(out, v, c); };
  // Reads an enum stored as a number and checks it before the caller casts it. With `last` 8, the
  // values 0 to 8 pass, while -1 and 9 throw.
  auto mode = [read](const json& v, SceneContext& c, int last) {
    int value = 0;
    read(value, v, c);
    if (value < 0 || value > last) throw FieldError("expected a number from 0 to " + std::to_string(last));
    return value;
  };
  // The setters capture `read` and `mode` by value, because they are called after this function's
  // locals are gone.
  builder
      .Setter("text",
              [read](T& t, const json& v, SceneContext& c) {
                std::string s;
                read(s, v, c);
                t.set_text(std::string_view(s));
              })
      .Setter("color",
              [read](T& t, const json& v, SceneContext& c) {
                Color color;
                read(color, v, c);
                t.set_color(color);
              })
      .Setter("fontSize",
              [read](T& t, const json& v, SceneContext& c) {
                int size = 0;
                read(size, v, c);
                t.set_fontSize(size);
              })
      .Setter("raycastTarget",
              [read](T& t, const json& v, SceneContext& c) {
                bool value = true;
                read(value, v, c);
                t.set_raycastTarget(value);
              })
      .Setter("font",
              [read](T& t, const json& v, SceneContext& c) {
                std::string name;
                read(name, v, c);
                Font* font = Font::Named(name);
                // An unknown name is an error here; passing the null on would quietly clear the
                // text's font.
                if (!font) throw FieldError("no font named '" + name + "' (the built-in font is 'Arial')");
                t.set_font(font);
              })
      .Setter("alignment",
              [mode](T& t, const json& v, SceneContext& c) { t.set_alignment(static_cast<TextAnchor>(mode(v, c, 8))); })
      .Setter("horizontalOverflow",
              [mode](T& t, const json& v, SceneContext& c) {
                t.set_horizontalOverflow(static_cast<HorizontalWrapMode>(mode(v, c, 1)));
              })
      .Setter("verticalOverflow",
              [mode](T& t, const json& v, SceneContext& c) {
                t.set_verticalOverflow(static_cast<VerticalWrapMode>(mode(v, c, 1)));
              })
      .Setter("lineSpacing",
              [read](T& t, const json& v, SceneContext& c) {
                float spacing = 1;
                read(spacing, v, c);
                // The spacing is a factor of the line height, so an infinite or NaN value would
                // spoil the vertical place of the lines.
                if (!std::isfinite(spacing)) throw FieldError("expected a finite line spacing");
                t.set_lineSpacing(spacing);
              })
      .Setter("supportRichText", [read](T& t, const json& v, SceneContext& c) {
        bool value = true;
        read(value, v, c);
        t.set_supportRichText(value);
      });
  return builder;
}

}  // namespace engine
