/*
 * Draws the 3D part of a frame as instanced meshes: models, sprites standing in the world and
 * particle sparks. create() runs once, with a GL context current; each frame then calls prepare(),
 * which culls what is out of view and sorts the rest into buckets, and draw(), which uploads the
 * buckets and issues one draw for each that is not empty. The two share the buckets, their total,
 * the view-projection matrix and pointers to the visuals and camera, so the scene must stay alive
 * and unchanged in between. Bucket order is drawing order.
 */
#include "front/render/world_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "front/render/gl_program.h"
#include "front/render/renderer.h"
#include "front/render/shaders.h"
#include "front/render/sprite_atlas.h"
#include "platform/modules/particle_burst.h"
#include "platform/modules/sprite_renderer.h"

namespace sortie {
namespace {

// These numbers repeat the layout locations written in kWorldVertex; change both together.
constexpr GLuint kInstanceAttribute = 2;  // four columns of the model matrix, the colour, the glow
constexpr GLuint kUvAttribute = 8;
constexpr GLuint kPictureAttribute = 9;  // then the spark flag
// The material slot a model's picture is read from.
constexpr const char* kMainTexture = "_MainTex";

// Without a directional light in the scene the world is still lit as by a high afternoon sun,
// so that a scene whose lights are missing stays readable.
const Vec3 kDefaultSunDirection = glm::normalize(Vec3(0.35f, -1.0f, 0.45f));
constexpr Vec3 kDefaultSunColor{0.85f, 0.83f, 0.78f};
// The fog closes in over the last stretch of the view, but never farther out than a street's
// length, or the far end of a city block would stand out sharply against the sky.
constexpr float kFogEndMax = 220.0f;
// The share of the fog's end distance at which it starts: 220 * 0.2 = 44.
constexpr float kFogStartFraction = 0.2f;

Vec3 rgb(Color c) {
    return {c.r, c.g, c.b};
}

}  // namespace

// The six planes of a view-projection's clip volume (OpenGL's -w..w on each axis), normals
// inward, normalised so that a plane's value at a point is its distance.
class Frustum {
public:
    // A point's clip x is row0 · p and its w is row3 · p, so -w <= x becomes (row3 + row0) · p >=
    // 0, and x <= w becomes (row3 - row0) · p >= 0. The other axes follow the same pattern. glm
    // indexes by column first, so each row is gathered across the four columns.
    explicit Frustum(const Mat4& m) {
        const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const Vec4 planes[6] = {row3 + row0, row3 - row0, row3 + row1,
                                row3 - row1, row3 + row2, row3 - row2};
        for (int i = 0; i < 6; ++i) {
            // A degenerate matrix can give a plane without a normal. It is replaced by (0, 0, 0,
            // 1), whose value is 1 everywhere, so it culls nothing and no division by zero occurs.
            const float length = glm::length(Vec3(planes[i]));
            planes_[static_cast<std::size_t>(i)] =
                length > 0 ? planes[i] / length : Vec4(0, 0, 0, 1);
        }
    }
    // A sphere is rejected only when it lies wholly behind one plane: with radius 2, a signed
    // distance of -3 is out and -1.5 stays. Near a corner of the view a sphere may pass though it
    // is outside, which costs some vertices but loses nothing visible.
    bool meets(Vec3 centre, float radius) const {
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }

private:
    std::array<Vec4, 6> planes_;
};

namespace {

// Gives a usable far distance whatever the camera holds. A near clip that is not finite counts as
// 0.1 and none counts as less than 0.01; a far clip that is not finite or not beyond the near one
// is replaced by 500, or by twice the near distance if that is more (near 300 gives 600).
float far_plane(const Camera& c) {
    const float n = std::max(std::isfinite(c.near_clip()) ? c.near_clip() : 0.1f, 0.01f);
    const float f = c.far_clip();
    return std::isfinite(f) && f > n ? f : std::max(500.0f, n * 2);
}

}  // namespace

// The GL context must still be current here. The atlas texture is not deleted, as it was handed in
// by the caller.
WorldPass::~WorldPass() {
    for (Kind& k : kinds_) {
        glDeleteVertexArrays(1, &k.vao);
        glDeleteBuffers(1, &k.vertices);
        glDeleteBuffers(1, &k.indices);
    }
    glDeleteBuffers(1, &instances_);
    glDeleteProgram(program_);
}

// The atlas must already be built, because its white block and rectangles are read here, and it
// must outlive this pass, which keeps its address for later lookups.
bool WorldPass::create(const AssetList& assets, const SpriteAtlas& atlas, GLuint atlas_texture,
                       std::string& error) {
    atlas_ = &atlas;
    atlas_texture_ = atlas_texture;
    // With an extent of zero every uv lands on the centre of the white block, so the texture
    // multiplies the colour by 1 and untextured things need no shader of their own.
    plain_ = Vec4(atlas.white_uv(), 0, 0);
    // Only materials whose picture is in the atlas get an entry; a missing entry later means plain
    // colour.
    for (const Asset* m : assets.of_kind("material"))
        if (const AtlasRect* r = m->picture.empty() ? nullptr : atlas.find(assets.find(m->picture)))
            material_pictures_.emplace(m, picture_of(r));
    program_ = link_program(shaders::kWorldVertex, shaders::kWorldFragment, "world", error);
    if (!program_) return false;
    glUseProgram(program_);
    // The sampler reads texture unit 0, the one draw() binds the atlas to.
    glUniform1i(glGetUniformLocation(program_, "u_sprites"), 0);
    u_.view_projection = glGetUniformLocation(program_, "u_view_projection");
    u_.eye = glGetUniformLocation(program_, "u_eye");
    u_.sky = glGetUniformLocation(program_, "u_sky");
    u_.ground = glGetUniformLocation(program_, "u_ground");
    u_.sun_direction = glGetUniformLocation(program_, "u_sun_direction");
    u_.sun_color = glGetUniformLocation(program_, "u_sun_color");
    u_.point_count = glGetUniformLocation(program_, "u_point_count");
    u_.point_position_range = glGetUniformLocation(program_, "u_point_position_range");
    u_.point_color = glGetUniformLocation(program_, "u_point_color");
    u_.fog_color = glGetUniformLocation(program_, "u_fog_color");
    u_.fog = glGetUniformLocation(program_, "u_fog");
    glGenBuffers(1, &instances_);
    for (int i = 0; i < kPrimitiveKinds; ++i) {
        const PrimitiveMesh mesh = build_primitive_mesh(static_cast<Primitive>(i));
        Kind& k = kinds_[static_cast<std::size_t>(i)];
        k.index_count = static_cast<GLsizei>(mesh.indices.size());
        k.two_sided = mesh.two_sided;
        glGenVertexArrays(1, &k.vao);
        glBindVertexArray(k.vao);
        glGenBuffers(1, &k.vertices);
        // glVertexAttribPointer records the array buffer bound at the time of the call, so the
        // mesh's own buffer must be bound before the attributes below are described.
        glBindBuffer(GL_ARRAY_BUFFER, k.vertices);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(kUvAttribute);
        glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
        // A divisor of 1 advances these once per instance instead of once per vertex. Their
        // pointers are left to draw(), because the offsets change with the bucket sizes of each
        // frame.
        for (GLuint a : {kInstanceAttribute, kInstanceAttribute + 1, kInstanceAttribute + 2,
                         kInstanceAttribute + 3, kInstanceAttribute + 4, kInstanceAttribute + 5,
                         kPictureAttribute, kPictureAttribute + 1}) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glGenBuffers(1, &k.indices);
        // The index buffer binding is stored in the vertex array, so this must happen while k.vao
        // is bound; draw() then binds only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
    }
    // Unbinding keeps later index buffer bindings from changing the last kind's vertex array.
    glBindVertexArray(0);
    return true;
}

void WorldPass::prepare(const Visuals* visuals, int width, int height) {
    visuals_ = visuals;
    camera_ = visuals ? visuals->main_camera() : nullptr;
    // Emptied before the early return, so that without visuals, a camera or a drawable size the
    // total stays 0 and draw() does no more than clear.
    for (auto& b : buckets_)
        b.clear();
    total_ = 0;
    if (!camera_ || width <= 0 || height <= 0) return;
    view_projection_ = camera_->projection(static_cast<float>(width) / static_cast<float>(height)) *
                       camera_->view();
    const Frustum view(view_projection_);
    for (const Model* m : visuals->models()) {
        const auto kind = static_cast<std::size_t>(m->primitive());
        if (kind >= buckets_.size()) continue;
        const Mat4& world = m->game_object().transform().local_to_world();
        // What lies wholly outside the view costs the rasteriser its vertices all the same.
        const float scale = std::sqrt(std::max({glm::dot(Vec3(world[0]), Vec3(world[0])),
                                                glm::dot(Vec3(world[1]), Vec3(world[1])),
                                                glm::dot(Vec3(world[2]), Vec3(world[2]))}));
        // The mesh's bounding radius grows by the longest of the three axis columns: a scale of
        // (1, 3, 2) triples it, so the sphere covers the model however it is turned.
        if (!view.meets(Vec3(world[3]), primitive_radius(m->primitive()) * scale)) continue;
        const Color c = m->color();
        const float alpha = std::clamp(c.a, 0.0f, 1.0f);
        if (alpha <= 0) continue;  // faded out altogether
        // Alpha was clamped first, so 1 and anything above it count as solid. A see-through model
        // goes to the same kind's bucket in the second group, which draw() blends.
        const std::size_t bucket = alpha < 1 ? kind + kPrimitiveKinds : kind;
        buckets_[bucket].push_back(
            Instance{world, Vec4(c.r, c.g, c.b, alpha), m->emission(), model_picture(*m), 0});
    }
    // Both add to the buckets, so the total is taken only after them; draw() and
    // upload_instances() rely on it.
    add_pictures(view);
    add_sparks(view);
    for (const auto& b : buckets_)
        total_ += b.size();
}

// The vertical extent is usually negative, which flips v: with v0 = 0.25 and v1 = 0.5, uv.y = 0
// gives 0.5 (the bottom row) and uv.y = 1 gives 0.25 (the top).
Vec4 WorldPass::picture_of(const AtlasRect* r) const {
    // The shader reads the picture's own uv (v up from its bottom edge); the atlas has rows from
    // the top.
    return r ? Vec4(r->u0, r->v1, r->u1 - r->u0, r->v0 - r->v1) : plain_;
}

// A picture given to the material in this game outranks the one the asset list gives it.
Vec4 WorldPass::model_picture(const Model& m) const {
    // A texture given in the game settles the matter even when the atlas has no picture for it:
    // the model is then plain and does not fall back to the manifest's picture.
    const MaterialRef material = m.material();
    if (!material) return plain_;
    if (visuals_->any_material_texture())
        if (const TextureRef given = visuals_->material_texture(material, kMainTexture))
            return picture_of(atlas_->find(given.asset));
    // Most manifests give no material a picture: no lookup per model then.
    if (material_pictures_.empty()) return plain_;
    const auto it = material_pictures_.find(material.asset);
    return it == material_pictures_.end() ? plain_ : it->second;
}

void WorldPass::add_pictures(const Frustum& view) {
    for (const SpriteRenderer* s : visuals_->sprites()) {
        if (!s->sprite()) continue;
        // A sprite without a picture file still shows as its tint, the way the UI draws it.
        const AtlasRect* rect = atlas_->find(s->sprite().asset);
        const Mat4& world = s->game_object().transform().local_to_world();
        // A sprite is a flat quad, so the third axis is left out of its radius.
        const float scale = std::sqrt(std::max(glm::dot(Vec3(world[0]), Vec3(world[0])),
                                               glm::dot(Vec3(world[1]), Vec3(world[1]))));
        if (!view.meets(Vec3(world[3]), primitive_radius(Primitive::Quad) * scale)) continue;
        const Color c = s->color();
        const float alpha = std::clamp(c.a, 0.0f, 1.0f);
        if (alpha <= 0) continue;
        // Sprites share one blended bucket even with a solid tint, since the picture's own texels
        // may be see-through.
        buckets_[kPictures].push_back(
            Instance{world, Vec4(c.r, c.g, c.b, alpha), 0, picture_of(rect), 0});
    }
}

void WorldPass::add_sparks(const Frustum& view) {
    // Each spark is a quad turned to face the camera, so that it reads as a point of light from
    // every side.
    const Transform& eye = camera_->game_object().transform();
    // The columns are the camera's axes, so the quad's x and y run along the screen's right and
    // up.
    const glm::mat3 facing(eye.right(), eye.up(), eye.forward());
    for (const ParticleBurst* b : visuals_->bursts()) {
        const Color c = b->color();
        for (const ParticleBurst::Spark& s : b->sparks()) {
            const float alpha = std::clamp(s.alpha * c.a, 0.0f, 1.0f);
            // Written as !(size > 0) so that a size that is not a number is dropped along with
            // zero and negative ones.
            if (alpha <= 0 || !(s.size > 0) || !view.meets(s.position, s.size)) continue;
            // Widening the 3 x 3 matrix leaves its last column at (0, 0, 0, 1); the next line puts
            // the position there.
            Mat4 world(facing * s.size);
            world[3] = Vec4(s.position, 1);
            // A glow of 1 shows the colour unlit, and the spark flag of 1 turns on the round
            // falloff. That falloff uses the quad's own uv, so it works although plain_ pins the
            // atlas coordinate to one point.
            buckets_[kSparks].push_back(Instance{world, Vec4(c.r, c.g, c.b, alpha), 1, plain_, 1});
        }
    }
}

void WorldPass::upload_instances() {
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    // The buffer only grows, and to twice the need, so a slowly rising count does not reallocate
    // every frame: 100 instances reserve 256, 300 reserve 600. Reallocating drops the contents,
    // which the loop below writes afresh.
    if (total_ > instance_capacity_) {
        instance_capacity_ = std::max<std::size_t>(total_ * 2, 256);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instance_capacity_ * sizeof(Instance)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    // Bucket after bucket, straight from where prepare() built them: one copy fewer per instance.
    std::size_t first = 0;
    // draw() walks the buckets in this same order and counts its own first the same way; the two
    // loops must stay in step, or a bucket would be drawn with another's instances.
    for (const auto& b : buckets_) {
        if (b.empty()) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(Instance)),
                        static_cast<GLsizeiptr>(b.size() * sizeof(Instance)), b.data());
        first += b.size();
    }
}

