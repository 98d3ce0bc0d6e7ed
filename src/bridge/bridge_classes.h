#pragma once
// The bridge's classes in the class table (platform/engine/objects/class_description.h):
// BridgeClasses() describes them into ClassTable::Instance() the first time it is called,
// after the engine's classes, and returns the table. Each description sits beside its class;
// scene files name the classes so:
//   the event forwarders (event_forwarders.h), StartExtBehaviour, the followers,
//   TimerExtBehaviour, LoadSceneExtBehaviour   no saved fields (scripts set their functions);
//                                              AnimationExt's Event takes animation events
//   GameEventListener      Event, response, responseString, responseInt, responseBool,
//                          responseFloat, responseObject (game_event.h)
//   ReferGameObjects       names, monos; RendererShadowToggle receiveShadows, castShadows
//                          (refer_game_objects.h)
// Main thread, before scenes or scripts read the table.
namespace engine {
class ClassTable;
}

namespace AppFramework {

engine::ClassTable& BridgeClasses();

}  // namespace AppFramework
