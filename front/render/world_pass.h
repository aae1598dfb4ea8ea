#pragma once
// The world as the main camera sees it: every model instanced per primitive kind with one
// program (solid models first, then the see-through ones over them), lit by one directional light,
// a few point lights and a sky-and-ground ambient, and fogged towards the camera's background
// colour with distance.

#include <GLES3/gl3.h>

#include <array>
#include <string>
#include <vector>

#include "front/render/primitive_meshes.h"
#include "platform/modules/visuals.h"

namespace sortie {

struct RenderStats;

class WorldPass {
public:
    WorldPass() = default;
    WorldPass(const WorldPass&) = delete;
    WorldPass& operator=(const WorldPass&) = delete;
    ~WorldPass();

    // Needs the GL context current. False with `error` when the program does not build.
    bool create(std::string& error);
    // Builds this frame's instance lists from what the module holds (no GL): the models whose
    // bounds meet the main camera's view on a framebuffer of width x height.
    void prepare(const Visuals* visuals, int width, int height);
    // Clears colour and depth (to the camera's background, black without a camera) and draws
    // what prepare() listed.
    void draw(int width, int height, RenderStats& stats);

    static constexpr int kMaxPointLights = 4;

private:
    struct Instance {
        Mat4 model;
        Vec4 color;
        float emission;
    };
    struct Kind {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
        bool two_sided = false;
    };
    void set_lights(const Visuals& visuals, const Camera& camera);
    void upload_instances();

    const Visuals* visuals_ = nullptr;
    const Camera* camera_ = nullptr;
    GLuint program_ = 0;
    GLuint instances_ = 0;
    std::size_t instance_capacity_ = 0;  // in instances
    std::array<Kind, kPrimitiveKinds> kinds_{};
    // Per kind this frame, the solid ones and then the see-through ones (drawn after every solid
    // one, blended, without writing depth), then all of them back to back as the buffer holds
    // them.
    std::array<std::vector<Instance>, 2 * kPrimitiveKinds> buckets_;
    std::vector<Instance> all_;
    Mat4 view_projection_{1.0f};
    struct {
        GLint view_projection, eye, sky, ground, sun_direction, sun_color, point_count,
            point_position_range, point_color, fog_color, fog;
    } u_{};
};

}  // namespace sortie
