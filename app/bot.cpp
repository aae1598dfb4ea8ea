#include "app/bot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "app/autoplay.h"
#include "app/bot_heap.h"
#include "platform/core/math.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"

namespace sortie {

namespace {

// How far the bot keeps from walls: the player's capsule and a little slack for corners.
constexpr float kClearance = 0.9f;
// Within this of the aim a shot is taken (degrees).
constexpr float kFireCone = 1.0f;
// A look change per frame a finger could make.
constexpr float kMaxTurn = 25;

float wrap(float a) {
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}

// The eight steps from a cell, in the order the search tries them (the order breaks its ties).
struct Step {
    int dx, dz;
    float cost;
};
constexpr Step kSteps[8] = {{-1, -1, 1.41421f}, {-1, 0, 1.0f},   {-1, 1, 1.41421f},
                            {0, -1, 1.0f},      {0, 1, 1.0f},    {1, -1, 1.41421f},
                            {1, 0, 1.0f},       {1, 1, 1.41421f}};

bool starts_with(const std::string& s, const char* p) {
    return s.rfind(p, 0) == 0;
}

// Slab test: does the segment a->b pass through the box?
bool segment_hits(const Bounds& b, Vec3 a, Vec3 d) {
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-6f) {
            if (a[k] < b.min[k] || a[k] > b.max[k]) return false;
            continue;
        }
        float u = (b.min[k] - a[k]) / d[k];
        float v = (b.max[k] - a[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

Bot::Bot(Runtime& rt, int mission, bool head_shots, FrameWatch* watch, Scratch spare)
    : rt_(rt),
      mission_(mission),
      head_shots_(head_shots),
      watch_(watch),
      walls_(std::move(spare.walls)),
      solid_(std::move(spare.solid)),
      steps_(std::move(spare.steps)),
      cells_(std::move(spare.cells)),
      keys_(std::move(spare.keys)),
      came_(std::move(spare.came)),
      heap_(std::move(spare.heap)),
      path_(std::move(spare.path)),
      remembered_cells_(std::move(spare.remembered_cells)),
      cells_along_(std::move(spare.cells_along)) {
    // Only their memory is taken: each mission starts with nothing planned.
    walls_.clear();
    heap_.clear();
    path_.clear();
    cells_along_.clear();
    level_ = rt_.find("Levels/Level" + std::to_string(mission_));
    player_ = rt_.find("PlayerRoot/Player");
    camera_ = rt_.find("PlayerRoot/Player/CameraPitch/MainCamera");
    build_grid();
    if (player_) last_pos_ = player_->transform().position();
}

Bot::Scratch Bot::give_back() {
    return {.walls = std::move(walls_),
            .solid = std::move(solid_),
            .steps = std::move(steps_),
            .cells = std::move(cells_),
            .keys = std::move(keys_),
            .came = std::move(came_),
            .heap = std::move(heap_),
            .remembered_cells = std::move(remembered_cells_),
            .cells_along = std::move(cells_along_),
            .path = std::move(path_)};
}

void Bot::build_grid() {
    std::vector<Bounds> views;
    rt_.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy()) return;
        for (BoxCollider* c : o.get_components<BoxCollider>()) {
            if (c->game_object().get_component("Player_In_Camera_View")) {
                views.push_back(c->bounds());
                continue;
            }
            if (c->is_trigger() || o.name() == "Ground" || o.name() == "Package") continue;
            // Cameras are targets, not walls; enemies and the player are not static.
            if (o.name().rfind("Camera", 0) == 0) continue;
            walls_.push_back(c->bounds());
        }
    });
    Vec3 lo{-1, 0, -1}, hi{1, 0, 1};
    for (const Bounds& b : walls_) {
        lo = glm::min(lo, b.min);
        hi = glm::max(hi, b.max);
    }
    origin_x_ = static_cast<int>(std::floor(lo.x)) - 1;
    origin_z_ = static_cast<int>(std::floor(lo.z)) - 1;
    width_ = static_cast<int>(std::ceil(hi.x)) + 2 - origin_x_;
    depth_ = static_cast<int>(std::ceil(hi.z)) + 2 - origin_z_;
    width_ = std::clamp(width_, 1, 1000);
    depth_ = std::clamp(depth_, 1, 1000);
    solid_.assign(static_cast<std::size_t>(width_) * depth_, 0);
    auto mark = [&](const Bounds& b, float grow) {
        // Only what reaches the body's height blocks the way.
        if (b.max.y < 0.3f || b.min.y > 1.8f) return;
        const int x0 = static_cast<int>(std::floor(b.min.x - grow)) - origin_x_;
        const int x1 = static_cast<int>(std::floor(b.max.x + grow)) - origin_x_;
        const int z0 = static_cast<int>(std::floor(b.min.z - grow)) - origin_z_;
        const int z1 = static_cast<int>(std::floor(b.max.z + grow)) - origin_z_;
        const int from = std::max(0, x0), to = std::min(width_ - 1, x1);
        if (from > to) return;
        for (int z = std::max(0, z0); z <= std::min(depth_ - 1, z1); ++z) {
            std::uint8_t* row = &solid_[static_cast<std::size_t>(z) * width_];
            std::fill(row + from, row + to + 1, std::uint8_t{1});
        }
    };
    for (const Bounds& b : walls_)
        mark(b, kClearance);
    for (Bounds b : views) {
        b.min.y = 0;  // a view reaching the street from above still sees the walker
        mark(b, 1.5f);
    }
    steps_.assign(solid_.size(), 0);
    for (std::size_t k = 0; k < 8; ++k)
        step_offset_[k] = kSteps[k].dz * width_ + kSteps[k].dx;
    cells_.assign(solid_.size(), Cell{});
    keys_.assign(solid_.size(), 0);
    came_.assign(solid_.size(), -1);
    // Every cell can be pushed once per neighbour: reserved so that planning never allocates.
    heap_.reserve(solid_.size() * 8);
    path_.reserve(solid_.size());
    cells_along_.reserve(solid_.size());
    remembered_.reserve(kRememberedPlans);
    remembered_cells_.assign(kRememberedPlans * kRememberedCells, 0);
}

bool Bot::blocked(int x, int z) const {
    if (x < 0 || z < 0 || x >= width_ || z >= depth_) return true;
    return solid_[static_cast<std::size_t>(z) * width_ + x] != 0;
}

// Worked out the first time a search leaves the cell: most cells of the grid never are.
std::uint16_t Bot::steps_from(int x, int z) const {
    if (x > 0 && z > 0 && x + 1 < width_ && z + 1 < depth_) {
        // Inside the border every neighbour is on the grid: the eight are read without a bounds
        // check, and a diagonal is kept only when both straight steps beside it are open.
        const std::uint8_t* at = &solid_[static_cast<std::size_t>(z) * width_ + x];
        unsigned open = 0;
        for (unsigned k = 0; k < 8; ++k)
            open |= (at[step_offset_[k]] == 0 ? 1u : 0u) << k;
        auto both = [open](unsigned a, unsigned b) { return (open >> a) & (open >> b) & 1u; };
        const unsigned diagonals =
            both(1, 3) << 0 | both(1, 4) << 2 | both(6, 3) << 5 | both(6, 4) << 7;
        return static_cast<std::uint16_t>(kStepsKnown | (open & (diagonals | 0b01011010u)));
    }
    unsigned bits = kStepsKnown;
    for (unsigned k = 0; k < 8; ++k) {
        const Step& st = kSteps[k];
        if (blocked(x + st.dx, z + st.dz)) continue;
        if (st.dx && st.dz && (blocked(x + st.dx, z) || blocked(x, z + st.dz))) continue;
        bits |= 1u << k;
    }
    return static_cast<std::uint16_t>(bits);
}

bool Bot::cell_of(Vec3 p, int& x, int& z) const {
    x = static_cast<int>(std::floor(p.x)) - origin_x_;
    z = static_cast<int>(std::floor(p.z)) - origin_z_;
    return x >= 0 && z >= 0 && x < width_ && z < depth_;
}

bool Bot::clear_line(Vec3 a, Vec3 b) const {
    const Vec3 d = b - a;
    for (const Bounds& w : walls_)
        if (segment_hits(w, a, d)) return false;
    return true;
}

bool Bot::plan(Vec3 from, Vec3 to) {
    int sx, sz, gx, gz;
    if (!cell_of(from, sx, sz) || !cell_of(to, gx, gz)) return false;
    // The goal may sit inside a wall's margin (a camera on a corner): take the nearest open cell.
    if (blocked(gx, gz)) {
        int best = -1;
        float best_d = 1e9f;
        for (int r = 1; r < 12 && best < 0; ++r)
            for (int dx = -r; dx <= r; ++dx)
                for (int dz = -r; dz <= r; ++dz) {
                    if (std::max(std::abs(dx), std::abs(dz)) != r || blocked(gx + dx, gz + dz))
                        continue;
                    const float d = static_cast<float>(dx * dx + dz * dz);
                    if (d < best_d) {
                        best_d = d;
                        best = (gz + dz) * width_ + gx + dx;
                    }
                }
        if (best < 0) return false;
        gx = best % width_;
        gz = best / width_;
    }
    const int start = sz * width_ + sx;
    const int goal = gz * width_ + gx;
    // The grid never changes while the bot plays, so a plan between two cells finds what the
    // last search between them found: a walker hovering at a cell's edge, or near its goal,
    // asks again and again between the same few pairs.
    for (const Remembered& r : remembered_) {
        if (r.start != start || r.goal != goal) continue;
        path_.clear();
        next_ = 0;
        for (std::size_t k = r.first; k < r.first + r.length; ++k)
            path_.push_back(point_of(remembered_cells_[k], from.y));
        return r.found;
    }
    const bool found = search(start, goal, sx, sz, gx, gz, from.y);
    remember(start, goal, found);
    return found;
}

Vec3 Bot::point_of(int cell, float y) const {
    return {origin_x_ + cell % width_ + 0.5f, y, origin_z_ + cell / width_ + 0.5f};
}

// Into the oldest of the slots; a path too long for a slot is not kept, and is searched again.
void Bot::remember(int start, int goal, bool found) {
    if (path_.size() > kRememberedCells) return;
    const std::size_t slot = next_remembered_++ % kRememberedPlans;
    if (remembered_.size() <= slot) remembered_.resize(slot + 1);
    Remembered& r = remembered_[slot];
    r.start = start;
    r.goal = goal;
    r.found = found;
    r.first = slot * kRememberedCells;
    r.length = path_.size();
    for (std::size_t k = 0; k < path_.size(); ++k)
        remembered_cells_[r.first + k] = cells_along_[k];
}

bool Bot::search(int start, int goal, int sx, int sz, int gx, int gz, float y) {
    if (++plan_stamp_ == 0) {  // after four billion plans the old stamps could look current
        for (Cell& c : cells_)
            c.reached = c.closed = 0;
        plan_stamp_ = 1;
    }
    const std::uint32_t stamp = plan_stamp_;
    heap_.clear();
    auto h = [&](int x, int z) {
        const float dx = static_cast<float>(std::abs(x - gx));
        const float dz = static_cast<float>(std::abs(z - gz));
        return std::max(dx, dz) + 0.41421f * std::min(dx, dz);
    };
    // Heap keyed on cost + heuristic; stale entries are skipped when popped. Only cells in the
    // heap are keyed, and those were reached in this plan.
    const float* keys = keys_.data();
    auto cmp = [keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    };
    auto reach = [&](int i, int x, int z, float c, int from) {
        const auto k = static_cast<std::size_t>(i);
        Cell& cell = cells_[k];
        if (cell.reached != stamp) cell.estimate = h(x, z);
        cell.cost = c;
        keys_[k] = c + cell.estimate;
        came_[k] = from;
        cell.reached = stamp;
    };
    reach(start, sx, sz, 0, -1);
    heap_.push_back(start);
    bool found = false;
    while (!heap_.empty()) {
        bot_heap::pop(heap_, cmp);
        const int cur = heap_.back();
        heap_.pop_back();
        Cell& here = cells_[static_cast<std::size_t>(cur)];
        if (here.closed == stamp) continue;
        here.closed = stamp;
        if (cur == goal) {
            found = true;
            break;
        }
        const int cx = cur % width_, cz = cur / width_;
        const float here_cost = here.cost;
        // The start is never stepped back onto (nothing costs less than nothing), so the steps
        // the walls allow out of a cell serve every search, a walled-in start's included.
        std::uint16_t& known = steps_[static_cast<std::size_t>(cur)];
        if (!(known & kStepsKnown)) known = steps_from(cx, cz);
        // The open steps in kSteps' order, lowest bit first.
        for (unsigned steps = known & 0xffu; steps; steps &= steps - 1) {
            const int step = std::countr_zero(steps);
            const Step& st = kSteps[step];
            const int n = cur + step_offset_[static_cast<std::size_t>(step)];
            const auto k = static_cast<std::size_t>(n);
            const float c = here_cost + st.cost;
            if (cells_[k].reached != stamp || c < cells_[k].cost) {
                reach(n, cx + st.dx, cz + st.dz, c, cur);
                heap_.push_back(n);
                bot_heap::push(heap_, cmp);
            }
        }
    }
    path_.clear();
    next_ = 0;
    if (!found) return false;
    cells_along_.clear();
    for (int i = goal; i != -1 && i != start; i = came_[static_cast<std::size_t>(i)])
        cells_along_.push_back(i);
    std::reverse(cells_along_.begin(), cells_along_.end());
    for (int i : cells_along_)
        path_.push_back(point_of(i, y));
    return true;
}

Bot::Kind Bot::kind_of(const std::string& n) {
    if (starts_with(n, "Enemy") && n.find("Way") == std::string::npos) return Kind::Enemy;
    if (starts_with(n, "Camera")) return Kind::Camera;
    if (n == "TaskPoint") return Kind::Task;
    if (starts_with(n, "Checkpoint")) return Kind::Checkpoint;
    return Kind::Other;
}

bool Bot::find_target(Target& out) {
    if (!level_ || !player_) return false;
    // Names never change, so the level's children are sorted by name only when its list is no
    // longer the one last sorted (a child gone, added or moved).
    const auto& kids = level_->transform().children();
    bool same = kinds_.size() == kids.size();
    for (std::size_t i = 0; same && i < kids.size(); ++i)
        same = kinds_[i].object.get() == &kids[i]->game_object();
    if (!same) {
        kinds_.clear();
        for (Transform* t : kids)
            kinds_.push_back(
                {Ref<GameObject>(&t->game_object()), kind_of(t->game_object().name())});
    }
    const Vec3 here = player_->transform().position();
    float best = 1e30f;
    GameObject* task = nullptr;
    GameObject* checkpoint = nullptr;
    Target found;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        Transform* t = kids[i];
        GameObject& o = t->game_object();
        const Kind kind = kinds_[i].kind;
        if (kind == Kind::Other || !o.active_in_hierarchy()) continue;
        if (kind == Kind::Enemy) {
            if (std::string_view(o.tag()) == "Dead") continue;
            Vec3 aim = o.transform().position() + Vec3{0, 1.6f, 0};
            for (Transform* c : t->children())
                if (std::string_view(c->game_object().name()) == "Head") aim = c->position();
            const float d = glm::length(aim - here);
            if (d < best) {
                best = d;
                found = {&o, aim, true, false};
            }
        } else if (kind == Kind::Camera) {
            const Vec3 aim = o.transform().position();
            // Cameras first: they end the mission when they see the player.
            const float d = glm::length(aim - here) - 1000;
            if (d < best) {
                best = d;
                found = {&o, aim, false, false};
            }
        } else if (kind == Kind::Task) {
            task = &o;
        } else if (!checkpoint) {
            checkpoint = &o;
        }
    }
    if (found.object) {
        out = found;
        return true;
    }
    GameObject* walk = checkpoint ? checkpoint : task;
    if (!walk) return false;
    out = {walk, walk->transform().position(), false, true};
    return true;
}

