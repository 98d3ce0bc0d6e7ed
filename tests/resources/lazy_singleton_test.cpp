/*
 * Checks that LazySingleton makes one object per derived class at the first Instance() call,
 * returns that object afterwards, and tries again after a constructor that threw. Each test uses
 * classes of its own, because the instances and static counters outlive a test.
 */
#include "resources/lazy_singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using AppFramework::LazySingleton;

struct Counted : LazySingleton<Counted> {
  static inline int constructions = 0;
  Counted() { ++constructions; }
  int value = 0;
};

struct Other : LazySingleton<Other> {
  int value = 0;
};

struct OtherToo : LazySingleton<OtherToo> {
  int value = 0;
};

struct FailsOnce : LazySingleton<FailsOnce> {
  static inline int attempts = 0;
  FailsOnce() {
    // The counter is static and raised before the throw, so it survives the failed object: 1 at
    // the throw, 2 once construction succeeds.
    if (++attempts == 1) throw std::runtime_error("first construction fails");
  }
};

TEST(LazySingleton, MadeOnFirstUseOnceAndSharedAfter) {
  EXPECT_EQ(Counted::constructions, 0);
  Counted& a = Counted::Instance();
  a.value = 7;
  Counted& b = Counted::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(Counted::constructions, 1);
}

TEST(LazySingleton, EachClassHasItsOwnInstance) {
  Other::Instance().value = 3;
  OtherToo::Instance().value = 4;
  EXPECT_NE(static_cast<void*>(&Other::Instance()), static_cast<void*>(&OtherToo::Instance()));
  EXPECT_EQ(Other::Instance().value, 3);
  EXPECT_EQ(OtherToo::Instance().value, 4);
}

TEST(LazySingleton, AFailedConstructionIsTriedAgain) {
  EXPECT_THROW(FailsOnce::Instance(), std::runtime_error);
  FailsOnce& made = FailsOnce::Instance();
  EXPECT_EQ(&made, &FailsOnce::Instance());
  EXPECT_EQ(FailsOnce::attempts, 2);
}

}  // namespace
