// IdPairSet against std::set on the operations the resource manager makes: runs of pairs that
// share a first id (one bundle's dependents), removals from the middle of probe runs, growth,
// and clearing.
#include "resources/id_pair_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

namespace {

using AppFramework::IdPairSet;

TEST(IdPairSetTest, InsertEraseContains) {
  IdPairSet set;
  EXPECT_FALSE(set.Contains(1, 2));
  EXPECT_FALSE(set.Erase(1, 2));
  EXPECT_TRUE(set.Insert(1, 2));
  EXPECT_FALSE(set.Insert(1, 2));
  EXPECT_TRUE(set.Insert(2, 1));  // the order matters
  EXPECT_TRUE(set.Insert(0, 0));
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(set.Contains(1, 2));
  EXPECT_TRUE(set.Erase(1, 2));
  EXPECT_FALSE(set.Contains(1, 2));
  EXPECT_TRUE(set.Contains(2, 1));
  EXPECT_TRUE(set.Contains(0, 0));
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.Contains(2, 1));
  EXPECT_TRUE(set.Insert(2, 1));
}

// Random inserts and erases over a small id range (so probe runs are long and collide), with
// every pair checked against the reference after each round.
TEST(IdPairSetTest, MatchesReferenceUnderChurn) {
  for (const uint32_t ids : {8u, 64u, 600u}) {
    IdPairSet set;
    std::set<std::pair<uint32_t, uint32_t>> ref;
    std::mt19937 rng(ids);
    for (int round = 0; round < 40; ++round) {
      for (int op = 0; op < 400; ++op) {
        const uint32_t a = rng() % ids;
        const uint32_t b = rng() % ids;
        if (rng() % 3 != 0) {
          ASSERT_EQ(set.Insert(a, b), ref.emplace(a, b).second);
        } else {
          ASSERT_EQ(set.Erase(a, b), ref.erase({a, b}) == 1);
        }
      }
      // Drop every pair of one first id, as a bundle's notification does.
      const uint32_t d = rng() % ids;
      for (auto it = ref.lower_bound({d, 0}); it != ref.end() && it->first == d;) {
        ASSERT_TRUE(set.Erase(d, it->second));
        it = ref.erase(it);
      }
      ASSERT_EQ(set.size(), ref.size());
      const uint32_t span = ids < 64 ? ids : 64;
      for (uint32_t a = 0; a < span; ++a) {
        for (uint32_t b = 0; b < span; ++b) ASSERT_EQ(set.Contains(a, b), ref.contains({a, b})) << a << "," << b;
      }
      for (const auto& [a, b] : ref) ASSERT_TRUE(set.Contains(a, b));
    }
  }
}

}  // namespace
