/*
 * Computes vector, colour and quaternion operations, taking and returning angles in degrees and
 * working in radians inside. Rotations made from directions go through a set of perpendicular axes
 * or through an axis and an angle. Normalize brings blended or converted quaternions back to unit
 * length and gives the identity for one too short to scale. Turning a vector by a quaternion does
 * not divide by its length, so it needs a unit quaternion.
 */
#include "platform/engine/base/math.h"

namespace engine {
namespace {
constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// Maps an angle into the range from 0 up to but not including 360: -90 gives 270 and 725 gives 5.
float WrapDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  float f = static_cast<float>(d);
  // A tiny negative angle such as -1e-9 becomes just under 360 as a double and rounds to 360 as a
  // float, so that case is folded to 0.
  return f >= 360.0f || f == 0.0f ? 0.0f : f;  // also turns -0 into 0
}

// The axes must have unit length, be perpendicular and have the handedness that LookRotation gives
// them.
Quaternion FromAxes(Vector3 right, Vector3 up, Vector3 forward) {
  // Rotation matrix with the axes as columns, turned into a quaternion.
  double m00 = right.x, m01 = up.x, m02 = forward.x;
  double m10 = right.y, m11 = up.y, m12 = forward.y;
  double m20 = right.z, m21 = up.z, m22 = forward.z;
  double trace = m00 + m11 + m22;
  double x, y, z, w;
  // Each branch solves first for a component that is not close to zero, because s is four times
  // that component and divides the others. For a half turn about y the diagonal is -1, 1, -1: the
  // trace is -1, the m11 branch runs, s is 4 and y is 1.
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  return Quaternion::Normalize({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                static_cast<float>(w)});
}

// Any unit vector perpendicular to v.
Vector3 Perpendicular(Vector3 v) {
  // The helper axis must not be nearly parallel to v, or the cross product would almost vanish. A
  // unit v whose x is 0.9 or more in size lies near the x axis, so Up is used there.
  Vector3 other = std::fabs(v.x) < 0.9f ? Vector3::Right() : Vector3::Up();
  return Vector3::Cross(v, other).normalized();
}
}  // namespace

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float max_distance) {
  Vector2 d = target - current;
  float dist = d.magnitude();
  // Returning the target itself prevents overshoot and a division by zero. A step of 3 from (0, 0)
  // towards (10, 0) gives (3, 0).
  if (dist <= max_distance || dist == 0) return target;
  return current + d / dist * max_distance;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  // A zero or extremely short vector has no usable direction, so the angle is reported as 0.
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine slightly past 1, where acos would give NaN; the clamp prevents
  // that.
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float max_distance) {
  Vector3 d = target - current;
  float dist = d.magnitude();
  if (dist <= max_distance || dist == 0) return target;
  return current + d / dist * max_distance;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float max_length) {
  float sq = v.sqrMagnitude();
  // Comparing squares saves the root for vectors that need shortening. With a limit of 2, (3, 4,
  // 0) has 25 > 4 and becomes (1.2, 1.6, 0).
  if (sq <= max_length * max_length) return v;
  return v / std::sqrt(sq) * max_length;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  t = Mathf::Clamp01(t);
  return a + (b - a) * t;
}

Color Color::Lerp(Color a, Color b, float t) {
  t = Mathf::Clamp01(t);
  return a + (b - a) * t;
}

// The product order turns a vector about z first, then x, then y. A turn of 90 about y alone gives
// about (0, 0.707, 0, 0.707).
Quaternion Quaternion::Euler(float x, float y, float z) {
  double hx = x * kDeg2Rad * 0.5, hy = y * kDeg2Rad * 0.5, hz = z * kDeg2Rad * 0.5;
  double cx = std::cos(hx), sx = std::sin(hx);
  double cy = std::cos(hy), sy = std::sin(hy);
  double cz = std::cos(hz), sz = std::sin(hz);
  // qy * qx * qz, multiplied out.
  return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  double x = q.x, y = q.y, z = q.z, w = q.w;
  // Rows of the rotation matrix R = Ry * Rx * Rz that the angles come from.
  double sin_x = 2 * (w * x - y * z);  // -m12
  double ex, ey, ez;
  // Within about 0.08 degrees of vertical, both arguments of the atan2 calls below approach zero
  // and their angles become noise. The test also keeps values beyond 1 away from asin.
  if (std::fabs(sin_x) < 0.999999) {
    ex = std::asin(sin_x);
    ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));  // m02, m22
    ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));  // m10, m11
  } else {
    // Looking straight up or down: z and y turn about the same axis; put it all in y.
    ex = sin_x > 0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
    ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));  // -m20, m00
    ez = 0;
  }
  return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  Vector3 n = axis.normalized();
  // An axis without a direction gives no rotation, whatever the angle.
  if (n.sqrMagnitude() == 0) return Identity();
  double half = angle * kDeg2Rad * 0.5;
  float s = static_cast<float>(std::sin(half));
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  if (r.sqrMagnitude() == 0) r = Perpendicular(f);  // up parallel to forward
  // Computed afresh instead of using the up argument, so the axes are perpendicular even when up
  // leans towards forward.
  Vector3 u = Vector3::Cross(f, r);
  return FromAxes(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return Identity();
  float d = Mathf::Clamp(Vector3::Dot(a, b), -1.0f, 1.0f);
  if (d > 1.0f - 1e-6f) return Identity();
  // For opposite directions the cross product vanishes and gives no axis, but a half turn about
  // any perpendicular one does the job.
  if (d < -1.0f + 1e-6f) return AngleAxis(180.0f, Perpendicular(a));
  return AngleAxis(std::acos(d) * Mathf::Rad2Deg, Vector3::Cross(a, b));
}

Quaternion Quaternion::Inverse(Quaternion q) {
  float n = Dot(q, q);
  if (n == 0) return Identity();
  // Dividing the conjugate by the squared length also inverts a quaternion that is not of unit
  // length: (0, 0, 0, 2) gives (0, 0, 0, 0.5).
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. Both inputs must
  // have unit length for acos to give half the angle.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(Quaternion q) {
  float m = std::sqrt(Dot(q, q));
  if (m < 1e-6f) return Identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;  // the short way round
  return Normalize({a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t, a.z + (sign * b.z - a.z) * t,
                    a.w + (sign * b.w - a.w) * t});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  double d = Dot(a, b);
  if (d < 0) {
    // Negating all four components keeps the rotation but makes the blend take the shorter arc.
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Near-equal rotations make sin(theta) a tiny divisor, so a normalised straight blend is used
  // instead.
  if (d > 0.9995) return Lerp(a, b, t);
  double theta = std::acos(d);
  double s = std::sin(theta);
  // The weights follow the arc at an even rate: with theta at 60 degrees and t at 0.5, both are
  // 0.5 / 0.866, about 0.577.
  float wa = static_cast<float>(std::sin((1 - t) * theta) / s);
  float wb = static_cast<float>(std::sin(t * theta) / s);
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

// Multiplies v by the rotation matrix of q, written out from doubled products of its components.
Vector3 operator*(Quaternion q, Vector3 v) {
  float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

}  // namespace engine

namespace engine {

Color32 Color32::From(Color c) {
  // The product is taken in 32-bit floats, as the channels are, so that k / 255 gives k back
  // and (k + 0.5) / 255 lands on the half; nearbyint rounds halves to the even neighbour under
  // the default rounding mode.
  auto channel = [](float v) -> uint8_t {
    // NaN is tested first because clamp would pass it through, and converting it to an integer is
    // undefined. An input of 0.5 gives 127.5, which rounds to the even 128.
    float x = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(std::nearbyint(x));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace engine
