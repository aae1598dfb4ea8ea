#pragma once
// The runtime's maths: glm, with the game's conventions. x is right, y is up, z is forward;
// Euler angles are degrees applied z, then x, then y (roll, pitch, yaw), as the scene data writes
// them.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sortie {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Angles are degrees everywhere the game or its data sees them; these convert at the edge of
// the trigonometry.
inline constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;
inline constexpr float kDegreesPerRadian = 57.2957795f;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

Quat quat_identity();
Quat euler_to_quat(Vec3 degrees);
Vec3 quat_to_euler(Quat q);  // degrees, each in [0, 360)
// quat_to_euler(q).y, to the last bit, without working out the other two.
float quat_to_yaw(Quat q);
Quat angle_axis(float degrees, Vec3 axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible; identity for
// a zero forward.
Quat look_rotation(Vec3 forward, Vec3 up = kUp);

// euler_to_quat with a memory of its last answer: a script that turns the same angles into a
// rotation frame after frame (a view that did not turn, a recoil at rest) pays for the
// conversion only when they change. The answer is the very one euler_to_quat gives.
class EulerMemo {
public:
    Quat operator()(Vec3 degrees);

private:
    Vec3 degrees_{0, 0, 0};
    Quat rotation_{1, 0, 0, 0};
    bool known_ = false;
};

float clamp01(float v);
// Interpolation with t clamped to [0, 1].
float lerp(float a, float b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);
Color lerp(Color a, Color b, float t);
Quat slerp(Quat a, Quat b, float t);
// Rotates `angle` degrees towards `target`, never overshooting.
float move_towards(float current, float target, float max_delta);
Vec3 move_towards(Vec3 current, Vec3 target, float max_delta);
float ping_pong(float t, float length);
float delta_angle(float current, float target);
// Two-dimensional gradient noise in [0, 1].
float perlin_noise(float x, float y);

}  // namespace sortie