void Bot::aim_at(Vec3 eye, Vec3 forward, Vec3 point, float& yaw_error, float& pitch_error) {
    const Vec3 d = point - eye;
    const float want_yaw = std::atan2(d.x, d.z) * kDegreesPerRadian;
    // A point level with the eye (a walk's waypoint) is a pitch of that zero itself: atan2 gives
    // a zero back over any length that is not NaN.
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float rise = d.y == 0 && !std::isnan(flat) ? d.y : std::atan2(d.y, flat);
    const float want_pitch = -rise * kDegreesPerRadian;
    const float yaw = std::atan2(forward.x, forward.z) * kDegreesPerRadian;
    const float pitch =
        -std::atan2(forward.y, std::sqrt(forward.x * forward.x + forward.z * forward.z)) *
        kDegreesPerRadian;
    yaw_error = wrap(want_yaw - yaw);
    pitch_error = want_pitch - pitch;
}

void Bot::release() {
    if (Input* in = rt_.module<Input>()) {
        in->set_axis("Horizontal", 0);
        in->set_axis("Vertical", 0);
        in->set_axis("Mouse X", 0);
        in->set_axis("Mouse Y", 0);
        in->release_button("Fire1");
        in->release_button("Fire2");
    }
}

void Bot::before_frame() {
    Input* in = rt_.module<Input>();
    if (!in || !player_ || !camera_) return;
    const double now = rt_.time().time;
    const Vec3 here = player_->transform().position();
    const Vec3 eye = camera_->transform().position();
    const Vec3 fwd = camera_->transform().forward();
    float mx = 0, my = 0, vertical = 0, horizontal = 0;
    bool fire = false, run = false;

    // The pick button shows inside the task's area: hold it by tapping once.
    if (GameObject* pick = picked_ ? nullptr : pick_button_.get(rt_)) {
        if (UiModule* ui = rt_.module<UiModule>()) {
            if (watch_) watch_->before_input();
            picked_ = ui->tap(*pick);
            if (watch_) watch_->after_input();
        }
    }

    Target t;
    if (find_target(t)) {
        const float dist = glm::length(t.aim - eye);
        const float reach = t.enemy ? (head_shots_ ? 11.0f : 24.0f) : 14.0f;
        const bool engage = !t.walk_in && dist < reach && clear_line(eye, t.aim);
        if (engage) {
            float ye, pe;
            aim_at(eye, fwd, t.aim, ye, pe);
            mx = std::clamp(ye, -kMaxTurn, kMaxTurn) / sensitivity_;
            my = -std::clamp(pe, -kMaxTurn, kMaxTurn) / sensitivity_;
            // Inside the cone or, close up, on the head's own width.
            const float cone = std::max(kFireCone * 0.5f, std::min(kFireCone, 14.0f / dist));
            fire = std::abs(ye) < cone && std::abs(pe) < cone && !firing_;
            path_.clear();
        } else {
            if (path_goal_ != t.object || now >= replan_at_ || next_ >= path_.size()) {
                plan(here, t.walk_in ? t.aim : t.object->transform().position());
                path_goal_ = t.object;
                replan_at_ = now + 1.5;
            }
            // Skip the waypoints already reached.
            while (next_ < path_.size() &&
                   glm::length(Vec3{path_[next_].x - here.x, 0, path_[next_].z - here.z}) < 1.2f)
                ++next_;
            Vec3 goal = t.walk_in ? t.aim : t.object->transform().position();
            if (next_ < path_.size()) {
                std::size_t k = std::min(path_.size() - 1, next_ + 2);
                goal = path_[k];
            }
            Vec3 look = goal;
            look.y = eye.y;
            float ye, pe;
            aim_at(eye, fwd, look, ye, pe);
            mx = std::clamp(ye, -kMaxTurn, kMaxTurn) / sensitivity_;
            my = -std::clamp(pe, -kMaxTurn, kMaxTurn) / sensitivity_;
            vertical = std::abs(ye) < 40 ? 1.0f : 0.2f;
            run = std::abs(ye) < 20;
            if (now < unstick_until_) {
                horizontal = unstick_dir_;
                vertical = -0.5f;
                run = false;
            } else if (now >= stuck_check_) {
                if (glm::length(here - last_pos_) < 0.5f) {
                    unstick_until_ = now + 0.6;
                    unstick_dir_ = rt_.random().value() < 0.5f ? -1.0f : 1.0f;
                    replan_at_ = now;
                }
                last_pos_ = here;
                stuck_check_ = now + 1.5;
            }
        }
    }
    firing_ = fire;
    if (in != input_) {
        input_ = in;
        mouse_x_ = in->axis_id("Mouse X");
        mouse_y_ = in->axis_id("Mouse Y");
        vertical_ = in->axis_id("Vertical");
        horizontal_ = in->axis_id("Horizontal");
    }
    in->set_axis(mouse_x_, mx);
    in->set_axis(mouse_y_, my);
    in->set_axis(vertical_, vertical);
    in->set_axis(horizontal_, horizontal);
    if (fire)
        in->press_button("Fire1");
    else
        in->release_button("Fire1");
    if (run)
        in->press_button("Fire2");
    else
        in->release_button("Fire2");
}

}  // namespace sortie
