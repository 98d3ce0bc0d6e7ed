#pragma once
// The platform service bridges' classes in the class table
// (platform/engine/objects/class_description.h): SdkClasses() describes them into
// ClassTable::Instance() the first time it is called, after the engine's classes, and returns
// the table. Its one scene component is the SDK callback receiver AppsFlyerCallbackManager
// (apps_flyer_callback_manager.h), whose message methods the named native messages call.
// Any thread may call it once the main thread has.
namespace engine {
class ClassTable;
}

namespace AppFramework {

engine::ClassTable& SdkClasses();

}  // namespace AppFramework
