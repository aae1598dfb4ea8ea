#pragma once
// What a front end draws of the world: cameras, primitive models with a material, and lights, all
// plain scene data. The runtime itself draws nothing; the Visuals module keeps the enabled ones
// on shown objects so that a renderer reads one short list per kind instead of walking scenes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class Camera;
class Model;
class Light;
class SpriteRenderer;
class ParticleBurst;
class WorldText;

class Visuals : public Module {
public:
    explicit Visuals(Runtime& rt);

    // Enabled on shown objects, in the order they were enabled.
    std::span<Camera* const> cameras() const { return cameras_.items(); }
    std::span<Model* const> models() const { return models_.items(); }
    std::span<Light* const> lights() const { return lights_.items(); }
    std::span<SpriteRenderer* const> sprites() const { return sprites_.items(); }
    std::span<ParticleBurst* const> bursts() const { return bursts_.items(); }
    std::span<WorldText* const> world_texts() const { return world_texts_.items(); }

    // The camera the screen shows: the highest depth; among equals, the one enabled last.
    // Null when no camera is shown.
    Camera* main_camera() const;

    // Materials are shared assets: giving one a texture in a slot ("_MainTex") changes every
    // model drawn with it, for the rest of this game (scene loads keep it; a new game starts
    // from the asset list again). A null texture puts the asset list's picture back.
    void set_material_texture(MaterialRef material, std::string_view slot, TextureRef texture);
    // The texture given to that slot in this game; null when none was.
    TextureRef material_texture(MaterialRef material, std::string_view slot) const;
    // Whether any material was given a texture in this game (a renderer skips the lookups
    // otherwise).
    bool any_material_texture() const { return !material_textures_.empty(); }

private:
    template <class>
    friend class VisualComponent;

    // The enabled ones of a kind in the order they were enabled. Each knows its place, so joining
    // and leaving cost the same however long the list (a city has hundreds of models, and they
    // all leave in the frame that unloads it); a place left empty is closed up when the list is
    // next read.
    template <class T>
    class Listed {
    public:
        void reserve(std::size_t n) { items_.reserve(n); }
        void add(T& item, std::int32_t& place) {
            place = static_cast<std::int32_t>(items_.size());
            items_.push_back(&item);
        }
        void remove(std::int32_t& place) {
            if (place < 0) return;
            items_[static_cast<std::size_t>(place)] = nullptr;
            place = -1;
            if (++holes_ == items_.size()) {
                items_.clear();
                holes_ = 0;
            }
        }
        std::span<T* const> items() const {
            if (holes_) close_up();
            return items_;
        }

    private:
        void close_up() const;
        mutable std::vector<T*> items_;
        mutable std::size_t holes_ = 0;
    };

    Listed<Camera> cameras_;
    Listed<Model> models_;
    Listed<Light> lights_;
    Listed<SpriteRenderer> sprites_;
    Listed<ParticleBurst> bursts_;
    Listed<WorldText> world_texts_;
    struct MaterialTexture {
        const Asset* material;
        std::string slot;
        const Asset* texture;
    };
    std::vector<MaterialTexture> material_textures_;
};

// Base for the visual components (these three, SpriteRenderer, ParticleBurst and WorldText):
// joins the module's list while enabled on a shown object.
template <class Self>
class VisualComponent : public Behaviour {
public:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class Visuals;
    Visuals* module_ = nullptr;
    std::int32_t place_ = -1;  // in the module's list of its kind
};

// A perspective view from its object: looking along the object's forward (+z), up its +y.
class Camera : public VisualComponent<Camera> {
public:
    static void bind(Binder<Camera>& b);
    // Scene data must give 0 < fieldOfView < 180, nearClipPlane > 0 and farClipPlane beyond it.
    static void check_values(const Camera& c, std::vector<FieldProblem>& out);

