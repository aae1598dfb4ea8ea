/*
 * Turns a runtime's state into a frame in two steps. prepare() gathers the world, the world texts
 * and one batch of UI, cover, overlay and crosshair geometry on the CPU; draw() calls it first and
 * then issues the GL work in the order world, world texts, UI. State holds the passes, the sprite
 * atlas, the batch and the GL objects they share, and needs the same context current from create()
 * to its destructor. Pixel read-back and PNG writing both use rows from the top.
 */
#include "front/render/renderer.h"
#include <cmath>
#include <cstdio>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "front/render/gl_program.h"
#include "front/render/shaders.h"
#include "front/render/sprite_atlas.h"
#include "front/render/stb.h"
#include "front/render/ui_batch.h"
#include "front/render/world_pass.h"
#include "front/render/world_text_pass.h"
#include "platform/modules/device.h"
#include "platform/modules/ui_font.h"
#include "platform/modules/ui_module.h"

namespace sortie {

struct Renderer::State {
    char cover_line[32] = {};
    State() = default;
    // A copy would hold the same GL names, and both destructors would delete them.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // GL ignores deletes of name 0, so this also cleans up a State whose create() stopped halfway.
    ~State() {
        glDeleteTextures(1, &sprite_texture);
        glDeleteTextures(1, &no_font_texture);
        for (auto& [font, texture] : font_textures)
            glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &ui_vertices);
        glDeleteBuffers(1, &ui_indices);
        glDeleteVertexArrays(1, &ui_vao);
        glDeleteProgram(ui_program);
    }

    bool create(const AssetList& assets, std::string& error);
    void draw_ui(int width, int height);
    GLuint font_texture(const Font* font);

    WorldPass world;
    WorldTextPass world_texts;
    SpriteAtlas atlas;
    UiBatch batch;
    RenderStats stats;
    GLuint sprite_texture = 0, no_font_texture = 0;
    // A font's atlas goes to the GPU the first time a text drawn with it is seen: the fonts
    // belong to whoever assembled the game, and each is baked once.
    std::vector<std::pair<const Font*, GLuint>> font_textures;
    GLuint ui_program = 0, ui_vao = 0, ui_vertices = 0, ui_indices = 0;
    // In bytes, as allocated on the GPU; zero makes the first upload() allocate.
    std::size_t vertex_capacity = 0, index_capacity = 0;
    GLint u_framebuffer = -1;
};

