#pragma once
// Data assets made in the editor: plain engine objects that carry settings shared between
// scene objects. Whoever creates one owns it (a bundle, a test, ...); everything else holds a
// Handle, which turns empty once the asset is destroyed.
//
// In bundles (asset_bundle.h) a data asset is an asset of kind "data" whose payload is the
// JSON object {"type": <data type name>, "fields": {...}}. The loader makes it with the
// factory registered for its type name (RegisterDataAssetType, usually from a static
// initialiser of the file that defines the type); an unknown type or a factory that throws
// is an asset that cannot be made (an error line, as for any broken asset).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/assets/asset.h"

namespace engine {

class ScriptableObject : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Data;
  std::string TypeName() const override { return "ScriptableObject"; }

 protected:
  explicit ScriptableObject(std::string name = {}) : Asset(kKind, std::move(name)) {}
};

// Makes a data asset of one type from its name and its "fields" object (an empty object when
// the payload has none). Throws std::exception for fields it cannot take.
using DataAssetFactory = std::function<std::unique_ptr<ScriptableObject>(std::string name, const nlohmann::json& fields)>;

// Registers (or replaces) the factory of a data type name. Main thread or static
// initialisation only.
void RegisterDataAssetType(std::string type, DataAssetFactory factory);
// A data asset of the payload above; nullptr with the reason in `error`.
std::unique_ptr<ScriptableObject> MakeDataAsset(std::string name, std::string_view payload, std::string* error);
// The payload of a data asset of that type and fields.
std::string DataAssetPayload(std::string_view type, const nlohmann::json& fields = nlohmann::json::object());

}  // namespace engine