// Sets uniforms on the program in use, so draw() calls it after glUseProgram. The first
// directional light becomes the sun and further ones are ignored.
void WorldPass::set_lights(const Visuals& visuals, const Camera& camera) {
    const Vec3 eye = camera.game_object().transform().position();
    const Light* sun = nullptr;
    // The point lights nearest the camera, nearest first.
    std::array<const Light*, kMaxPointLights> points{};
    std::array<float, kMaxPointLights> distances{};
    int count = 0;
    for (const Light* l : visuals.lights()) {
        if (l->type() == LightType::Directional) {
            if (!sun) sun = l;
            continue;
        }
        const float d = glm::distance(l->game_object().transform().position(), eye);
        // Insertion into a short sorted list: with 2, 5 and 9 kept, a light at distance 4 moves to
        // slot 1 and pushes 5 and 9 back.
        int at = count;
        while (at > 0 && distances[static_cast<std::size_t>(at - 1)] > d)
            --at;
        if (at >= kMaxPointLights) continue;
        // When the list is full, the shift starts at the last slot and the farthest light falls
        // off the end.
        for (int i = std::min(count, kMaxPointLights - 1); i > at; --i) {
            points[static_cast<std::size_t>(i)] = points[static_cast<std::size_t>(i - 1)];
            distances[static_cast<std::size_t>(i)] = distances[static_cast<std::size_t>(i - 1)];
        }
        points[static_cast<std::size_t>(at)] = l;
        distances[static_cast<std::size_t>(at)] = d;
        count = std::min(count + 1, kMaxPointLights);
    }
    const Vec3 sun_direction =
        sun ? glm::normalize(sun->game_object().transform().forward()) : kDefaultSunDirection;
    const Vec3 sun_color = sun ? rgb(sun->color()) * sun->intensity() : kDefaultSunColor;
    glUniform3fv(u_.sun_direction, 1, &sun_direction.x);
    glUniform3fv(u_.sun_color, 1, &sun_color.x);
    std::array<Vec4, kMaxPointLights> position_range{};
    std::array<Vec3, kMaxPointLights> colors{};
    for (int i = 0; i < count; ++i) {
        const Light& l = *points[static_cast<std::size_t>(i)];
        // The shader divides by the range, so it is kept above zero.
        position_range[static_cast<std::size_t>(i)] =
            Vec4(l.game_object().transform().position(), std::max(l.range(), 0.01f));
        colors[static_cast<std::size_t>(i)] = rgb(l.color()) * l.intensity();
    }
    glUniform1i(u_.point_count, count);
    // The whole arrays go up each time; slots past count are zero, and the shader stops at
    // u_point_count before reading them.
    glUniform4fv(u_.point_position_range, kMaxPointLights, &position_range[0].x);
    glUniform3fv(u_.point_color, kMaxPointLights, &colors[0].x);
    // The sky lights what faces up in its own colour; the ground gives back a dimmer, warmer
    // share, so that no face is ever black.
    const Vec3 sky = rgb(camera.background());
    // Even a black background leaves some light: the sky's share is 0.5 * 0.62 = 0.31 in each
    // channel, and the ground's red is 0.6 * 0.55 * 0.5 = 0.165.
    const Vec3 sky_ambient = glm::mix(sky, Vec3(1), 0.5f) * 0.62f;
    const Vec3 ground_ambient = glm::mix(sky, Vec3(0.55f, 0.5f, 0.42f), 0.6f) * 0.5f;
    glUniform3fv(u_.sky, 1, &sky_ambient.x);
    glUniform3fv(u_.ground, 1, &ground_ambient.x);
}

