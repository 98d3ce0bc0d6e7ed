#pragma once
// IdPairSet: a set of (a, b) pairs of 32-bit ids in one flat table.
//
//   IdPairSet pairs;
//   if (pairs.Insert(d, s)) list.push_back(s);  // true when the pair is new
//   pairs.Erase(d, s);
//
// The resource manager adds and removes tens of pairs for every queued request; a node-based
// set allocates and frees a node for each. This one probes linearly in one array (kept at most
// half full) and removes by shifting the following entries back, so nothing is allocated once
// the table has grown to the number of pairs held at a time. The pair (0xFFFFFFFF, 0xFFFFFFFF)
// cannot be held (it marks a free slot); ids never reach it.
// Main thread only, like its owner.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AppFramework {

class IdPairSet {
 public:
  // True when the pair was not held yet (it is now).
  bool Insert(uint32_t a, uint32_t b) {
    const uint64_t key = Key(a, b);
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(key);; i = Next(i)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == kFree) {
        slots_[i] = key;
        ++size_;
        return true;
      }
    }
  }

  // True when the pair was held (it is not now).
  bool Erase(uint32_t a, uint32_t b) {
    if (size_ == 0) return false;
    const uint64_t key = Key(a, b);
    size_t i = Home(key);
    while (slots_[i] != key) {
      if (slots_[i] == kFree) return false;
      i = Next(i);
    }
    // Backward shift: move up every later entry of the run whose home does not lie in the
    // cyclic range (hole, entry], so that every entry stays reachable from its home.
    size_t hole = i;
    for (size_t j = Next(hole); slots_[j] != kFree; j = Next(j)) {
      const size_t home = Home(slots_[j]);
      const bool stays = hole < j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      slots_[hole] = slots_[j];
      hole = j;
    }
    slots_[hole] = kFree;
    --size_;
    return true;
  }

  bool Contains(uint32_t a, uint32_t b) const {
    if (size_ == 0) return false;
    const uint64_t key = Key(a, b);
    for (size_t i = Home(key);; i = Next(i)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == kFree) return false;
    }
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Drops every pair and the table's memory.
  void clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    size_ = 0;
  }

 private:
  static constexpr uint64_t kFree = ~uint64_t{0};

  static uint64_t Key(uint32_t a, uint32_t b) { return (uint64_t{a} << 32) | b; }
  size_t Home(uint64_t key) const {
    // Fibonacci hashing: the top bits of the product spread the ids of one bundle apart.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<uint64_t> old;
    old.swap(slots_);
    const size_t capacity = old.empty() ? 64 : old.size() * 2;
    slots_.assign(capacity, kFree);
    shift_ = 64;
    for (size_t c = capacity; c > 1; c >>= 1) --shift_;
    size_ = 0;
    for (uint64_t key : old) {
      if (key == kFree) continue;
      size_t i = Home(key);
      while (slots_[i] != kFree) i = Next(i);
      slots_[i] = key;
      ++size_;
    }
  }

  std::vector<uint64_t> slots_;  // a power of two in size, or empty
  size_t size_ = 0;
  int shift_ = 64;
};

}  // namespace AppFramework
