/*
 * Gathers the world's texts into one CPU-side list of vertices and indices, then draws them with a
 * single indexed call. create() runs first and records the vertex layout; after that, each frame
 * goes through prepare() and then draw(). prepare() leaves the glyphs, the matrix and the font in
 * members that draw() reads, so the font's texture can be made ready between the two.
 */
#include "front/render/world_text_pass.h"

#include <algorithm>
#include <cstddef>

#include "front/render/gl_program.h"
#include "front/render/renderer.h"
#include "platform/modules/world_text.h"

namespace sortie {

namespace {

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// The atlas holds coverage only: the text's colour with the glyph's ink as its alpha.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D u_font;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float ink = texture(u_font, v_uv).r;
    if (ink <= 0.0) discard;
    o_color = vec4(v_color.rgb, v_color.a * ink);
}
)";

// Grows the buffer only when `bytes` exceeds `capacity`, to twice the need but at least 16 KiB:
// 10000 bytes allocate 20000, and later frames up to that size reuse the storage. The buffer stays
// bound to `target`.
void upload(GLenum target, GLuint buffer, std::size_t& capacity, const void* data,
            std::size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max<std::size_t>(bytes * 2, 16 * 1024);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

// GL ignores the name 0, so this also works when create() never ran or failed. The GL context must
// still be current.
WorldTextPass::~WorldTextPass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool WorldTextPass::create(std::string& error) {
    program_ = link_program(kVertex, kFragment, "world text", error);
    if (!program_) return false;
    u_view_projection_ = glGetUniformLocation(program_, "u_view_projection");
    glUseProgram(program_);
    // Texture unit 0, the one draw() binds the font to. The program keeps this value, so setting
    // it once is enough.
    glUniform1i(glGetUniformLocation(program_, "u_font"), 0);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding, and the attribute pointers below capture vbo_, so
    // draw() need only bind vao_.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    vertices_.reserve(1024);
    indices_.reserve(1536);
    return true;
}

void WorldTextPass::prepare(const Visuals* visuals, int width, int height) {
    // Cleared before the early return, so a frame without a camera or with an empty framebuffer
    // draws nothing rather than the last frame's letters.
    vertices_.clear();
    indices_.clear();
    font_ = nullptr;
    const Camera* camera = visuals ? visuals->main_camera() : nullptr;
    if (!camera || width <= 0 || height <= 0) return;
    view_projection_ =
        camera->projection(static_cast<float>(width) / static_cast<float>(height)) * camera->view();
    for (const WorldText* t : visuals->world_texts()) {
        const UiMesh& mesh = t->mesh();
        // The atlas is the one font's: a text without one has only inkless boxes to draw.
        if (!t->font() || mesh.vertex_count() == 0) continue;
        font_ = t->font();
        const Mat4& world = t->game_object().transform().local_to_world();
        const Color c = t->color();
        const Vec4 colour(c.r, c.g, c.b, c.a);
        // Each mesh counts its indices from 0, so they are shifted past the vertices already
        // gathered: after a text of 8 vertices, index 2 becomes 10.
        const auto first = static_cast<std::uint32_t>(vertices_.size());
        for (const UiVertex& v : mesh.vertices())
            vertices_.push_back(
                {Vec3(world * Vec4(v.position.x, v.position.y, 0, 1)), v.uv, colour});
        for (const std::uint32_t i : mesh.indices())
            indices_.push_back(first + i);
    }
}

void WorldTextPass::draw(GLuint font_texture, RenderStats& stats) {
    if (indices_.empty() || !font_) return;
    // Bound before the uploads because the element buffer binding belongs to the bound vertex
    // array.
    glBindVertexArray(vao_);
    upload(GL_ARRAY_BUFFER, vbo_, vertex_capacity_, vertices_.data(),
           vertices_.size() * sizeof(Vertex));
    upload(GL_ELEMENT_ARRAY_BUFFER, ibo_, index_capacity_, indices_.data(),
           indices_.size() * sizeof(std::uint32_t));
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, &view_projection_[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_texture);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    // Flat letters have no back to hide: both faces are drawn (from behind they read mirrored,
    // as painted letters on glass do).
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so an opaque target stays opaque: ink of 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.draw_calls;
    glDisable(GL_BLEND);
    // glClear obeys the depth mask, so leaving it off would keep the next depth clear from
    // working.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

}  // namespace sortie
