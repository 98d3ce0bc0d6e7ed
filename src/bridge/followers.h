#pragma once
// The follower components of the namespace Extends: they tie an object to another object's
// transform without per-frame script code. Each holds one mode at a time and runs one step per
// frame: in the ordinary per-frame pass while mRefresh_inLateUpdate is false, in the late pass
// while it is true (the flag is read in both passes). The Keep operations that run a step at
// once do so whatever the flag, also on an inactive object.
//
// PositionOffectExtBehaviour (refreshPosition):
//   missing target            mode Null; in Follow, mMissdes_Lua is called once
//   KeepOffset                world position = target world position - mOffest
//   ScreenKeepOffset          p = target position + mOffest, projected to the screen through
//                             mTargetCamera and taken back into the world through mSelfCamera at
//                             the same depth; a missing camera ends the mode silently
//   Follow                    moves toward the target by (direction * deltaTime * mSpeed) on
//                             scaled time; within mArriveDistance it does not move; on reaching
//                             or passing the target (a travel at least the distance) it lands
//                             on it; either way mSuccessfollow_Lua
//                             is called (every such step, the mode stays Follow)
// RotationOffectExtBehaviour (refreshRotation): KeppSameRotation copies the target's local
//   rotation (mLocalFollow) or world rotation; Forward / Up / Right turn that axis toward the
//   target, Back / Down / Left away from it (no change while the two are less than 1e-5
//   apart). Every one of these operations sets the target.
// ScaleOffectExtBehaviour (refreshScale): local scale = target local scale - mOffest.
//
// The Lua functions are called by CallLua (ext_behaviour.h): dead handles are skipped, an error
// leaves the step and the engine logs it. Handles are never disposed here: replacing or
// clearing one only drops it. A destroyed PositionOffectExtBehaviour clears both functions.
#include <string>

#include "platform/engine/base/math.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/luart.h"

namespace engine {
class ClassTable;
class GameObject;
}

namespace Extends {

enum class PositionOffectType : int32_t { Null = 0, KeepOffset = 1, Follow = 2, ScreenKeepOffset = 3 };
enum class RotationOffectType : int32_t {
  Null = 0,
  KeppSameRotation = 1,
  Forward = 2,
  Up = 3,
  Right = 4,
  Back = 5,
  Down = 6,
  Left = 7
};
enum class ScaleOffectType : int32_t { Null = 0, KeppScaleOffset = 1 };

// The shared scheduling of the three followers: one step a frame, in the pass the flag names.
class FollowerBase : public engine::Component {
 public:
  bool mRefresh_inLateUpdate = false;
  void RefreshInLateUpdate(bool flag) { mRefresh_inLateUpdate = flag; }

 protected:
  virtual void Refresh() = 0;
  void Update() override {
    if (!mRefresh_inLateUpdate) Refresh();
  }
  void LateUpdate() override {
    if (mRefresh_inLateUpdate) Refresh();
  }
};

class PositionOffectExtBehaviour : public FollowerBase {
 public:
  std::string TypeName() const override { return "PositionOffectExtBehaviour"; }
  static PositionOffectExtBehaviour* getPositionOffectExtBehaviour(engine::GameObject* object);

  engine::Handle<engine::Transform> mTargetDes;
  engine::Vector3 mOffest;
  PositionOffectType mOt = PositionOffectType::Null;
  float mSpeed = 0;
  float mArriveDistance = 0;
  luart::LuaFunction mSuccessfollow_Lua;
  luart::LuaFunction mMissdes_Lua;
  engine::Handle<engine::Camera> mSelfCamera;
  engine::Handle<engine::Camera> mTargetCamera;

  void KeepPositionOffest(engine::Transform* target, float x, float y, float z);
  void KeepPositionFollow(engine::Transform* target, float speed, float arriveDistance, luart::LuaFunction onSuccess,
                          luart::LuaFunction onMiss);
  void KeepScreenPositionOffest(engine::Transform* target, engine::Camera* selfCamera, engine::Camera* targetCamera,
                                float x, float y, float z);
  void StopPositionAction() { mOt = PositionOffectType::Null; }
  void removeSuccessfollow_Lua();
  void removeMissdes_Lua();
  void refreshPosition();

 protected:
  void Refresh() override { refreshPosition(); }
  void OnDestroy() override;
};

class RotationOffectExtBehaviour : public FollowerBase {
 public:
  std::string TypeName() const override { return "RotationOffectExtBehaviour"; }
  static RotationOffectExtBehaviour* getRotationOffectExtBehaviour(engine::GameObject* object);

  engine::Handle<engine::Transform> mTargetDes;
  RotationOffectType mOt = RotationOffectType::Null;
  bool mLocalFollow = true;

  void KeepSameRotation(engine::Transform* target, bool local);
  void KeepRotationOffest_Forward(engine::Transform* target) { Keep(target, RotationOffectType::Forward); }
  void KeepRotationOffest_Up(engine::Transform* target) { Keep(target, RotationOffectType::Up); }
  void KeepRotationOffest_Right(engine::Transform* target) { Keep(target, RotationOffectType::Right); }
  void KeepRotationOffest_Back(engine::Transform* target) { Keep(target, RotationOffectType::Back); }
  void KeepRotationOffest_Down(engine::Transform* target) { Keep(target, RotationOffectType::Down); }
  void KeepRotationOffest_Left(engine::Transform* target) { Keep(target, RotationOffectType::Left); }
  void StopRotationAction() { mOt = RotationOffectType::Null; }
  void refreshRotation();

 protected:
  void Refresh() override { refreshRotation(); }

 private:
  void Keep(engine::Transform* target, RotationOffectType mode) {
    mTargetDes = target;
    mOt = mode;
  }
};

class ScaleOffectExtBehaviour : public FollowerBase {
 public:
  std::string TypeName() const override { return "ScaleOffectExtBehaviour"; }
  static ScaleOffectExtBehaviour* getScaleOffectExtBehaviour(engine::GameObject* object);

  engine::Handle<engine::Transform> mTargetDes;
  ScaleOffectType mOt = ScaleOffectType::Null;
  engine::Vector3 mOffest;

  void KeepScaleOffest(engine::Transform* target, float x, float y, float z);
  void StopScaleAction() { mOt = ScaleOffectType::Null; }
  void refreshScale();

 protected:
  void Refresh() override { refreshScale(); }
};

// Describes FollowerBase and the three followers (no saved fields) in the class table.
void DescribeFollowers(engine::ClassTable& table);

}  // namespace Extends
