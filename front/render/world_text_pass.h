#pragma once
// The world's letters (WorldText) as the main camera sees them: each text's glyph quads moved
// to the world by its object's transform, drawn from the font atlas after the world's models,
// behind what stands in front of them (depth-tested) and blended over what stands behind. They
// write no depth, so they come after every other part of the world: what is drawn after them
// would cover them.

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/modules/visuals.h"

namespace sortie {

class Font;
struct RenderStats;

class WorldTextPass {
public:
    WorldTextPass() = default;
    WorldTextPass(const WorldTextPass&) = delete;
    WorldTextPass& operator=(const WorldTextPass&) = delete;
    ~WorldTextPass();

    // Needs the GL context current. False with `error` when the program does not build.
    bool create(std::string& error);
    // This frame's glyphs from what the module holds (no GL call).
    void prepare(const Visuals* visuals, int width, int height);
    // The font this frame's glyphs come from (null: nothing to draw).
    const Font* font() const { return font_; }
    // Draws what prepare() gathered with `font_texture` holding font()'s atlas, over the depth
    // the world pass left.
    void draw(GLuint font_texture, RenderStats& stats);

private:
    struct Vertex {
        Vec3 position;  // world
        Vec2 uv;
        Vec4 color;
    };
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    const Font* font_ = nullptr;
    Mat4 view_projection_{1.0f};
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vertex_capacity_ = 0, index_capacity_ = 0;  // bytes
    GLint u_view_projection_ = -1;
};

}  // namespace sortie