void WorldPass::draw(int width, int height, RenderStats& stats) {
    const Camera* camera = camera_;
    const Color bg = camera ? camera->background() : Color{0, 0, 0, 1};
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearDepthf(1);
    // glClear obeys the depth mask, so depth writes must be on for the depth buffer to be cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The screen is cleared even when nothing is drawn, so an empty scene still shows the
    // background.
    if (!camera || width <= 0 || height <= 0 || total_ == 0) return;
    upload_instances();

    glUseProgram(program_);
    glUniformMatrix4fv(u_.view_projection, 1, GL_FALSE, &view_projection_[0][0]);
    const Vec3 eye = camera->game_object().transform().position();
    glUniform3fv(u_.eye, 1, &eye.x);
    set_lights(*visuals_, *camera);
    // Fog takes the background's colour, so distant things fade into what the clear left behind
    // them.
    const Vec3 fog_color = rgb(bg);
    const float fog_end = std::min(far_plane(*camera), kFogEndMax);
    const float fog_start = fog_end * kFogStartFraction;
    glUniform3fv(u_.fog_color, 1, &fog_color.x);
    // The shader multiplies by this rather than dividing per pixel. With a far plane of 1000 the
    // fog runs from 44 to 220 and the factor is 1 / 176; at distance 132 the fog is half closed.
    glUniform2f(u_.fog, fog_start, 1.0f / std::max(fog_end - fog_start, 1e-3f));

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_texture_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    std::size_t first = 0;
    bool blending = false;
    // Solid kinds come first and fill the depth buffer, which then hides blended things behind
    // them. Blending stays on once switched on, and the sparks' blend function is not set back, so
    // the sparks must remain the last bucket.
    for (std::size_t k = 0; k < buckets_.size(); ++k) {
        const std::size_t n = buckets_[k].size();
        if (n == 0) continue;
        if (k >= kPrimitiveKinds && !blending) {
            blending = true;
            // See-through models blend over everything solid and hide nothing behind them.
            glEnable(GL_BLEND);
            // Alpha is blended apart from colour so that the framebuffer stays opaque: a source
            // alpha of 0.4 over 1 gives 0.4 + 1 * 0.6 = 1.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        // Sparks give light: they brighten what lies behind them and never darken it.
        if (k == kSparks) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        // The remainder maps a see-through bucket back to its mesh: bucket kPrimitiveKinds + 2
        // draws kind 2. Pictures and sparks both use the quad.
        const Kind& kind = kinds_[k >= kPictures ? static_cast<std::size_t>(Primitive::Quad)
                                                 : k % kPrimitiveKinds];
        if (kind.two_sided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindVertexArray(kind.vao);
        // The array buffer binding is not part of the vertex array, so it is set again before the
        // pointers below capture it.
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        // No base instance in GLES 3.0: each kind's attributes start at its own run.
        const std::size_t base = first * sizeof(Instance);
        // A matrix takes four attribute slots, one per column. The offsets start at base itself,
        // so the matrix must stay the first member of Instance.
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + c * sizeof(Vec4)));
        glVertexAttribPointer(kInstanceAttribute + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, color)));
        glVertexAttribPointer(kInstanceAttribute + 5, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, emission)));
        glVertexAttribPointer(kPictureAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, picture)));
        glVertexAttribPointer(kPictureAttribute + 1, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + offsetof(Instance, spark)));
        // The null pointer means offset 0 in the index buffer held by the vertex array. Indices
        // are 16 bits wide, so one mesh can address at most 65536 vertices.
        glDrawElementsInstanced(GL_TRIANGLES, kind.index_count, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(n));
        ++stats.draw_calls;
        stats.instances += static_cast<int>(n);
        first += n;
    }
    // Leaves blending, culling and depth testing off and depth writes on, so that what is drawn
    // next does not inherit this pass's settings.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace sortie
