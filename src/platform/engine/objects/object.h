#pragma once
// Base of every engine object (scene objects and components) and the presence-aware handle.
//
// Objects are owned by the scene (scene objects) or by their scene object (components).
// Everything else holds a Handle<T>, which turns empty once its object is destroyed: that is
// the engine's presence test ("a destroyed object counts as absent").
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared between an object and all handles to it. `object` is cleared when the object is
// destroyed (destructor of Object), so handles see absence without touching freed memory.
struct ObjectControl {
  Object* object = nullptr;
};

class Object {
 public:
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  // Virtual so that a component can report (and rename) its object's name.
  virtual const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }
  // Unique for the process, never reused.
  int64_t instance_id() const { return instance_id_; }
  // The class name as scripts and logs show it ("GameObject", "Transform", "Image", ...).
  virtual std::string TypeName() const = 0;

  const std::shared_ptr<ObjectControl>& control() const { return control_; }

 protected:
  explicit Object(std::string name = {});
  // A copy is a new object: same name, its own instance id and presence control. Protected,
  // so that only classes that choose to be copied (see Component::Clone) can be.
  Object(const Object& other) : Object(other.name_) {}

 private:
  std::string name_;
  int64_t instance_id_;
  std::shared_ptr<ObjectControl> control_;
};

// A weak, presence-aware reference to an engine object. Cheap to copy; `get()` returns
// nullptr once the object is destroyed. Main-thread use only for `get()`; copying and
// dropping a handle is safe on any thread.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : control_(object ? object->control() : nullptr) {}  // NOLINT: implicit by design
  template <class U>
  Handle(const Handle<U>& other) : control_(other.control()) {  // upcast only
    static_assert(std::is_convertible_v<U*, T*>);
  }

  T* get() const { return control_ && control_->object ? static_cast<T*>(control_->object) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when the handle was never set (as opposed to set and now absent).
  bool empty() const { return control_ == nullptr; }
  void reset() { control_.reset(); }

  const std::shared_ptr<ObjectControl>& control() const { return control_; }

  // Equal when both refer to the same object, or both are absent (as the engine compares).
  template <class U>
  bool operator==(const Handle<U>& other) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(other.get());
  }

 private:
  std::shared_ptr<ObjectControl> control_;
};

// A unique address per C++ type: class descriptions (class_description.h) and the Lua runtime
// identify classes by it.
template <class T>
inline char kClassKey = 0;  // mutable, so never merged with another
template <class T>
constexpr const void* ClassKey() {
  return &kClassKey<std::remove_cv_t<T>>;
}

// The presence test for raw pointers that may be null.
inline bool IsPresent(const Object* object) { return object != nullptr; }

}  // namespace engine
