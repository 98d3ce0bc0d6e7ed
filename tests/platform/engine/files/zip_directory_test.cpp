// Archives read in memory: entries read whole and exactly, and archives whose local headers,
// data or names do not agree with their directory refused with a reason naming the entry.
#include "platform/engine/files/zip_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/zip_in_memory.h"

using engine::InMemoryZip;

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::ZipInMemory;

// These name SetField's bool at the call, so each damage below says which of an entry's two
// records it changes.
constexpr bool kCentral = true, kLocal = false;

// Writes a little-endian field of the central (offsets: 8 flags, 10 method, 16 checksum,
// 20 compressed size, 24 size, 42 local header) or local (6 flags, 8 method, 14 checksum,
// 18 compressed size, 22 size, 30 name) record of `name`.
void SetField(Bytes& zip, bool central, const std::string& name, size_t field, uint32_t value, int width = 4) {
  // The two signatures are "PK\1\2" for a central record and "PK\3\4" for a local one, so the
  // fourth byte is the third plus one in both.
  const uint8_t kind = central ? 1 : 3;
  // The name follows the fixed part of the record, 46 bytes long in the directory and 30 in a
  // local header.
  const size_t name_at = central ? 46 : 30;
  // The bound adds to the position instead of subtracting from the size, which is unsigned and
  // would wrap for an archive shorter than one record.
  for (size_t at = 0; at + name_at + name.size() <= zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != kind || zip[at + 3] != kind + 1) continue;
    // Only as many bytes as `name` has are compared, so a prefix of a longer entry name would
    // match too; callers pass whole names.
    if (std::string(zip.begin() + long(at + name_at), zip.begin() + long(at + name_at + name.size())) != name) continue;
    // The low byte goes first. The width must be that of the field: four bytes written to the
    // two-byte method would run over the field after it.
    for (int i = 0; i < width; ++i) zip[at + field + size_t(i)] = uint8_t(value >> (8 * i));
    return;
  }
  ADD_FAILURE() << "no record of " << name;
}
// Gives both records of an entry the same value, so that they still agree and the archive gets
// past the comparison of the two to the check under test.
void SetBoth(Bytes& zip, const std::string& name, size_t central_field, size_t local_field, uint32_t value,
             int width = 4) {
  SetField(zip, kCentral, name, central_field, value, width);
  SetField(zip, kLocal, name, local_field, value, width);
}

// Reads four bytes, so it suits the checksum, the sizes and the local header offset but not the
// two-byte flags or method. A missing record fails the test and yields 0.
uint32_t CentralField(const Bytes& zip, const std::string& name, size_t field) {
  for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
    if (zip[at] != 'P' || zip[at + 1] != 'K' || zip[at + 2] != 1 || zip[at + 3] != 2) continue;
    if (std::string(zip.begin() + long(at + 46), zip.begin() + long(at + 46 + name.size())) != name) continue;
    return uint32_t(zip[at + field]) | uint32_t(zip[at + field + 1]) << 8 | uint32_t(zip[at + field + 2]) << 16 |
           uint32_t(zip[at + field + 3]) << 24;
  }
  ADD_FAILURE() << "no central record of " << name;
  return 0;
}

// Repetitive text that deflates well, with numbers that vary with the length so far: "coin0" is
// written at length 0, "coin13" at 13, "coin27" at 27.
std::string Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "\"coin" + std::to_string(text.size() % 97) + "\": 12, ";
  // The last piece usually overshoots, so it is cut to give exactly `size` characters; Text(20)
  // grows to 27 and loses 7.
  text.resize(size);
  return text;
}
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// a.txt deflated, b.txt stored, e.txt empty and deflated.
Bytes Sample() {
  return ZipInMemory({{"a.txt", AsBytes(Text(5000))}, {"b.txt", AsBytes(Text(300)), true}, {"e.txt", {}}});
}

TEST(InMemoryZip, ReadsEveryEntryWholeAndHoldsReadsToTheBudget) {
  const Bytes zip = Sample();
  InMemoryZip archive;
  std::string error;
  ASSERT_TRUE(archive.Open(zip, &error)) << error;
  ASSERT_EQ(archive.size(), 3u);
  EXPECT_FALSE(archive.Locate("c.txt"));
  // A prefix of an existing name must not be found.
  EXPECT_FALSE(archive.Locate("a.tx"));
  const std::pair<const char*, std::string> expected[] = {{"a.txt", Text(5000)}, {"b.txt", Text(300)}, {"e.txt", ""}};
  // Exactly the sum of the three sizes, 5000 + 300 + 0, so a read that took more or less than its
  // entry's size would show in the final budget.
  uint64_t budget = 5300;
  for (const auto& [name, content] : expected) {
    const std::optional<size_t> index = archive.Locate(name);
    ASSERT_TRUE(index) << name;
    EXPECT_EQ(archive.name(*index), name);
    // Read must replace what the string held; for the empty e.txt this is the only sign that it
    // wrote the result at all.
    std::string out = "left over";
    ASSERT_TRUE(archive.Read(*index, &budget, &out, &error)) << error;
    EXPECT_EQ(out, content) << name;
  }
  EXPECT_EQ(budget, 0u);
  std::string out;
  // With the budget at 0, even an entry that was read before is refused.
  EXPECT_FALSE(archive.Read(*archive.Locate("b.txt"), &budget, &out, &error));
  EXPECT_EQ(error, "entry 'b.txt' is too large");
}