namespace {

GLuint make_texture(GLint internal_format, GLenum format, int width, int height,
                    const void* pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With GL's default of 4, a one-channel picture 5 pixels wide would
    // be read in steps of 8 bytes, skewing it and running past its end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    // GL's default minifying filter expects mipmaps; with only level 0 loaded the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Grows a buffer to hold `bytes` (doubling, so that a growing UI settles after a few frames)
// and fills its start.
void upload(GLenum target, GLuint buffer, std::size_t& capacity, const void* data,
            std::size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // 10,000 bytes allocate 65,536; a later 70,000 exceed that and allocate 140,000.
        // Reallocating keeps the buffer's name, so the vertex array's pointers stay valid.
        capacity = std::max<std::size_t>(bytes * 2, 64 * 1024);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace

bool Renderer::State::create(const AssetList& assets, std::string& error) {
    if (!world_texts.create(error)) return false;
    ui_program = link_program(shaders::kUiVertex, shaders::kUiFragment, "UI", error);
    if (!ui_program) return false;
    u_framebuffer = glGetUniformLocation(ui_program, "u_framebuffer");
    // glUniform1i writes to the program in use, so this comes before the sampler units are set: 0
    // for sprites, 1 for the font.
    glUseProgram(ui_program);
    glUniform1i(glGetUniformLocation(ui_program, "u_sprites"), 0);
    glUniform1i(glGetUniformLocation(ui_program, "u_font"), 1);

    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // The atlas is square with its side capped at 4096, or at the driver's limit if that is
    // smaller: a limit of 2048 gives 2048, one of 16384 gives 4096. It has to be built and
    // uploaded before the world pass, which takes both the atlas and its texture.
    if (!atlas.build(assets, std::min(max_size, 4096), error)) return false;
    sprite_texture =
        make_texture(GL_RGBA8, GL_RGBA, atlas.size(), atlas.size(), atlas.pixels().data());
    if (!world.create(assets, atlas, sprite_texture, error)) return false;
    const std::uint8_t none = 0;
    // A single zero texel, bound for runs without a font so that unit 1 still has a complete
    // texture.
    no_font_texture = make_texture(GL_R8, GL_RED, 1, 1, &none);

    glGenVertexArrays(1, &ui_vao);
    glBindVertexArray(ui_vao);
    glGenBuffers(1, &ui_vertices);
    glGenBuffers(1, &ui_indices);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vertices);
    // The vertex array records this index buffer binding, while the vertex buffer is captured by
    // each glVertexAttribPointer call below. Both must therefore happen while ui_vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_indices);
    constexpr auto stride = static_cast<GLsizei>(sizeof(UiDrawVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiDrawVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiDrawVertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalised, so a colour byte of 255 reaches the shader as 1.0. The page below is not: a 1
    // arrives as 1.0, not 1/255.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(UiDrawVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(UiDrawVertex, page)));
    glBindVertexArray(0);
    // GL keeps an error flag until it is read, so this one check covers every setup call above
    // whose flag has not been read yet.
    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        error = "setting up the renderer failed with GL error " + std::to_string(status);
        return false;
    }
    return true;
}

void Renderer::State::draw_ui(int width, int height) {
    if (batch.indices().empty()) return;
    // Bound before the uploads, because binding an index buffer changes whichever vertex array is
    // current.
    glBindVertexArray(ui_vao);
    upload(GL_ARRAY_BUFFER, ui_vertices, vertex_capacity, batch.vertices().data(),
           batch.vertices().size() * sizeof(UiDrawVertex));
    upload(GL_ELEMENT_ARRAY_BUFFER, ui_indices, index_capacity, batch.indices().data(),
           batch.indices().size() * sizeof(std::uint32_t));
    glUseProgram(ui_program);
    glUniform2f(u_framebuffer, static_cast<float>(width), static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sprite_texture);
    // UI layers are painted in batch order, each over the last, so depth must not reject them.
    // Both tests are still off on return; a pass that needs them has to enable them itself.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: a half-transparent quad over an
    // opaque pixel gives 0.5 + 1 * 0.5 = 1. The colour factors would give 0.25 + 0.5 = 0.75 and
    // leave the framebuffer partly transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Unit 1 is selected before the loop because font_texture() may create a texture, which binds
    // it to the active unit. On unit 0 that would displace the sprite atlas.
    glActiveTexture(GL_TEXTURE1);
    for (const UiRun& run : batch.runs()) {
        if (run.index_count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, font_texture(run.font));
        // With an index buffer bound, the pointer argument is a byte offset: a first_index of 6
        // becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(run.first_index * sizeof(std::uint32_t)));
        ++stats.draw_calls;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

GLuint Renderer::State::font_texture(const Font* font) {
    if (!font) return no_font_texture;
    // Fonts are recognised by address and uploaded once, so a font must stay alive and in place as
    // long as the renderer uses it. The list is searched linearly.
    for (const auto& [f, texture] : font_textures)
        if (f == font) return texture;
    const GLuint t = make_texture(GL_R8, GL_RED, font->atlas_width(), font->atlas_height(),
                                  font->atlas_pixels().data());
    font_textures.emplace_back(font, t);
    return t;
}

std::unique_ptr<Renderer> Renderer::create(const AssetList& assets, std::string& error) {
    auto state = std::make_unique<State>();
    // On failure the state goes out of scope here, and its destructor frees whatever GL objects
    // were already made.
    if (!state->create(assets, error)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(state)));
}

Renderer::Renderer(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here, where State is a complete type, as unique_ptr needs to destroy it.
Renderer::~Renderer() = default;

void Renderer::draw(const Runtime& rt, int width, int height) {
    prepare(rt, width, height);
    // Reset before the passes, which add their own counts to it.
    s_->stats = RenderStats{};
    glViewport(0, 0, width, height);
    s_->world.draw(width, height, s_->stats);
    s_->world_texts.draw(s_->font_texture(s_->world_texts.font()), s_->stats);
    s_->stats.ui_quads = static_cast<int>(s_->batch.quads());
    s_->draw_ui(width, height);
}

void Renderer::prepare(const Runtime& rt, int width, int height) {
    s_->world.prepare(rt.module<Visuals>(), width, height);
    s_->world_texts.prepare(rt.module<Visuals>(), width, height);
    UiBatch& batch = s_->batch;
    batch.clear();
    const UiModule* ui = rt.module<UiModule>();
    if (ui) batch.add_canvases(*ui, s_->atlas, width, height);
    // The cover is added after the canvases and before the overlay, so it hides the game's UI but
    // not the overlay's labels.
    const ScreenCover* cover = ui ? ui->cover() : nullptr;
    if (cover) add_cover(*cover, ui->default_font(), width, height);
    if (const Device* device = rt.module<Device>()) {
        const UiModule* ui = rt.module<UiModule>();
        batch.add_labels(device->overlay(), ui ? ui->default_font() : nullptr,
                         device->screen_width(), device->screen_height(), width, height,
                         s_->atlas.white_uv());
        // The overlay speaks in the device's screen pixels from the top.
        const float sx = static_cast<float>(width) / std::max(device->screen_width(), 1);
        // The max() keeps a device that reports a zero size from causing a division by zero.
        const float sy = static_cast<float>(height) / std::max(device->screen_height(), 1);
        // Nobody aims through an advertisement.
        const Overlay::Crosshair* c = cover ? nullptr : device->overlay().crosshair();
        // Flips y from top-down to bottom-up: in a framebuffer 720 high on a device 360 high, sy
        // is 2 and a centre at y 100 lands at 720 - 200 = 520. The size follows the vertical scale
        // only, so the crosshair is not stretched.
        if (c)
            batch.add_crosshair(c->centre.x * sx, static_cast<float>(height) - c->centre.y * sy,
                                c->size * sy, c->colour, s_->atlas.white_uv());
    }
}

void Renderer::add_cover(const ScreenCover& cover, const Font* font, int width, int height) {
    // A full-screen ad of the stand-in networks has no picture: a dark sheet that says what it
    // is and when it ends, so that a player knows why taps do nothing.
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    UiBatch& batch = s_->batch;
    batch.add_rect(0, 0, w, h, Color32{16, 18, 24, 255}, s_->atlas.white_uv());
    // All text scales with the height: at 720 the caption is 60 high in a strip starting at y 360,
    // and the countdown is 30 high in the strip from 300 to 360.
    const float size = h / 12;
    const char* caption = cover.cover_caption();
    batch.add_text(caption ? caption : "", font, size, TextAnchor::MiddleCenter,
                   UiRect{0, h * 0.5f, w, size * 1.5f}, Vec2(1, 1), Color::white(),
                   s_->atlas.white_uv());
    const double left = cover.cover_seconds_left();
    // A negative time means there is no countdown to show; the sheet and caption remain.
    if (left < 0) return;
    // Rounded up, so 4.2 seconds left reads "5 s" and "0 s" appears only once no time is left.
    std::snprintf(s_->cover_line, sizeof s_->cover_line, "%d s", static_cast<int>(std::ceil(left)));
    batch.add_text(s_->cover_line, font, size * 0.5f, TextAnchor::MiddleCenter,
                   UiRect{0, h * 0.5f - size, w, size}, Vec2(1, 1), Color{0.7f, 0.72f, 0.78f, 1},
                   s_->atlas.white_uv());
}

void Renderer::read_pixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    const auto row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    // No padding between rows, which is the layout `row` and the resize above assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads from the bottom row up.
    for (int y = 0; y < height / 2; ++y) {
        auto top = rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y));
        auto bottom = rgba.begin() +
                      static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y));
        // Rows are swapped in pairs from the outside in. With a height of 5, rows 0 and 4 and rows
        // 1 and 3 trade places, and row 2 stays where it is.
        std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
    }
}

const RenderStats& Renderer::stats() const {
    return s_->stats;
}

bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<std::uint8_t>& rgba, std::string& error) {
    // The sizes are tested first so that a negative one is never cast to a huge unsigned value.
    // The length test keeps the encoder from reading past the buffer; a longer buffer is accepted
    // and its tail ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = file.string() + ": no " + std::to_string(width) + " x " + std::to_string(height) +
                " picture to write";
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = file.string() + ": cannot write the PNG";
        return false;
    }
    return true;
}

}  // namespace sortie
