#pragma once
// The world as the main camera sees it: every model instanced per primitive kind with one
// program (solid models first, then the see-through ones and the pictures standing in the world
// over them, then the sparks of bursts glowing over all), lit by one directional light, a few
// point lights and a sky-and-ground ambient, and fogged towards the camera's background colour
// with distance. A model's material picture and a standing picture come from the sprite atlas.

#include <GLES3/gl3.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "front/render/primitive_meshes.h"
#include "platform/modules/visuals.h"

namespace sortie {

class Frustum;
struct RenderStats;
class SpriteAtlas;
struct AtlasRect;

class WorldPass {
public:
    WorldPass() = default;
    WorldPass(const WorldPass&) = delete;
    WorldPass& operator=(const WorldPass&) = delete;
    ~WorldPass();

    // Needs the GL context current. False with `error` when the program does not build. The
    // atlas (and its texture) must outlive the pass; the manifest's materials' own pictures are
    // looked up in it once, here.
    bool create(const AssetList& assets, const SpriteAtlas& atlas, GLuint atlas_texture,
                std::string& error);
    // Builds this frame's instance lists from what the module holds (no GL): the models, standing
    // pictures and sparks whose bounds meet the main camera's view on a framebuffer of width x
    // height.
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
        Vec4 picture;  // atlas position of the picture's (0, 0) corner, then its extent
        float spark;   // 1 for a round glow, 0 for a picture
    };
    // The buckets after the per-kind ones: standing pictures (quads, blended), then sparks
    // (quads, added onto what lies behind).
    static constexpr std::size_t kPictures = 2 * kPrimitiveKinds;
    static constexpr std::size_t kSparks = kPictures + 1;
    Vec4 picture_of(const AtlasRect* rect) const;
    Vec4 model_picture(const Model& m) const;
    void add_pictures(const Frustum& view);
    void add_sparks(const Frustum& view);
    struct Kind {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
        bool two_sided = false;
    };
    void set_lights(const Visuals& visuals, const Camera& camera);
    void upload_instances();

    const Visuals* visuals_ = nullptr;
    const Camera* camera_ = nullptr;
    const SpriteAtlas* atlas_ = nullptr;
    GLuint atlas_texture_ = 0;
    Vec4 plain_{0};  // the white block: a model without a picture
    std::unordered_map<const Asset*, Vec4> material_pictures_;
    GLuint program_ = 0;
    GLuint instances_ = 0;
    std::size_t instance_capacity_ = 0;  // in instances
    std::array<Kind, kPrimitiveKinds> kinds_{};
    // Per kind this frame, the solid ones and then the see-through ones (drawn after every solid
    // one, blended, without writing depth), then the standing pictures and the sparks; the
    // instance buffer holds them back to back in this order.
    std::array<std::vector<Instance>, kSparks + 1> buckets_;
    std::size_t total_ = 0;  // instances in all the buckets
    Mat4 view_projection_{1.0f};
    struct {
        GLint view_projection, eye, sky, ground, sun_direction, sun_color, point_count,
            point_position_range, point_color, fog_color, fog;
    } u_{};
};

}  // namespace sortie
