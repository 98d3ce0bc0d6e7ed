/*
 * Turns world points into cell indexes and reads or writes the cells behind them. A coordinate is
 * shifted by half the grid's extent, divided by the cell size and truncated; column and row then
 * combine into a 64-bit index that Get and Set check against the array. Points that name no cell
 * travel through the same path as a negative index, so the accessors need no separate case for
 * them.
 */
#include "scene/map_grids.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

#include <limits>
#include <stdexcept>

namespace AppFramework {
namespace {

// trunc towards zero into 32 bits; nothing for NaN, infinities and values out of range.
std::optional<int32_t> Trunc(float v) {
  // -2147483904 is the next float below -2^31, so -2^31 itself passes, while 2^31 is excluded
  // because it no longer fits. The condition is written negated so that NaN, which fails both
  // comparisons, is refused as well; casting such values would be undefined.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return std::nullopt;
  return static_cast<int32_t>(v);
}

// With 8 columns of width 1, x = 0.5 gives (0.5 + 4) / 1 = 4.5 and so column 4. A width of 0
// yields an infinity or NaN, which Trunc turns into nothing.
std::optional<int32_t> Column(const MapGrids& g, float x) {
  const float w = g.gridSize.x;
  return Trunc((x + (w * static_cast<float>(g.col)) * 0.5f) / w);
}

std::optional<int32_t> Row(const MapGrids& g, float y) {
  const float h = g.gridSize.y;
  return Trunc((y + (h * static_cast<float>(g.row)) * 0.5f) / h);
}

}  // namespace

int64_t MapGrids::CellIndex(float x, float y) const {
  std::optional<int32_t> c = Column(*this, x);
  std::optional<int32_t> r = Row(*this, y);
  if (!c || !r) return kNoCell;
  // With the default 8 by 12 grid of unit cells, the point (0.5, 0.5) is column 4, row 6, index 4
  // + 8 * 6 = 52. The column is not compared with col.
  return static_cast<int64_t>(*c) + static_cast<int64_t>(col) * static_cast<int64_t>(*r);
}

int MapGrids::WorldPoint2GridIndex(float x, float y) const {
  int64_t index = CellIndex(x, y);
  // An index outside the 32-bit range names no cell: -1 is outside every array.
  if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int>(index);
}

// Counts from 1: column 4 is returned as 5, and 0 stands for a quotient without an integer cell.
int MapGrids::WorldPoint2GridCol(float x, float) const {
  std::optional<int32_t> c = Column(*this, x);
  return c ? static_cast<int>(static_cast<int64_t>(*c) + 1 > INT32_MAX ? INT32_MAX : *c + 1) : 0;
}

int MapGrids::WorldPoint2GridRow(float, float y) const {
  std::optional<int32_t> r = Row(*this, y);
  return r ? static_cast<int>(static_cast<int64_t>(*r) + 1 > INT32_MAX ? INT32_MAX : *r + 1) : 0;
}

int32_t MapGrids::Get(int64_t index) const {
  // Tested before grids, so a point without a cell reads -1 even while no array is set.
  if (index < 0) return -1;
  if (!grids) throw std::logic_error("MapGrids.grids is not set");
  if (index >= static_cast<int64_t>(grids->size())) return -1;
  return (*grids)[static_cast<size_t>(index)];
}

// True means the stored value changed. Writing the value already there returns false, just as an
// index outside the array does.
bool MapGrids::Set(int64_t index, int32_t value) {
  if (index < 0) return false;
  if (!grids) throw std::logic_error("MapGrids.grids is not set");
  if (index >= static_cast<int64_t>(grids->size())) return false;
  int32_t old = (*grids)[static_cast<size_t>(index)];
  (*grids)[static_cast<size_t>(index)] = value;
  return old != value;
}

int MapGrids::getGridInfoByIndex(int index) const { return Get(index); }
bool MapGrids::setGridInfoByIndex(int index, int value) { return Set(index, value); }
// Goes through CellIndex and not WorldPoint2GridIndex, so the index reaches the check without
// being narrowed to 32 bits.
int MapGrids::getGridInfoByWorldPoint(float x, float y) const { return Get(CellIndex(x, y)); }
bool MapGrids::setGridInfoByWorldPoint(float x, float y, int value) { return Set(CellIndex(x, y), value); }

void DescribeMapGrids(engine::ClassTable& table) {
  using engine::kSaved;
  table.Describe<MapGrids, engine::Component>("MapGrids")
      .ScriptModule("AppFramework")
      .Property<&MapGrids::col, &MapGrids::col>("col", kSaved)
      .Property<&MapGrids::row, &MapGrids::row>("row", kSaved)
      .Property<&MapGrids::gridSize, &MapGrids::gridSize>("gridSize", kSaved)
      .SceneField("grids",
                  [](MapGrids& g, const nlohmann::json& v, engine::SceneContext&) {
                    if (!v.is_array()) throw engine::FieldError("expected an array of whole numbers");
                    std::vector<int32_t> cells;
                    for (const auto& e : v) {
                      // Unsigned numbers are compared as uint64_t first, since a very large one
                      // read as int64_t could turn negative and pass. So 4294967295 is refused,
                      // and so is 2.0, which is not stored as an integer.
                      bool fits = e.is_number_integer() &&
                                  (e.is_number_unsigned() ? e.get<uint64_t>() <= INT32_MAX
                                                          : e.get<int64_t>() >= INT32_MIN && e.get<int64_t>() <= INT32_MAX);
                      if (!fits) throw engine::FieldError("expected an array of 32-bit whole numbers");
                      cells.push_back(static_cast<int32_t>(e.get<int64_t>()));
                    }
                    // Reached only when every element fits. An empty JSON array still sets grids,
                    // so reads then give -1 and do not throw.
                    g.grids = std::move(cells);
                  })
      .Property<&MapGrids::brushId, &MapGrids::brushId>("brushId", kSaved)
      .Property<&MapGrids::showGraphs, &MapGrids::showGraphs>("showGraphs", kSaved);
}

}  // namespace AppFramework
