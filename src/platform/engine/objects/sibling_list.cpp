/*
 * Keeps owned objects in a vector while each object stores its own slot, so finding or removing
 * one needs no search. Take leaves null slots, counted in holes_, and ordered reads go through
 * items(), which closes them up first. Appending, moving and closing up rewrite the stored slots
 * to match.
 */
#include "platform/engine/objects/sibling_list.h"

#include <algorithm>

#include "platform/engine/objects/game_object.h"

namespace engine {

namespace {
// Fewer empty slots than this are not worth closing up before a read asks for it.
constexpr size_t kFewHoles = 32;
}  // namespace

SiblingList::SiblingList() = default;
SiblingList::~SiblingList() = default;

const SiblingList::Items& SiblingList::items() const {
  if (holes_ > 0) CloseUp();
  return items_;
}

void SiblingList::push_back(std::unique_ptr<GameObject> object) {
  object->sibling_slot_ = items_.size();
  items_.push_back(std::move(object));
}

std::unique_ptr<GameObject> SiblingList::Take(const GameObject* object) {
  const size_t slot = object->sibling_slot_;
  // The slot may belong to another list or be left from an earlier Take, so the pointer must match
  // too.
  if (slot >= items_.size() || items_[slot].get() != object) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(items_[slot]);
  ++holes_;
  // Empty slots at the end go at once.
  while (!items_.empty() && !items_.back()) {
    items_.pop_back();
    --holes_;
  }
  // With 100 slots left, 51 must be empty to close up here; with 40, 33.
  if (holes_ > kFewHoles && holes_ * 2 > items_.size()) CloseUp();
  return owned;
}

std::optional<size_t> SiblingList::IndexOf(const GameObject* object) const {
  // Comes before the slot is read, since closing up renumbers the objects.
  const Items& list = items();
  const size_t slot = object->sibling_slot_;
  if (slot >= list.size() || list[slot].get() != object) return std::nullopt;
  return slot;
}

void SiblingList::Move(size_t from, size_t to) {
  items();
  if (from == to) return;
  if (from < to) {
    // Moving 1 to 3 turns A B C D into A C D B.
    std::rotate(items_.begin() + static_cast<std::ptrdiff_t>(from), items_.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                items_.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  } else {
    std::rotate(items_.begin() + static_cast<std::ptrdiff_t>(to), items_.begin() + static_cast<std::ptrdiff_t>(from),
                items_.begin() + static_cast<std::ptrdiff_t>(from) + 1);
  }
  Renumber(std::min(from, to));
}

void SiblingList::clear() {
  items_.clear();
  holes_ = 0;
}

void SiblingList::CloseUp() const {
  auto first_hole = std::find(items_.begin(), items_.end(), nullptr);
  const size_t from = static_cast<size_t>(first_hole - items_.begin());
  items_.erase(std::remove(first_hole, items_.end(), nullptr), items_.end());
  holes_ = 0;
  // Objects before the first hole have not shifted, so their slots still hold.
  Renumber(from);
}

void SiblingList::Renumber(size_t from) const {
  for (size_t i = from; i < items_.size(); ++i) items_[i]->sibling_slot_ = i;
}

}  // namespace engine
