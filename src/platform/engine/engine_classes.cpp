#include "platform/engine/engine_classes.h"

#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/object_classes.h"

namespace engine {

ClassTable& EngineClasses() {
  static ClassTable& table = [] () -> ClassTable& {
    ClassTable& t = ClassTable::Instance();
    DescribeObjectClasses(t);
    DescribeCameraClasses(t);
    return t;
  }();
  return table;
}

}  // namespace engine
