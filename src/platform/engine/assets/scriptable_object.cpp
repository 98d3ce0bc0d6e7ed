/*
 * Keeps a process-wide table from data type name to factory and uses it to turn a JSON payload
 * into a data asset. A type must be registered before a payload naming it is made;
 * DataAssetPayload writes the shape that MakeDataAsset reads.
 */
#include "platform/engine/assets/scriptable_object.h"

#include <map>
#include <utility>

namespace engine {
namespace {

std::map<std::string, DataAssetFactory, std::less<>>& Factories() {
  // Built on the first call, so static initialisers in other source files can register types
  // whatever order they run in.
  static std::map<std::string, DataAssetFactory, std::less<>> factories;
  return factories;
}

}  // namespace

void RegisterDataAssetType(std::string type, DataAssetFactory factory) {
  Factories()[std::move(type)] = std::move(factory);
}

std::unique_ptr<ScriptableObject> MakeDataAsset(std::string name, std::string_view payload, std::string* error) {
  // With exceptions off, malformed text comes back as a discarded value, which the next check
  // turns into an error.
  nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *error = "its description is not a JSON object";
    return nullptr;
  }
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) {
    *error = "its description names no data type";
    return nullptr;
  }
  const std::string& type_name = type->get_ref<const std::string&>();
  auto factory = Factories().find(type_name);
  // A name registered with an empty function counts as unknown, since calling it would throw
  // std::bad_function_call.
  if (factory == Factories().end() || !factory->second) {
    *error = "its data type '" + type_name + "' is unknown";
    return nullptr;
  }
  nlohmann::json fields = nlohmann::json::object();
  if (auto f = j.find("fields"); f != j.end()) {
    if (!f->is_object()) {
      *error = "its fields are not an object";
      return nullptr;
    }
    fields = *f;
  }
  try {
    std::unique_ptr<ScriptableObject> made = factory->second(std::move(name), fields);
    if (!made) *error = "its data type '" + type_name + "' made nothing";
    return made;
  } catch (const std::exception& e) {
    *error = "its fields do not fit the data type '" + type_name + "': " + e.what();
    return nullptr;
  }
}

std::string DataAssetPayload(std::string_view type, const nlohmann::json& fields) {
  return nlohmann::json{{"type", type}, {"fields", fields}}.dump();
}

}  // namespace engine
