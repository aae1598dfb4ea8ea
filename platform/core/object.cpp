#include "platform/core/object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/core/class_info.h"
#include "platform/core/component_pool.h"
#include "platform/core/runtime.h"

namespace sortie {

// ---- transform -------------------------------------------------------------------------------

void Transform::note_moved() {
    if (!watch_ || listed_) return;
    listed_ = true;
    object_->runtime().moved_.push_back(this);
}

void Transform::mark_dirty() {
    note_moved();
    if (layout_watch_)
        layout_stamp_ = static_cast<std::uint32_t>(++object_->runtime().layout_moves_);
    // The descendants of a dirty transform are dirty already (a clean one has clean ancestors):
    // they need the walk only to hear of the move.
    if (dirty_ && heard_ == (hears() ? 1u : 0u)) return;
    dirty_ = true;
    for (Transform* c : children_)
        c->mark_dirty();
}

void Transform::note_layout_change() {
    if (layout_watch_)
        layout_stamp_ = static_cast<std::uint32_t>(++object_->runtime().layout_moves_);
    if (heard_ == (hears() ? 1u : 0u)) return;  // nobody below listens
    for (Transform* c : children_)
        c->note_layout_change();
}

void Transform::count_above(std::int64_t n) {
    for (Transform* t = parent_; t; t = t->parent_)
        t->heard_ = static_cast<std::uint32_t>(t->heard_ + n);
}

void Transform::set_watch_id(std::uint32_t id) {
    const bool before = hears();
    watch_ = id;
    if (hears() == before) return;
    const std::int64_t n = before ? -1 : 1;
    heard_ = static_cast<std::uint32_t>(heard_ + n);
    count_above(n);
}

void Transform::set_layout_watched() {
    if (layout_watch_) return;
    const bool before = hears();
    layout_watch_ = true;
    if (before) return;
    ++heard_;
    count_above(1);
}

namespace {

bool all_finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// translate * rotate * scale, as glm multiplies it out. Most transforms are not scaled, and then
// the two products only add zeros to the rotation's entries and to the position: a zero sum
// with a +0 in it is +0, so each entry comes out as itself plus 0.0f (which turns a -0 into +0
// and leaves every other finite value alone). A non-finite input spreads through the products
// (0 * inf is NaN), so it takes the long way, as does any scale.
Mat4 local_matrix(Vec3 p, Quat q, Vec3 s) {
    const Vec3 unit(1.0f);
    if (std::memcmp(&s, &unit, sizeof s) != 0 || !all_finite(&p.x, 3) || !all_finite(&q.x, 4))
        return glm::translate(Mat4(1.0f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.0f), s);
    const glm::mat3 r = glm::mat3_cast(q);
    Mat4 m(1.0f);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            m[c][row] = r[c][row] + 0.0f;
    m[3] = Vec4(p.x + 0.0f, p.y + 0.0f, p.z + 0.0f, 1.0f);
    return m;
}

}  // namespace

void Transform::update_world() const {
    if (!dirty_) return;
    const Mat4 local = local_matrix(local_position_, local_rotation_, local_scale_);
    if (parent_) {
        world_ = parent_->local_to_world() * local;
        world_rotation_ = glm::normalize(parent_->rotation() * local_rotation_);
    } else {
        world_ = local;
        world_rotation_ = local_rotation_;
    }
    dirty_ = false;
}

// Scripts set the same placement frame after frame (a camera at rest, a look that did not
// turn): a value equal to the last bit is no move, and nothing below it or watching it has
// anything to redo.
void Transform::set_local_position(Vec3 p) {
    if (std::memcmp(&p, &local_position_, sizeof p) == 0) return;
    local_position_ = p;
    mark_dirty();
}
void Transform::set_local_rotation(Quat q) {
    q = glm::normalize(q);
    if (std::memcmp(&q, &local_rotation_, sizeof q) == 0) return;
    local_rotation_ = q;
    mark_dirty();
}
Vec3 Transform::local_euler_angles() const {
    return quat_to_euler(local_rotation_);
}
void Transform::set_local_euler_angles(Vec3 d) {
    set_local_rotation(euler_to_quat(d));
}
void Transform::set_local_scale(Vec3 s) {
    local_scale_ = s;
    mark_dirty();
}

const Mat4& Transform::local_to_world() const {
    update_world();
    return world_;
}
Mat4 Transform::world_to_local() const {
    // Placing a child by world position inverts its parent's matrix, and the same parent is
    // asked again and again while it stands still. The inverse is a function of the matrix's
    // bits alone, so the last few are kept with those bits (per thread: games may run side by
    // side): a frame places children of a few parents in turn (the player's carrier, the
    // enemies' group), and one kept inverse would be lost to the next parent every time.
    struct Memo {
        Mat4 from{0.0f};
        Mat4 inverse{0.0f};
        bool set = false;
    };
    constexpr std::size_t kKept = 4;
    thread_local Memo memos[kKept];
    thread_local std::size_t next = 0;
    const Mat4& m = local_to_world();
    for (const Memo& memo : memos)
        if (memo.set && std::memcmp(&memo.from, &m, sizeof(Mat4)) == 0) return memo.inverse;
    Memo& memo = memos[next];
    next = (next + 1) % kKept;
    memo.from = m;
    memo.inverse = glm::inverse(m);
    memo.set = true;
    return memo.inverse;
}

Vec3 Transform::position() const {
    return Vec3(local_to_world()[3]);
}
void Transform::set_position(Vec3 p) {
    set_local_position(parent_ ? Vec3(parent_->world_to_local() * Vec4(p, 1)) : p);
}
Quat Transform::rotation() const {
    update_world();
    return world_rotation_;
}
void Transform::set_rotation(Quat q) {
    set_local_rotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
Vec3 Transform::euler_angles() const {
    return quat_to_euler(rotation());
}
void Transform::set_euler_angles(Vec3 d) {
    set_rotation(euler_to_quat(d));
}
void Transform::set_position_and_rotation(Vec3 p, Quat q) {
    set_position(p);
    set_rotation(q);
}
Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale_;
    for (Transform* p = parent_; p; p = p->parent_)
        s *= p->local_scale_;
    return s;
}

Vec3 Transform::forward() const {
    return rotation() * kForward;
}
Vec3 Transform::right() const {
    return rotation() * kRight;
}
Vec3 Transform::up() const {
    return rotation() * kUp;
}
Vec3 Transform::transform_point(Vec3 p) const {
    return Vec3(local_to_world() * Vec4(p, 1));
}
Vec3 Transform::inverse_transform_point(Vec3 p) const {
    return Vec3(world_to_local() * Vec4(p, 1));
}
Vec3 Transform::transform_direction(Vec3 d) const {
    return rotation() * d;
}
Vec3 Transform::inverse_transform_direction(Vec3 d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::translate(Vec3 delta, Space space) {
    set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}
void Transform::rotate(Vec3 euler, Space space) {
    const Quat q = euler_to_quat(euler);
    if (space == Space::Self) {
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}
void Transform::rotate(Vec3 axis, float degrees, Space space) {
    const Quat q = angle_axis(degrees, axis);
    if (space == Space::Self) {
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}
void Transform::rotate_around(Vec3 point, Vec3 axis, float degrees) {
    const Quat q = angle_axis(degrees, axis);
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}
void Transform::look_at(Vec3 target, Vec3 world_up) {
    const Vec3 d = target - position();
    if (glm::dot(d, d) < 1e-12f) return;
    set_rotation(look_rotation(d, world_up));
}

bool Transform::set_parent(Transform* parent, bool keep_world) {
    return object_->runtime().set_parent(*this, parent, keep_world);
}
std::size_t Transform::sibling_index() const {
    if (!parent_) {
        Scene* s = object_->scene();
        if (!s) return 0;
        auto& r = s->roots();
        return static_cast<std::size_t>(std::find(r.begin(), r.end(), object_) - r.begin());
    }
    auto& c = parent_->children_;
    return static_cast<std::size_t>(std::find(c.begin(), c.end(), this) - c.begin());
}
void Transform::set_sibling_index(std::size_t i) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(std::min(i, c.size())), this);
}
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->object_->name() == name) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}
bool Transform::is_child_of(const Transform& other) const {
    for (const Transform* p = parent_; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}
Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

// ---- components ----------------------------------------------------------------------------

std::uint32_t detail::next_cast_kind() {
    static std::atomic<std::uint32_t> next{0};
    return next++;
}

namespace {
std::atomic<std::uint32_t> g_class_serial{0};
}
std::uint32_t detail::next_class_serial() {
    return g_class_serial++;
}
std::uint32_t detail::peek_class_serial() {
    return g_class_serial.load();
}

// ------------------------------------------------------------------------------

void* Component::operator new(std::size_t size) {
    return component_pool::allocate(size);
}
void Component::operator delete(void* p, std::size_t size) noexcept {
    component_pool::release(p, size);
}

// ---- objects ---------------------------------------------------------------------------------

void* GameObject::operator new(std::size_t size) {
    return component_pool::allocate(size);
}
void GameObject::operator delete(void* p, std::size_t size) noexcept {
    component_pool::release(p, size);
}

Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent())
        t = t->parent();
    return t->game_object().scene_;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->game_object().name() + "/" + p;
    return p;
}

Component* GameObject::get_component(std::string_view class_name) const {
    for (const auto& c : components_) {
        if (c->destroyed()) continue;
        for (const ClassInfo* k = c->class_info(); k; k = k->base)
            if (k->name == class_name) return c.get();
    }
    return nullptr;
}

}  // namespace sortie
