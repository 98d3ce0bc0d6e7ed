/*
 * Measures fish routes, either as straight segments between nodes or along a smooth curve through
 * them. For a smooth route the node positions are copied out, padded at both ends and sampled by
 * GetPoint, and the lengths are sums over neighbouring samples. Sampling errors travel up as
 * exceptions; pointsDeltaLengths turns them into log lines and an empty result, while pointsLength
 * lets them through. The rest reads the route from a scene file and describes the class.
 */
#include "scene/fish_path.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/scene_reader.h"

namespace FishPath {
namespace {

// The index is signed so that the -1 a too short list leads to is caught here; as an unsigned
// number it would wrap to a huge value.
const Vector3& At(const std::vector<Vector3>& pts, long long index) {
  if (index < 0 || index >= static_cast<long long>(pts.size())) throw std::out_of_range("Index was outside the bounds of the array.");
  return pts[static_cast<size_t>(index)];
}

float Distance(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Picks four neighbouring entries and blends them; the curve runs from the second of them (u = 0)
// to the third (u = 1). With 6 entries and t = 0.5, f is 1.5, so s = 1, u = 0.5, and the result
// lies between pts[2] and pts[3]. A negative t gives s = -1 or less, which At refuses.
Vector3 Path::GetPoint(const std::vector<Vector3>& pts, float t) {
  const long long m = static_cast<long long>(pts.size());
  const float f = static_cast<float>(m - 3) * t;
  const float fl = std::floor(f);
  // A NaN or a position beyond the 32-bit range names no window: out of range, never an
  // undefined conversion.
  if (!(fl >= -2147483648.0f && fl < 2147483648.0f)) throw std::out_of_range("Index was outside the bounds of the array.");
  long long s = static_cast<long long>(static_cast<int>(fl));
  // Keeps t = 1 inside the last window: with 6 entries f is 3, but only windows 0 to 2 exist, so s
  // becomes 2. With 3 entries the cap is -1 and At throws.
  s = std::min(s, m - 4);
  const Vector3& p0 = At(pts, s);
  const Vector3& p1 = At(pts, s + 1);
  const Vector3& p2 = At(pts, s + 2);
  const Vector3& p3 = At(pts, s + 3);
  // Taken from the capped s, so that t = 1 gives u = 1, the end of the last window.
  const float u = f - static_cast<float>(s);
  const float u3 = u * (u * u);
  const float u2 = u * u;
  Vector3 a = (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * u3;
  Vector3 b = (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2;
  Vector3 c = (-p0 + p2) * u;
  Vector3 d = 2.0f * p1;
  return 0.5f * (a + b + c + d);
}

std::vector<Vector3> Path::GetCurved(const std::vector<Vector3>& pts) {
  const size_t n = pts.size();
  if (n == 0) throw std::out_of_range("Index was outside the bounds of the array.");
  std::vector<Vector3> padded;
  padded.reserve(n + 2);
  // The first and last nodes are doubled because GetPoint never reaches the outer two entries of
  // its list; with the padding the curve starts and ends exactly on the route's own end nodes.
  padded.push_back(pts[0]);
  padded.insert(padded.end(), pts.begin(), pts.end());
  padded.push_back(pts[n - 1]);
  const int count = static_cast<int>(10 * (n + 2));
  std::vector<Vector3> out;
  out.reserve(static_cast<size_t>(count) + 1);
  // Both ends are included, which makes count + 1 samples: 3 nodes give 50 intervals and 51
  // points.
  for (int i = 0; i <= count; ++i) out.push_back(GetPoint(padded, static_cast<float>(i) / static_cast<float>(count)));
  return out;
}

float Path::GetCurvedLength(const std::vector<Vector3>& pts) {
  std::vector<Vector3> samples = GetCurved(pts);
  float sum = 0;
  if (samples.size() < 2) return 0;
  for (size_t i = 1; i < samples.size(); ++i) sum += (samples[i] - samples[i - 1]).magnitude();
  return sum;
}

std::vector<float> Path::GetCurvedLengths(const std::vector<Vector3>& pts) {
  const long long n = static_cast<long long>(pts.size());
  // Has to come before the list is made, as n - 1 would be -1 and turn into a huge size.
  if (n == 0) throw std::out_of_range("Arithmetic operation resulted in an overflow.");
  std::vector<float> out(static_cast<size_t>(n - 1), 0.0f);
  std::vector<Vector3> samples = GetCurved(pts);  // a single point fails here
  // Intervals per slot: 3 nodes give 50 / 2 = 25, the stretch from one node to the next. A single
  // node would divide by zero here, but GetCurved has already thrown.
  const long long step = (10 * n + 20) / (n - 1);
  float sum = 0;
  long long counter = 0, slot = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    sum += (samples[i] - samples[i - 1]).magnitude();
    counter += 1;
    if (counter == step) {
      // Capped at the last slot, n - 2, so that a further full group cannot write past the end.
      long long k = std::min(n - 2, slot);
      out[static_cast<size_t>(k)] = sum;
      slot = k + 1;
      sum = 0;
      counter = 0;
    }
  }
  return out;
}

std::vector<Vector3> Path::LocalPositions() const {
  std::vector<Vector3> out;
  if (!p) return out;
  out.reserve(p->size());
  for (const point& node : *p) out.push_back(node.local_pos);
  return out;
}

void Path::init() {
  if (!p) p = std::make_shared<std::vector<point>>();
  // A route that already has nodes is left alone, so calling this again adds nothing. The nodes go
  // into the shared list itself, and whoever else holds that list sees them too.
  if (!p->empty()) return;
  p->push_back(point{0, Vector3{0, 0, 0}});
  p->push_back(point{0, Vector3{100, 0, 0}});
}

float Path::pointDistance(Vector3 a, Vector3 b) const { return Distance(a, b); }

float Path::getPathLength() const {
  const size_t n = p ? p->size() : 0;
  if (n < 2) return 0;
  const std::vector<point>& nodes = *p;
  float sum = 0;
  if (!closed) {
    for (size_t i = 0; i + 1 < n; ++i) sum += pointDistance(nodes[i].local_pos, nodes[i + 1].local_pos);
  } else {
    // The modulo brings the last step back to node 0: with 3 nodes it adds 0-1, 1-2 and 2-0.
    for (size_t i = 1; i <= n; ++i) sum += pointDistance(nodes[i - 1].local_pos, nodes[i % n].local_pos);
  }
  return sum;
}

Vector3 Path::getPathPoint(float) const { return Vector3{0, 0, 0}; }

bool Path::haveStayTime() const {
  if (!p) return false;
  for (const point& node : *p)
    if (node.stay_time > 0) return true;
  return false;
}

float Path::pointsLength() const {
  const size_t n = p ? p->size() : 0;
  if (n < 1) return 0;
  if (!smooth) return getPathLength();
  // The curve runs from the first node to the last whatever `closed` says. It needs at least two
  // nodes, since GetCurved throws for one; the straight measure gives 0 there.
  return GetCurvedLength(LocalPositions());
}

std::optional<std::vector<float>> Path::pointsDeltaLengths() const {
  const size_t n = p ? p->size() : 0;
  if (n == 0) return std::nullopt;
  try {
    if (smooth) return GetCurvedLengths(LocalPositions());
    const std::vector<point>& nodes = *p;
    // One entry per neighbouring pair, without the closing segment; a single node gives an empty
    // list, not nullopt.
    std::vector<float> out(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) out[i] = pointDistance(nodes[i].local_pos, nodes[i + 1].local_pos);
    return out;
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    engine::Log::Error((gameObject() ? gameObject()->name() : std::string()) + "路线没配置好");
    return std::nullopt;
  }
}

namespace {

// "p": an array of nodes {"local_pos": [x, y, z], "stay_time": s} (each key optional).
std::vector<point> ReadPoints(const nlohmann::json& v) {
  if (!v.is_array()) throw engine::FieldError("expected an array of path nodes");
  std::vector<point> out;
  for (const auto& e : v) {
    if (!e.is_object()) throw engine::FieldError("expected a path node {\"local_pos\": [x, y, z], \"stay_time\": s}");
    // Starts from the defaults, so a key left out means no stay time or a position at the origin.
    point node;
    if (e.contains("stay_time")) node.stay_time = engine::scene_detail::Number(e["stay_time"]);
    if (e.contains("local_pos")) {
      auto n = engine::scene_detail::Numbers(e["local_pos"], 3);
      node.local_pos = {n[0], n[1], n[2]};
    }
    out.push_back(node);
  }
  return out;
}

}  // namespace

void DescribePath(engine::ClassTable& table) {
  using engine::kNoScript;
  using engine::kSaved;
  table.Describe<Path, engine::Component>("Path")
      .ScriptModule("FishPath")
      .Property<&Path::closed, &Path::closed>("closed", kSaved | kNoScript)
      .Property<&Path::smooth, &Path::smooth>("smooth", kSaved | kNoScript)
      .Property<&Path::showhandles, &Path::showhandles>("showhandles", kSaved | kNoScript)
      .Property<&Path::lineColor, &Path::lineColor>("lineColor", kSaved | kNoScript)
      .SceneField("p",
                  [](Path& path, const nlohmann::json& v, engine::SceneContext&) {
                    // ReadPoints finishes before the setter runs, so a malformed entry throws
                    // while the path still has its former list.
                    path.set_points(std::make_shared<std::vector<point>>(ReadPoints(v)));
                  })
      .Method<&Path::init>("init");
}

}  // namespace FishPath
