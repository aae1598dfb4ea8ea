/*
 * Keeps the lists a renderer reads, one per kind of visual component, and works out the camera
 * matrices, light checks and model colours behind them. A component joins its list in on_enable
 * and leaves it through on_disable or on_destroy, and its own module_ and place_ record where it
 * stands. Leaving only blanks the entry; the next read of that list closes the gaps and renumbers
 * the components, so adding, removing and reading share those places. Textures given to materials
 * are kept apart, in a small table searched by material and slot.
 */
#include "platform/modules/visuals.h"

#include "platform/modules/particle_burst.h"
#include "platform/modules/sprite_renderer.h"
#include "platform/modules/world_text.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace sortie {

// ---- the module ------------------------------------------------------------------------------

// Room for a busy mission's worth of each, so that what shows in play (a flash, a wreck, a spark)
// joins its list without the list growing.
Visuals::Visuals(Runtime& rt) : Module(rt) {
    cameras_.reserve(16);
    models_.reserve(8192);
    lights_.reserve(256);
    sprites_.reserve(256);
    bursts_.reserve(64);
    world_texts_.reserve(64);
}

// Moves the remaining items down over the gaps, keeping their order, and tells each moved item its
// new place, since remove() indexes the list by it. Writing in place works because out never
// passes the item being read. With A, null, C the result is A, C: C's place goes from 2 to 1 and
// the size from 3 to 2.
template <class T>
void Visuals::Listed<T>::close_up() const {
    std::size_t out = 0;
    for (T* item : items_) {
        if (!item) continue;
        item->place_ = static_cast<std::int32_t>(out);
        items_[out++] = item;
    }
    items_.resize(out);
    holes_ = 0;
}

Camera* Visuals::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras())
        if (!best || c->depth() >= best->depth()) best = c;
    return best;
}

void Visuals::set_material_texture(MaterialRef material, std::string_view slot,
                                   TextureRef texture) {
    auto it = std::find_if(
        material_textures_.begin(), material_textures_.end(),
        [&](const MaterialTexture& t) { return t.material == material.asset && t.slot == slot; });
    // A null texture removes the entry instead of storing a null, so any_material_texture() turns
    // false again once the last one is gone.
    if (!texture) {
        if (it != material_textures_.end()) material_textures_.erase(it);
        return;
    }
    if (it != material_textures_.end())
        it->texture = texture.asset;
    else
        material_textures_.push_back({material.asset, std::string(slot), texture.asset});
}

TextureRef Visuals::material_texture(MaterialRef material, std::string_view slot) const {
    for (const MaterialTexture& t : material_textures_)
        if (t.material == material.asset && t.slot == slot) return TextureRef{t.texture};
    return {};
}

template <class Self>
void VisualComponent<Self>::on_enable() {
    // A set module_ doubles as the mark of being listed: a second add would leave the first entry
    // behind with no place pointing to it.
    if (module_) return;  // listed already
    module_ = this->runtime().template module<Visuals>();
    if (!module_) return;
    auto& self = static_cast<Self&>(*this);
    // Only the branch for Self is compiled; the others would pass a component to a list of another
    // type.
    if constexpr (std::is_same_v<Self, Camera>) module_->cameras_.add(self, this->place_);
    if constexpr (std::is_same_v<Self, Model>) module_->models_.add(self, this->place_);
    if constexpr (std::is_same_v<Self, Light>) module_->lights_.add(self, this->place_);
    if constexpr (std::is_same_v<Self, SpriteRenderer>) module_->sprites_.add(self, this->place_);
    if constexpr (std::is_same_v<Self, ParticleBurst>) module_->bursts_.add(self, this->place_);
    if constexpr (std::is_same_v<Self, WorldText>) module_->world_texts_.add(self, this->place_);
}

template <class Self>
void VisualComponent<Self>::on_disable() {
    on_destroy();
}

template <class Self>
void VisualComponent<Self>::on_destroy() {
    // Makes leaving repeatable: a destroy after a disable finds module_ null and does nothing, and
    // clearing it below lets a later on_enable join again.
    if (!module_) return;
    if constexpr (std::is_same_v<Self, Camera>) module_->cameras_.remove(this->place_);
    if constexpr (std::is_same_v<Self, Model>) module_->models_.remove(this->place_);
    if constexpr (std::is_same_v<Self, Light>) module_->lights_.remove(this->place_);
    if constexpr (std::is_same_v<Self, SpriteRenderer>) module_->sprites_.remove(this->place_);
    if constexpr (std::is_same_v<Self, ParticleBurst>) module_->bursts_.remove(this->place_);
    if constexpr (std::is_same_v<Self, WorldText>) module_->world_texts_.remove(this->place_);
    module_ = nullptr;
}

