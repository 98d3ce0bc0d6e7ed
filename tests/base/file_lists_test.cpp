// The name map's reversal: of two paths with one stored name, the one met last wins.
#include "base/file_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AppFramework::AppConst;
using AppFramework::ParseNameMap;
using AppFramework::ReverseNameMap;

TEST(ReverseNameMap, ThePathMetLastWinsForASharedStoredName) {
  struct Case {
    const char* name;
    std::string text;
    AppConst::NameMap expected;
  } cases[] = {
      {"LaterLineWins", "s|zeta\ns|alpha\nt|beta\n", {{"s", "alpha"}, {"t", "beta"}}},
      {"EarlierPathSortsLater", "s|alpha\ns|zeta\n", {{"s", "zeta"}}},
      // A path given twice keeps its last stored name, and only that one maps back to it.
      {"RepeatedPath", "old|p\nnew|p\nold|q\n", {{"new", "p"}, {"old", "q"}}},
  };
  for (const Case& c : cases) {
    const AppConst::NameMap map = ParseNameMap(c.text, "map");
    EXPECT_EQ(ReverseNameMap(map, c.text, "map"), c.expected) << c.name;
  }
}

// Many shared names at once: the winner must follow the lines, not the map's hash order.
TEST(ReverseNameMap, FollowsTheLinesForEverySharedName) {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    const std::string stored = "s" + std::to_string(i);
    text += stored + "|first/" + std::to_string(i) + "\n";
    text += stored + "|second/" + std::to_string(i) + "\n";
  }
  const AppConst::NameMap reversed = ReverseNameMap(ParseNameMap(text, "map"), text, "map");
  ASSERT_EQ(reversed.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(reversed.at("s" + std::to_string(i)), "second/" + std::to_string(i));
}

TEST(ReverseNameMap, EntriesTheTextDoesNotGiveAreKept) {
  AppConst::NameMap map = ParseNameMap("a|x\n", "map");
  map["y"] = "b";  // changed since the map was read
  EXPECT_EQ(ReverseNameMap(map, "a|x\n", "map"), (AppConst::NameMap{{"a", "x"}, {"b", "y"}}));
  EXPECT_EQ(ReverseNameMap(map, "", "map"), (AppConst::NameMap{{"a", "x"}, {"b", "y"}}));
}

}  // namespace
