#pragma once
// What scripts see of the level components (module "AppFramework"):
//   MapGrids (an engine.Component): fields col, row, gridSize, grids (a sequence of integers
//     or nil; a copy each way), brushId, showGraphs; WorldPoint2GridIndex(x, y),
//     getGridInfoByIndex(i), setGridInfoByIndex(i, v), getGridInfoByWorldPoint(x, y),
//     setGridInfoByWorldPoint(x, y, v). A read or write while grids is nil raises a Lua error
//     (an index below 0 still reads -1 / writes false).
//   PositionSign (an engine.Component): objectSettingsFoldout, Signs (the component's own
//     list of marks, a SignInfoList: edits through it are the component's).
//   SignInfoList: Count, Get(i) and Set(i, mark) counting from 0, Add(mark), RemoveAt(i),
//     Clear(); SignInfoList.New() makes an empty list.
//   SignInfo: SignInfo.New() (no argument), name (a text or nil), localPosition.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindLevelComponents(luart::LuaState& state);

}  // namespace AppFramework
