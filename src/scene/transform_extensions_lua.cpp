/*
 * Adds the transform helpers to the script-side Transform class. Helpers that have two argument
 * lists are reached through small free functions, each with one fixed signature, so that it can be
 * named as a single function pointer; BindTransformExtensions then registers such functions in
 * pairs under one script name. Helpers with a single form are bound directly by address. In the
 * wrappers the Transform comes first and is the object the script calls the method on; they keep
 * no state and pass the remaining arguments on in the order received.
 */
#include "scene/transform_extensions_lua.h"

#include "platform/lua/luart.h"
#include "scene/transform_extensions.h"

namespace AppFramework {
namespace {

using engine::PathMode;
using engine::PathType;
using engine::Transform;
using engine::Vector3;
using X = TransformExtensions;
using TweenRef = X::TweenRef;

// The form with two control points. After the receiver it takes nine arguments and Bezier3 takes
// eight, so the count alone tells the two apart under the shared name DoBezier.
TweenRef Bezier4(Transform* t, Vector3 s, Vector3 e, Vector3 c1, Vector3 c2, int n, float d, PathType type,
                 PathMode mode, int r) {
  return X::DoBezier(t, s, e, c1, c2, n, d, type, mode, r);
}
TweenRef Bezier3(Transform* t, Vector3 s, Vector3 e, Vector3 c, int n, float d, PathType type, PathMode mode, int r) {
  return X::DoBezier(t, s, e, c, n, d, type, mode, r);
}
// Same nine and eight arguments as the pair above, but handed to the local-position helper; the
// parameter order has to stay equal so that scripts can switch between the two names.
TweenRef LocalBezier4(Transform* t, Vector3 s, Vector3 e, Vector3 c1, Vector3 c2, int n, float d, PathType type,
                      PathMode mode, int r) {
  return X::DoLocalBezier(t, s, e, c1, c2, n, d, type, mode, r);
}
TweenRef LocalBezier3(Transform* t, Vector3 s, Vector3 e, Vector3 c, int n, float d, PathType type, PathMode mode,
                      int r) {
  return X::DoLocalBezier(t, s, e, c, n, d, type, mode, r);
}
// The short forms carry no segment count, path type or resolution: four arguments here and three
// in By3.
TweenRef By4(Transform* t, Vector3 e, Vector3 c1, Vector3 c2, float d) { return X::DoBezierBy(t, e, c1, c2, d); }
TweenRef By3(Transform* t, Vector3 e, Vector3 c1, float d) { return X::DoBezierBy(t, e, c1, d); }
TweenRef LocalBy4(Transform* t, Vector3 e, Vector3 c1, Vector3 c2, float d) {
  return X::DoLocalBezierBy(t, e, c1, c2, d);
}
TweenRef LocalBy3(Transform* t, Vector3 e, Vector3 c1, float d) { return X::DoLocalBezierBy(t, e, c1, d); }
TweenRef To4(Transform* t, Vector3 e, Vector3 c1, Vector3 c2, float d) { return X::DoBezierTo(t, e, c1, c2, d); }
TweenRef To3(Transform* t, Vector3 e, Vector3 c, float d) { return X::DoBezierTo(t, e, c, d); }
TweenRef LocalTo4(Transform* t, Vector3 e, Vector3 c1, Vector3 c2, float d) {
  return X::DoLocalBezierTo(t, e, c1, c2, d);
}
TweenRef LocalTo3(Transform* t, Vector3 e, Vector3 c, float d) { return X::DoLocalBezierTo(t, e, c, d); }
// The end is another Transform instead of a position, and the pointer reaches the helper as it
// came.
TweenRef ToTransform4(Transform* t, Transform* end, Vector3 c1, Vector3 c2, float d) {
  return X::DoBezierToTransform(t, end, c1, c2, d);
}
TweenRef ToTransform3(Transform* t, Transform* end, Vector3 c, float d) { return X::DoBezierToTransform(t, end, c, d); }
// Fills in a null parent, so leaving the third argument out in a script gives the same call as
// Keep3 with a null parent.
void Keep2(Transform* t, Transform* other) { X::keepTheSameTransform(t, other, nullptr); }
void Keep3(Transform* t, Transform* other, Transform* parent) { X::keepTheSameTransform(t, other, parent); }

}  // namespace

// Two functions in one Method entry must differ in their number of arguments, because the count
// picks the overload. Giving By3 a fourth parameter, for example, would make it indistinguishable
// from By4.
void BindTransformExtensions(luart::LuaState& state) {
  luart::Module(state, luart::kEngineModule)
      .Class<Transform, engine::Component>("Transform")
      .Method<&Bezier4, &Bezier3>("DoBezier")
      .Method<&LocalBezier4, &LocalBezier3>("DoLocalBezier")
      .Method<&By4, &By3>("DoBezierBy")
      .Method<&LocalBy4, &LocalBy3>("DoLocalBezierBy")
      .Method<&To4, &To3>("DoBezierTo")
      .Method<&LocalTo4, &LocalTo3>("DoLocalBezierTo")
      .Method<&ToTransform4, &ToTransform3>("DoBezierToTransform")
      .Method<&X::DoMoveToTransform>("DoMoveToTransform")
      .Method<&X::getPositionX>("getPositionX")
      .Method<&X::getPositionY>("getPositionY")
      .Method<&X::getPositionZ>("getPositionZ")
      .Method<&X::getLocalPositionX>("getLocalPositionX")
      .Method<&X::getLocalPositionY>("getLocalPositionY")
      .Method<&X::getLocalPositionZ>("getLocalPositionZ")
      .Method<&X::setPosition>("setPosition")
      .Method<&X::setLocalPosition>("setLocalPosition")
      .Method<&X::getRotationEulerAnglesX>("getRotationEulerAnglesX")
      .Method<&X::getRotationEulerAnglesY>("getRotationEulerAnglesY")
      .Method<&X::getRotationEulerAnglesZ>("getRotationEulerAnglesZ")
      .Method<&X::getLocalRotationEulerAnglesX>("getLocalRotationEulerAnglesX")
      .Method<&X::getLocalRotationEulerAnglesY>("getLocalRotationEulerAnglesY")
      .Method<&X::getLocalRotationEulerAnglesZ>("getLocalRotationEulerAnglesZ")
      .Method<&X::setRotationEulerAngles>("setRotationEulerAngles")
      .Method<&X::setLocalRotationEulerAngles>("setLocalRotationEulerAngles")
      .Method<&X::TransformPointLua>("TransformPointLua")
      .Method<&X::TransformVectorLua>("TransformVectorLua")
      .Method<&X::TransformDirectionLua>("TransformDirectionLua")
      .Method<&X::InverseTransformPointLua>("InverseTransformPointLua")
      .Method<&X::InverseTransformVectorLua>("InverseTransformVectorLua")
      .Method<&X::InverseTransformDirectionLua>("InverseTransformDirectionLua")
      .Method<&Keep2, &Keep3>("keepTheSameTransform");
}

}  // namespace AppFramework