// The template bodies above are visible only in this source file, so each kind is instantiated
// here for the others to link against. A new kind needs both instantiations and a branch in
// on_enable and on_destroy; without the branch it would compile yet join no list.
template class Visuals::Listed<Camera>;
template class Visuals::Listed<Model>;
template class Visuals::Listed<Light>;
template class Visuals::Listed<SpriteRenderer>;
template class Visuals::Listed<ParticleBurst>;
template class Visuals::Listed<WorldText>;
template class VisualComponent<Camera>;
template class VisualComponent<Model>;
template class VisualComponent<Light>;
template class VisualComponent<SpriteRenderer>;
template class VisualComponent<ParticleBurst>;
template class VisualComponent<WorldText>;

// ---- camera ----------------------------------------------------------------------------------

void Camera::bind(Binder<Camera>& b) {
    b.field("fieldOfView", &Camera::field_of_view_);
    b.field("nearClipPlane", &Camera::near_);
    b.field("farClipPlane", &Camera::far_);
    b.field("backgroundColor", &Camera::background_);
    b.field("depth", &Camera::depth_);
}

void Camera::check_values(const Camera& c, std::vector<FieldProblem>& out) {
    using detail::format_float;
    // Written as "not inside" so that a value that is no number at all is refused too.
    if (!(c.field_of_view_ > 0 && c.field_of_view_ < 180))
        out.push_back({"fieldOfView", "must be more than 0 and less than 180 degrees, not " +
                                          format_float(c.field_of_view_)});
    // The far plane is compared only once the near one is valid, so one bad near value isn't
    // reported twice.
    if (!(c.near_ > 0))
        out.push_back(
            {"nearClipPlane", "must be more than 0 metres, not " + format_float(c.near_)});
    else if (!(c.far_ > c.near_))
        out.push_back({"farClipPlane", "must be beyond nearClipPlane (" + format_float(c.near_) +
                                           " m), not " + format_float(c.far_)});
}

Mat4 Camera::view() const {
    // The world is left-handed (x right, y up, z forward), so are the view and the projection:
    // a right-handed pair would show the world mirrored.
    const Transform& t = game_object().transform();
    const Vec3 eye = t.position();
    // lookAtLH wants a point to look at, not a direction, hence the eye plus forward.
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

// Setters don't check values, so unusable ones are replaced here: a field of view of 0 becomes 1
// degree, NaN becomes 60.
Mat4 Camera::projection(float aspect) const {
    const float fov =
        std::clamp(std::isfinite(field_of_view_) ? field_of_view_ : 60.0f, 1.0f, 179.0f);
    const float n = std::max(std::isfinite(near_) ? near_ : 0.1f, 0.01f);
    // A far plane that is not beyond the near one is a slip in the data; the default still
    // shows the scene.
    const float f = std::isfinite(far_) && far_ > n ? far_ : std::max(500.0f, n * 2);
    const float a = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0f;
    return glm::perspectiveLH_NO(fov * kRadiansPerDegree, a, n, f);
}

std::optional<Vec2> Camera::world_to_screen(Vec3 world, float width, float height) const {
    if (width <= 0 || height <= 0) return std::nullopt;
    const Vec4 clip = projection(width / height) * view() * Vec4(world, 1);
    // Here w is the distance along the view direction. At zero the division fails, and behind the
    // camera it would mirror the point onto the screen.
    if (clip.w <= 0) return std::nullopt;
    const Vec3 ndc = Vec3(clip) / clip.w;
    // The range is -1 to 1 because projection() uses the NO depth convention. Only depth is
    // tested: a point off to the side still returns a position, outside the screen's bounds.
    if (ndc.z < -1 || ndc.z > 1) return std::nullopt;
    // Maps -1..1 to pixels: x 0.5 on a width of 800 gives 0.75 * 800 = 600.
    return Vec2((ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height);
}

// ---- model and light -------------------------------------------------------------------------

void Model::bind(Binder<Model>& b) {
    b.field("primitive", &Model::primitive_);
    b.field("material", &Model::material_);
    b.field("emission", &Model::emission_);
}

Color Model::color() const {
    if (own_color_) return *own_color_;
    return material_ ? material_.asset->color : Color::white();
}

void Light::bind(Binder<Light>& b) {
    b.field("type", &Light::type_);
    b.field("color", &Light::color_);
    b.field("intensity", &Light::intensity_);
    b.field("range", &Light::range_);
}

void Light::check_values(const Light& l, std::vector<FieldProblem>& out) {
    using detail::format_float;
    // Negated so that NaN, which fails every comparison, is reported as well.
    if (!(l.intensity_ >= 0))
        out.push_back({"intensity", "must be at least 0, not " + format_float(l.intensity_)});
    if (!(l.range_ >= 0))
        out.push_back({"range", "must be at least 0 metres, not " + format_float(l.range_)});
}

void register_visual_types(TypeRegistry& types) {
    types.add<Camera>("Camera");
    types.add<Model>("Model");
    types.add<Light>("Light");
    types.add<SpriteRenderer>("SpriteRenderer");
    types.add<ParticleBurst>("ParticleBurst");
    types.add<WorldText>("WorldText");
}

}  // namespace sortie
