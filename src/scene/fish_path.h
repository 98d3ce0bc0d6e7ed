#pragma once
// Swim paths: a route of nodes in the path's own local space that fish swim along, measured
// as a polyline or as a uniform Catmull-Rom curve sampled at a fixed density (10 samples per
// padded node). Nothing is cached: every smooth query samples the whole curve anew.
//
// The curve sampler (GetPoint, GetCurved, GetCurvedLength, GetCurvedLengths) throws
// std::out_of_range for an input it cannot sample: fewer than 4 padded entries (a single
// point), an empty input, or a position t that falls outside the array (also a NaN t).
// Placed in scenes only; no script binding.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/component.h"

namespace engine {
class ClassTable;
}

namespace FishPath {

using engine::Vector3;

// One path node, saved with the scene.
struct point {
  float stay_time = 0;
  Vector3 local_pos{0, 0, 0};
};

// A pair of vectors a caller may attach at run time; only counted here.
struct Waypoint {
  Waypoint(Vector3 position_, Vector3 secondary_) : position(position_), secondary(secondary_) {}
  Vector3 position;
  Vector3 secondary;
};

class Path : public engine::Component {
 public:
  Path() = default;
  std::string TypeName() const override { return "Path"; }

  bool closed = false;
  bool smooth = true;
  bool showhandles = true;
  engine::Color lineColor{1, 1, 1, 1};
  // Shared so that the `points` setter can hand the component the caller's own list.
  std::shared_ptr<std::vector<point>> p = std::make_shared<std::vector<point>>();
  std::vector<Waypoint> WaypointList;

  const std::shared_ptr<std::vector<point>>& points() const { return p; }
  void set_points(std::shared_ptr<std::vector<point>> list) { p = std::move(list); }
  int pointCount() const { return static_cast<int>(WaypointList.size()); }
  float length() const { return pointsLength(); }
  float pointsLength() const;
  // Per-segment lengths; no array when the route has no nodes or cannot be measured (then
  // two error lines are logged).
  std::optional<std::vector<float>> pointsDeltaLengths() const;

  // Appends (0, 0, 0) and (100, 0, 0) to an empty route.
  void init();
  float getPathLength() const;
  Vector3 getPathPoint(float t) const;
  bool haveStayTime() const;
  float pointDistance(Vector3 a, Vector3 b) const;

  static Vector3 GetPoint(const std::vector<Vector3>& pts, float t);
  static std::vector<Vector3> GetCurved(const std::vector<Vector3>& pts);
  static float GetCurvedLength(const std::vector<Vector3>& pts);
  static std::vector<float> GetCurvedLengths(const std::vector<Vector3>& pts);

 private:
  std::vector<Vector3> LocalPositions() const;
};

// Describes Path in the class table. Scene files give closed, smooth, showhandles, lineColor
// and "p", the route: an array of nodes {"local_pos": [x, y, z], "stay_time": s}; init is
// callable by name (event bindings).
void DescribePath(engine::ClassTable& table);

}  // namespace FishPath
