/*
 * Moves, turns or scales an object after a target transform, one step per call of a refresh
 * method. The Keep methods store the target and the mode, and the refresh methods act on that
 * stored state, either from the frame passes of FollowerBase or directly from some Keep methods.
 * The target is held by a handle and looked up again on each step, so a target that has gone ends
 * the mode instead of being used. Only the position follower calls back into Lua.
 */
#include "bridge/followers.h"

#include "bridge/ext_behaviour.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/time.h"

namespace Extends {

using engine::Quaternion;
using engine::Vector3;

// ---- position ----

PositionOffectExtBehaviour* PositionOffectExtBehaviour::getPositionOffectExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<PositionOffectExtBehaviour>(o);
}

// The mode is set before the step, because refreshPosition chooses its action by mOt. With a null
// target that step puts the mode straight back to Null.
void PositionOffectExtBehaviour::KeepPositionOffest(engine::Transform* target, float x, float y, float z) {
  mTargetDes = target;
  mOffest = {x, y, z};
  mOt = PositionOffectType::KeepOffset;
  refreshPosition();
}

// Takes no step at once, unlike the two offset modes, so neither function can run before this
// returns. The first move comes with the next refresh.
void PositionOffectExtBehaviour::KeepPositionFollow(engine::Transform* target, float speed, float arriveDistance,
                                                    luart::LuaFunction onSuccess, luart::LuaFunction onMiss) {
  mTargetDes = target;
  mSpeed = speed;
  mArriveDistance = arriveDistance;
  removeSuccessfollow_Lua();
  mSuccessfollow_Lua = std::move(onSuccess);
  removeMissdes_Lua();
  mMissdes_Lua = std::move(onMiss);
  mOt = PositionOffectType::Follow;
}

void PositionOffectExtBehaviour::KeepScreenPositionOffest(engine::Transform* target, engine::Camera* selfCamera,
                                                          engine::Camera* targetCamera, float x, float y, float z) {
  mTargetDes = target;
  mSelfCamera = selfCamera;
  mTargetCamera = targetCamera;
  mOffest = {x, y, z};
  mOt = PositionOffectType::ScreenKeepOffset;
  refreshPosition();
}

// Only a live handle is cleared. A dead one stays in place, which does no harm to the steps since
// CallLua skips it.
void PositionOffectExtBehaviour::removeSuccessfollow_Lua() {
  if (mSuccessfollow_Lua.IsAlive()) mSuccessfollow_Lua = luart::LuaFunction();
}
void PositionOffectExtBehaviour::removeMissdes_Lua() {
  if (mMissdes_Lua.IsAlive()) mMissdes_Lua = luart::LuaFunction();
}

void PositionOffectExtBehaviour::refreshPosition() {
  engine::Transform* target = mTargetDes.get();
  engine::Transform* self = transform();
  if (!target) {
    PositionOffectType was = mOt;
    // The mode is cleared before the call, so mMissdes_Lua may start a new mode from inside and
    // keep it. It also makes the call happen once, as the next step finds Null in was.
    mOt = PositionOffectType::Null;
    if (was == PositionOffectType::Follow) CallLua(mMissdes_Lua);
    return;
  }
  switch (mOt) {
    case PositionOffectType::KeepOffset:
      // The offset is subtracted: a target at (5, 0, 0) with mOffest (2, 0, 0) puts this object at
      // (3, 0, 0). The screen mode below adds it instead.
      self->set_position(target->position() - mOffest);
      return;
    case PositionOffectType::ScreenKeepOffset: {
      engine::Camera* target_camera = mTargetCamera.get();
      engine::Camera* self_camera = mSelfCamera.get();
      if (!target_camera || !self_camera) {
        mOt = PositionOffectType::Null;
        return;
      }
      Vector3 screen = target_camera->WorldToScreenPoint(target->position() + mOffest);
      self->set_position(self_camera->ScreenToWorldPoint(screen));
      return;
    }
    case PositionOffectType::Follow: {
      Vector3 goal = target->position();
      Vector3 own = self->position();
      Vector3 d = goal - own;
      float m = d.magnitude();
      if (m > mArriveDistance) {
        float travel = engine::Time::deltaTime() * mSpeed;
        // With mSpeed 4 and a deltaTime of 0.5 the travel is 2. From a distance of 10 the object
        // moves 2 and stays on its way; from a distance of 1 the travel is not below m, so it
        // lands on the goal. The dot product turns negative once p lies beyond the goal.
        Vector3 p = own + d.normalized() * engine::Time::deltaTime() * mSpeed;
        // A travel that covers the distance lands too: closer than 1e-5 the direction reads as
        // zero, and the object would stop short for ever with an arrival distance of 0.
        if (travel < m && Vector3::Dot(d, goal - p) > 0) {
          self->set_position(p);
          return;
        }
        self->set_position(goal);
      }
      // Reached both after landing and when already within mArriveDistance. The call is the last
      // act of the step, so the function may change the mode or the target.
      CallLua(mSuccessfollow_Lua);
      return;
    }
    case PositionOffectType::Null:
      return;
  }
}

