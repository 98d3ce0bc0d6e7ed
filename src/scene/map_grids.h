#pragma once
// A grid of equal cells over the world's x-y plane, centred on the origin, with one integer
// per cell. Column 0 is the leftmost, row 0 the lowest; the cell (c, r) has the index
// c + col * r. Only the array's own length bounds the index checks.
//
// A point whose cell quotient is NaN, infinite or beyond the 32-bit range (a zero cell size,
// a huge coordinate) gets an index outside every array: it reads -1 and writes nothing. The
// index arithmetic is done in 64 bits, so it never overflows. While `grids` holds no array,
// a read or write at an index of 0 or more throws std::logic_error (a Lua error from scripts).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class MapGrids : public engine::Component {
 public:
  MapGrids() = default;
  std::string TypeName() const override { return "MapGrids"; }

  int col = 8;
  int row = 12;
  engine::Vector2 gridSize{1, 1};
  std::optional<std::vector<int32_t>> grids;
  int brushId = 1;
  bool showGraphs = true;

  int WorldPoint2GridIndex(float x, float y) const;
  int getGridInfoByIndex(int index) const;
  bool setGridInfoByIndex(int index, int value);
  int getGridInfoByWorldPoint(float x, float y) const;
  bool setGridInfoByWorldPoint(float x, float y, int value);
  int WorldPoint2GridCol(float x, float y) const;
  int WorldPoint2GridRow(float x, float y) const;

  // The same index in 64 bits; kNoCell for a quotient that names no integer cell.
  static constexpr int64_t kNoCell = INT64_MIN;
  int64_t CellIndex(float x, float y) const;
  int32_t Get(int64_t index) const;
  bool Set(int64_t index, int32_t value);
};

// Describes MapGrids in the class table: every field is saved with the scene ("grids" an
// array of 32-bit whole numbers).
void DescribeMapGrids(engine::ClassTable& table);

}  // namespace AppFramework
