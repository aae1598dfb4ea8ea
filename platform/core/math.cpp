#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sortie {

namespace {

float wrap360(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Quat quat_identity() {
    return Quat(1, 0, 0, 0);
}

Quat angle_axis(float degrees, Vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-12f) return quat_identity();
    // Dividing by a length of exactly 1 changes nothing: the axes the game names (up, forward)
    // skip the three divisions.
    return glm::angleAxis(degrees * kRadiansPerDegree, len == 1.0f ? axis : axis / len);
}

namespace {

// angle_axis about one of the unit axes, whose length is exactly 1: dividing by it changes
// nothing, so the square root is left out. A turn of zero degrees, which most Euler triples the
// game makes (a yaw alone, a pitch alone) have twice, needs no trigonometry either: the cosine
// of a zero is 1 and its sine is that very zero, sign and all.
Quat turn_about(float degrees, Vec3 unit_axis) {
    const float half = degrees * kRadiansPerDegree * 0.5f;
    if (half == 0) return Quat(1, unit_axis * half);
    return glm::angleAxis(degrees * kRadiansPerDegree, unit_axis);
}

// The rotation matrix of q as quat_to_euler reads it, and the clamped sine of its pitch.
struct EulerBasis {
    glm::mat3 m;
    float sx;
    float r(int row, int col) const { return m[col][row]; }
    explicit EulerBasis(Quat q)
        : m(glm::mat3_cast(glm::normalize(q))), sx(std::clamp(-r(1, 2), -1.0f, 1.0f)) {}
    bool gimbal() const { return !(std::fabs(sx) < 0.99999f); }
    float yaw() const {
        return gimbal() ? std::atan2(-r(2, 0), r(0, 0)) : std::atan2(r(0, 2), r(2, 2));
    }
};

// A turn about one axis alone, the other two angles zero of either sign (or no turn at all): in the
// product of the three turns every term but the one turn's cosine and sine is an exact zero, and
// each part that sums only zeros has a +0 among them, so the product is that turn with +0 in its
// other two places. Normalising it is then one over the length of cosine and sine, times each. A
// turn whose cosine or sine is zero or not finite keeps to the full product.
bool single_turn(Vec3 d, Quat& out) {
    const int zeros = (d.x == 0) + (d.y == 0) + (d.z == 0);
    if (zeros == 3) {  // no turn at all, by the same reasoning: the identity, all zeros +0
        out = quat_identity();
        return true;
    }
    if (zeros != 2) return false;
    const int i = d.x != 0 ? 0 : (d.y != 0 ? 1 : 2);
    static constexpr Vec3 kAxes[3] = {kRight, kUp, kForward};
    const float degrees = d[i];
    if (degrees * kRadiansPerDegree * 0.5f == 0) return false;
    const Quat turn = glm::angleAxis(degrees * kRadiansPerDegree, kAxes[i]);
    const float c = turn.w;
    const float s = turn[i];
    if (c == 0 || s == 0 || !std::isfinite(c) || !std::isfinite(s)) return false;
    const float inv = 1.0f / std::sqrt(c * c + s * s);
    out = Quat(c * inv, 0, 0, 0);
    out[i] = s * inv;
    return true;
}

}  // namespace

Quat euler_to_quat(Vec3 d) {
    if (Quat q; single_turn(d, q)) return q;
    // Roll about z first, then pitch about x, then yaw about y.
    return glm::normalize(turn_about(d.y, kUp) * turn_about(d.x, kRight) *
                          turn_about(d.z, kForward));
}

// Compared by their bits, so that a repeated NaN is a repeat too, and a zero of the other sign
// is converted afresh rather than trusted to give the same rotation.
Quat EulerMemo::operator()(Vec3 degrees) {
    if (!known_ || std::memcmp(&degrees, &degrees_, sizeof degrees) != 0) {
        degrees_ = degrees;
        rotation_ = euler_to_quat(degrees);
        known_ = true;
    }
    return rotation_;
}

Vec3 quat_to_euler(Quat q) {
    const EulerBasis e(q);
    const float x = std::asin(e.sx);
    const float y = e.yaw();
    const float z = e.gimbal() ? 0.0f : std::atan2(e.r(1, 0), e.r(1, 1));
    return {wrap360(x / kRadiansPerDegree), wrap360(y / kRadiansPerDegree),
            wrap360(z / kRadiansPerDegree)};
}

float quat_to_yaw(Quat q) {
    return wrap360(EulerBasis(q).yaw() / kRadiansPerDegree);
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    const float fl = glm::length(forward);
    if (fl < 1e-12f) return quat_identity();
    const Vec3 f = forward / fl;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along `up`. Straight up or down, tip the view over from the front,
        // so that the rotation joins the ones just off vertical instead of making a half turn.
        r = std::fabs(f.y) < 0.9f ? glm::cross(kUp, f)
                                  : glm::cross(f.y > 0 ? -kForward : kForward, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}
Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
Quat slerp(Quat a, Quat b, float t) {
    return glm::normalize(glm::slerp(a, b, clamp01(t)));
}

float move_towards(float current, float target, float max_delta) {
    if (std::fabs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}
Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= max_delta || len < 1e-12f) return target;
    return current + d / len * max_delta;
}

float ping_pong(float t, float length) {
    if (length <= 0) return 0;
    const float period = length * 2;
    float m = std::fmod(t, period);
    if (m < 0) m += period;
    return length - std::fabs(m - length);
}

float delta_angle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

namespace {
// Ken Perlin's reference permutation.
constexpr unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

float fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
float grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        case 3:
            return -x - y;
        case 4:
            return x;
        case 5:
            return -x;
        case 6:
            return y;
        default:
            return -y;
    }
}
int perm(int i) {
    return kPerm[i & 255];
}
}  // namespace

float perlin_noise(float x, float y) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int xi = static_cast<int>(static_cast<long long>(fx) & 255);
    const int yi = static_cast<int>(static_cast<long long>(fy) & 255);
    const float xf = x - fx, yf = y - fy;
    const float u = fade(xf), v = fade(yf);
    const int aa = perm(perm(xi) + yi), ab = perm(perm(xi) + yi + 1);
    const int ba = perm(perm(xi + 1) + yi), bb = perm(perm(xi + 1) + yi + 1);
    const float x1 = grad(aa, xf, yf) + (grad(ba, xf - 1, yf) - grad(aa, xf, yf)) * u;
    const float x2 = grad(ab, xf, yf - 1) + (grad(bb, xf - 1, yf - 1) - grad(ab, xf, yf - 1)) * u;
    const float n = x1 + (x2 - x1) * v;  // in about [-1, 1]
    return clamp01((n + 1) * 0.5f);
}

}  // namespace sortie