// Each removal has its own try block, so a failure in the first doesn't skip the second and no
// exception leaves OnDestroy.
void PositionOffectExtBehaviour::OnDestroy() {
  try {
    removeSuccessfollow_Lua();
  } catch (...) {
  }
  try {
    removeMissdes_Lua();
  } catch (...) {
  }
}

// ---- rotation ----

RotationOffectExtBehaviour* RotationOffectExtBehaviour::getRotationOffectExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<RotationOffectExtBehaviour>(o);
}

void RotationOffectExtBehaviour::KeepSameRotation(engine::Transform* target, bool local) {
  mTargetDes = target;
  mLocalFollow = local;
  mOt = RotationOffectType::KeppSameRotation;
}

void RotationOffectExtBehaviour::refreshRotation() {
  engine::Transform* target = mTargetDes.get();
  engine::Transform* self = transform();
  if (!target) {
    mOt = RotationOffectType::Null;
    return;
  }
  if (mOt == RotationOffectType::Null) return;
  if (mOt == RotationOffectType::KeppSameRotation) {
    if (mLocalFollow) self->set_localRotation(target->localRotation());
    else self->set_rotation(target->rotation());
    return;
  }
  Vector3 v = target->position() - self->position();
  // Compares squared lengths, so 1e-10 stands for a distance of 1e-5. Below that v gives no usable
  // direction, and the present rotation is kept.
  if (v.sqrMagnitude() < 1e-10f) return;
  switch (mOt) {
    case RotationOffectType::Forward: self->set_rotation(Quaternion::LookRotation(v)); break;
    // The result is an absolute world rotation that takes the world axis onto v; the object's
    // present rotation plays no part. Down and Left reuse the Up and Right axes with -v.
    case RotationOffectType::Up: self->set_rotation(Quaternion::FromToRotation(Vector3::Up(), v)); break;
    case RotationOffectType::Right: self->set_rotation(Quaternion::FromToRotation(Vector3::Right(), v)); break;
    case RotationOffectType::Back: self->set_rotation(Quaternion::LookRotation(-v)); break;
    case RotationOffectType::Down: self->set_rotation(Quaternion::FromToRotation(Vector3::Up(), -v)); break;
    case RotationOffectType::Left: self->set_rotation(Quaternion::FromToRotation(Vector3::Right(), -v)); break;
    default: break;
  }
}

// ---- scale ----

ScaleOffectExtBehaviour* ScaleOffectExtBehaviour::getScaleOffectExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<ScaleOffectExtBehaviour>(o);
}

void ScaleOffectExtBehaviour::KeepScaleOffest(engine::Transform* target, float x, float y, float z) {
  mTargetDes = target;
  mOt = ScaleOffectType::KeppScaleOffset;
  mOffest = {x, y, z};
  refreshScale();
}

void ScaleOffectExtBehaviour::refreshScale() {
  engine::Transform* target = mTargetDes.get();
  if (!target) {
    mOt = ScaleOffectType::Null;
    return;
  }
  // Works on local scales, so the scales of the parents on either side are not counted. A target
  // scale of (2, 2, 2) with mOffest (0.5, 0.5, 0.5) gives (1.5, 1.5, 1.5).
  if (mOt == ScaleOffectType::KeppScaleOffset) transform()->set_localScale(target->localScale() - mOffest);
}

// The three followers name FollowerBase as their base, and it is described ahead of them. Their
// names here equal what TypeName returns, so change both together.
void DescribeFollowers(engine::ClassTable& table) {
  table.Describe<FollowerBase, engine::Component>("FollowerBase").ScriptModule("Extends");
  table.Describe<PositionOffectExtBehaviour, FollowerBase>("PositionOffectExtBehaviour").ScriptModule("Extends");
  table.Describe<RotationOffectExtBehaviour, FollowerBase>("RotationOffectExtBehaviour").ScriptModule("Extends");
  table.Describe<ScaleOffectExtBehaviour, FollowerBase>("ScaleOffectExtBehaviour").ScriptModule("Extends");
}

}  // namespace Extends
