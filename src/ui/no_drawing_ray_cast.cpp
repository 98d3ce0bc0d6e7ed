#include "ui/no_drawing_ray_cast.h"

ENGINE_GRAPHIC_ADD_DEFINE(AppFramework::NoDrawingRayCast)