    // Vertical field of view in degrees, used within [1, 179].
    float field_of_view() const { return field_of_view_; }
    void set_field_of_view(float degrees) { field_of_view_ = degrees; }
    // Distances in metres; near is used as at least 0.01, and a far plane that is not beyond it
    // as 500.
    float near_clip() const { return near_; }
    void set_near_clip(float metres) { near_ = metres; }
    float far_clip() const { return far_; }
    void set_far_clip(float metres) { far_ = metres; }
    Color background() const { return background_; }
    void set_background(Color c) { background_ = c; }
    // Among several shown cameras the highest depth is the one the screen shows.
    float depth() const { return depth_; }
    void set_depth(float d) { depth_ = d; }

    // World to view space (left-handed like the world: the view looks along +z).
    Mat4 view() const;
    // View to clip space for a screen of this width over height.
    Mat4 projection(float aspect) const;
    // Where a world point lands on a screen of `width` x `height` pixels, origin at the
    // bottom-left like the UI's screen space; nothing when the point is behind the camera or
    // outside the near and far planes.
    std::optional<Vec2> world_to_screen(Vec3 world, float width, float height) const;

private:
    float field_of_view_ = 60;
    float near_ = 0.1f;
    float far_ = 500;
    Color background_{0.45f, 0.62f, 0.82f, 1};
    float depth_ = 0;
};

enum class Primitive : std::uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Quad };
constexpr auto enum_names(Primitive) {
    using E = EnumName<Primitive>;
    return std::array{E{"Box", Primitive::Box},         E{"Sphere", Primitive::Sphere},
                      E{"Capsule", Primitive::Capsule}, E{"Cylinder", Primitive::Cylinder},
                      E{"Plane", Primitive::Plane},     E{"Quad", Primitive::Quad}};
}

// A unit primitive centred on its object, sized by the object's scale: a 1 m box, a sphere of
// 1 m diameter, a capsule and a cylinder 1 m across and 2 m tall along y, a 10 m plane facing +y
// and a 1 m quad facing -z (towards a camera behind it looking along +z).
class Model : public VisualComponent<Model> {
public:
    static void bind(Binder<Model>& b);
    Primitive primitive() const { return primitive_; }
    void set_primitive(Primitive p) { primitive_ = p; }
    // Without a material a model is drawn white.
    MaterialRef material() const { return material_; }
    void set_material(MaterialRef m) { material_ = m; }
    // The material's colour (white without one), or the model's own once set_color gave it one.
    Color color() const;
    // Gives this model a colour of its own, leaving the shared material (and every other model
    // drawn with it) as it is.
    void set_color(Color c) { own_color_ = c; }
    // Drops the model's own colour: the material's shows again.
    void clear_color() { own_color_.reset(); }
    // 0 (lit by the scene's lights) to 1 (glowing: its own colour whatever the light), for what
    // gives off light of its own (a muzzle flash, a tracer, a spark). A colour's alpha below 1
    // draws the model see-through, over what stands behind it.
    float emission() const { return emission_; }
    void set_emission(float e) { emission_ = e; }

private:
    Primitive primitive_ = Primitive::Box;
    MaterialRef material_;
    std::optional<Color> own_color_;
    float emission_ = 0;
};

enum class LightType : std::uint8_t { Directional, Point };
constexpr auto enum_names(LightType) {
    using E = EnumName<LightType>;
    return std::array{E{"Directional", LightType::Directional}, E{"Point", LightType::Point}};
}

// A directional light shines along its object's forward; a point light from its position, fading
// to nothing at its range.
class Light : public VisualComponent<Light> {
public:
    static void bind(Binder<Light>& b);
    // Scene data must give an intensity and a range of at least 0.
    static void check_values(const Light& l, std::vector<FieldProblem>& out);
    LightType type() const { return type_; }
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    // At least 0.
    float intensity() const { return intensity_; }
    // Negative or NaN is taken as 0.
    void set_intensity(float i) { intensity_ = i >= 0 ? i : 0; }
    // Metres, at least 0; point lights only.
    float range() const { return range_; }

private:
    LightType type_ = LightType::Directional;
    Color color_ = Color::white();
    float intensity_ = 1;
    float range_ = 10;
};

// Registers Camera, Model and Light, and SpriteRenderer, ParticleBurst and WorldText (their own
// headers).
void register_visual_types(TypeRegistry& types);

}  // namespace sortie
