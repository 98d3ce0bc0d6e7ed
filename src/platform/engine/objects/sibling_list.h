#pragma once
// SiblingList: the children of a GameObject, or the scene's root objects, owned, in sibling
// order. Each object keeps its slot in the list, so taking one out (Take) is constant time: the
// slot is left empty, and the list closes up once for all its empty slots when it is next read
// in order, or when the empty slots outnumber the objects. Destroying many siblings, in any
// order, so costs time linear in their number, while readers see a gap-free sequence.
// Engine internal; main thread only, like the objects.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class GameObject;

class SiblingList {
 public:
  using Items = std::vector<std::unique_ptr<GameObject>>;

  SiblingList();
  ~SiblingList();
  SiblingList(const SiblingList&) = delete;
  SiblingList& operator=(const SiblingList&) = delete;

  size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  // The objects in order, without gaps; valid until the list next changes.
  const Items& items() const;
  Items::const_iterator begin() const { return items().begin(); }
  Items::const_iterator end() const { return items().end(); }
  GameObject* operator[](size_t index) const { return items()[index].get(); }

  // Appends `object` as the last sibling.
  void push_back(std::unique_ptr<GameObject> object);
  // Takes `object` out; nullptr when it is not in this list.
  std::unique_ptr<GameObject> Take(const GameObject* object);
  // The object's index among its siblings; nothing when it is not in this list.
  std::optional<size_t> IndexOf(const GameObject* object) const;
  // Moves the object at index `from` to index `to` (both below size()), the others keeping
  // their order.
  void Move(size_t from, size_t to);
  // Destroys every object, in sibling order.
  void clear();

 private:
  void CloseUp() const;
  void Renumber(size_t from) const;

  mutable Items items_;
  mutable size_t holes_ = 0;
};

}  // namespace engine