TEST(InMemoryZip, DamagedOrInconsistentArchivesAreRefusedNamingTheEntry) {
  const Bytes good = Sample();
  // Values of the intact archive, from which the cases derive theirs: flipping the lowest bit of
  // the checksum surely changes it, and 8 more compressed bytes carry the data of a.txt into what
  // follows it.
  const uint32_t a_crc = CentralField(good, "a.txt", 16);
  const uint32_t a_compressed = CentralField(good, "a.txt", 20);
  const uint32_t b_offset = CentralField(good, "b.txt", 42);
  // The largest size declared below has to fit the budget of 1 << 20; otherwise the read could be
  // refused as too large before the inflation limit is tried.
  ASSERT_LT(a_compressed * 1032 + 1032, 1u << 20) << "within the reads' budget";
  struct Case {
    const char* what;
    // Changes a copy of the good archive in place. Lambdas that need a value read above capture it
    // by reference.
    std::function<void(Bytes&)> damage;
    // Disagreement between the records, overlaps and repeated names stop Open; sizes, checksums,
    // flags and methods that agree in both records come out only when the entry is read.
    bool refused_at_open;  // else the read of a.txt fails
    // A part of the expected message, enough to tell the reason and the entry. The entry named
    // need not be the one changed: lengthening a.txt is reported as b.txt overlapping.
    const char* why;
  } cases[] = {
      {"cut short", [](Bytes& z) { z.resize(z.size() - 10); }, true, "Not a zip archive"},
      {"directory past the end", [](Bytes& z) { z[z.size() - 3] = 0x7f; }, true, "Not a zip archive"},
      {"local name differs", [](Bytes& z) { SetField(z, kLocal, "a.txt", 30, 'A', 1); }, true,
       "entry 'a.txt' is named otherwise in its local header"},
      {"local method differs", [](Bytes& z) { SetField(z, kLocal, "a.txt", 8, 0, 2); }, true,
       "entry 'a.txt' has another method"},
      {"local checksum differs", [&](Bytes& z) { SetField(z, kLocal, "a.txt", 14, a_crc ^ 1); }, true,
       "entry 'a.txt' has another checksum"},
      {"local header elsewhere", [&](Bytes& z) { SetField(z, kCentral, "a.txt", 42, b_offset); }, true,
       "entry 'a.txt' is named otherwise"},
      {"data into the next entry",
       [&](Bytes& z) { SetBoth(z, "a.txt", 20, 18, a_compressed + 8); }, true, "entry 'b.txt' overlaps"},
      {"data into the directory", [](Bytes& z) { SetBoth(z, "e.txt", 20, 18, 100000); }, true,
       "entry 'e.txt' has its data outside"},
      {"a name twice",
       [](Bytes& z) {
         // One changed byte turns "b.txt" into "a.txt". Both records are renamed, since a change
         // to one alone would be a name mismatch instead of a duplicate. Each call still finds its
         // record by the old name because the other call touches a different record.
         SetField(z, kCentral, "b.txt", 46, 'a', 1);
         SetField(z, kLocal, "b.txt", 30, 'a', 1);
       },
       true, "entry 'a.txt' is there more than once"},
      {"declared shorter than it inflates", [](Bytes& z) { SetBoth(z, "a.txt", 24, 22, 4000); }, false,
       "entry 'a.txt' is longer than its recorded size"},
      {"declared longer than it inflates", [](Bytes& z) { SetBoth(z, "a.txt", 24, 22, 5001); }, false,
       "entry 'a.txt' is shorter than its recorded size"},
      {"declared far more than its data can inflate to",
       [&](Bytes& z) { SetBoth(z, "a.txt", 24, 22, a_compressed * 1032 + 1032); }, false,
       "entry 'a.txt' declares more than its data can inflate to"},
      {"compressed size past its stream", [&](Bytes& z) { SetBoth(z, "a.txt", 20, 18, a_compressed - 2); }, false,
       "entry 'a.txt' is shorter"},
      {"checksum", [&](Bytes& z) { SetBoth(z, "a.txt", 16, 14, a_crc ^ 1); }, false,
       "entry 'a.txt' does not match its checksum"},
      {"encrypted", [](Bytes& z) { SetBoth(z, "a.txt", 8, 6, 1, 2); }, false, "entry 'a.txt' is encrypted"},
      {"another method", [](Bytes& z) { SetBoth(z, "a.txt", 10, 8, 12, 2); }, false,
       "entry 'a.txt' uses compression method 12, which is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so damage doesn't add up.
    Bytes zip = good;
    c.damage(zip);
    InMemoryZip archive;
    std::string error;
    const bool opened = archive.Open(zip, &error);
    if (c.refused_at_open) {
      EXPECT_FALSE(opened);
      // A refused archive offers no entries, not even those that were sound.
      EXPECT_EQ(archive.size(), 0u);
    } else {
      // An assertion, not an expectation: Locate below is dereferenced unchecked, which needs an
      // archive that opened.
      ASSERT_TRUE(opened) << error;
      uint64_t budget = 1 << 20;
      std::string out;
      EXPECT_FALSE(archive.Read(*archive.Locate("a.txt"), &budget, &out, &error));
      EXPECT_EQ(budget, uint64_t{1} << 20) << "a refused read takes nothing from the budget";
      std::string b;
      // This read succeeds and shares `error` with the refused one, so the check below relies on
      // success leaving the text of a.txt's refusal in place.
      EXPECT_TRUE(archive.Read(*archive.Locate("b.txt"), &budget, &b, &error)) << "the other entries still read";
    }
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
