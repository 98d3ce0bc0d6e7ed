#include "platform/engine/cameras/virtual_camera.h"

#include "platform/engine/objects/scene_reader.h"

namespace engine {

void RegisterVirtualCameraComponents(ComponentRegistry& registry) {
  using nlohmann::json;
  registry.Register<VirtualCamera>("VirtualCamera")
      .Setter("orthographicSize",
              [](VirtualCamera& c, const json& v, SceneContext& ctx) {
                scene_detail::Read(c.m_Lens.OrthographicSize, v, ctx);
              })
      .Setter("fieldOfView", [](VirtualCamera& c, const json& v, SceneContext& ctx) {
        scene_detail::Read(c.m_Lens.FieldOfView, v, ctx);
      });
}

}  // namespace engine
