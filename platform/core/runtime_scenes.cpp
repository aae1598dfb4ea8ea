#include "platform/core/runtime.h"

#include <algorithm>
#include <limits>

#include "platform/core/scene_library.h"

// Scenes: loading by name and build index (at once, additively, in the background), unloading,
// the persistent scene, finding objects and instantiating prefabs.

namespace sortie {

// ---- scenes ----------------------------------------------------------------------------------

bool Runtime::scene_known(std::string_view name) const {
    return library_ && library_->build_index(name).has_value();
}

bool Runtime::load_scene(std::string_view name, LoadMode mode) {
    if (!scene_known(name)) {
        log_.write("Scene \"" + std::string(name) +
                   "\" couldn't be loaded because it is not in the build list");
        return false;
    }
    requests_.push_back(SceneRequest{std::string(name), mode, nullptr});
    return true;
}

bool Runtime::load_scene(int build_index, LoadMode mode) {
    const std::string* name = library_ ? library_->scene_at(build_index) : nullptr;
    if (!name) {
        log_.write("Scene with build index " + std::to_string(build_index) +
                   " couldn't be loaded because it is not in the build list");
        return false;
    }
    requests_.push_back(SceneRequest{*name, mode, nullptr});
    return true;
}

std::shared_ptr<AsyncLoad> Runtime::load_scene_async(std::string_view name, LoadMode mode) {
    if (!scene_known(name)) {
        log_.write("Scene \"" + std::string(name) +
                   "\" couldn't be loaded because it is not in the build list");
        return nullptr;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->scene_ = std::string(name);
    op->mode_ = mode;
    background_.push_back(op);
    return op;
}

void Runtime::advance_background_loads() {
    const float step = 0.9f / static_cast<float>(background_load_frames_);
    for (auto& op : background_) {
        if (op->queued_) continue;
        op->progress_ = std::min(0.9f, op->progress_ + step);
        if (op->progress_ >= 0.9f && op->allow_) {
            op->queued_ = true;
            requests_.push_back(SceneRequest{op->scene_, op->mode_, op});
        }
    }
    background_.erase(std::remove_if(background_.begin(), background_.end(),
                                     [](const auto& op) { return op->queued_; }),
                      background_.end());
}

void Runtime::apply_scene_requests() {
    if (requests_.empty()) return;
    std::vector<SceneRequest> reqs = std::move(requests_);
    requests_.clear();
    // Made ready for the scenes that go now; what they make ready goes to the next load.
    prepared_.clear();
    // The last replacing request wins; only the additive requests made after it follow it.
    std::size_t first = 0;
    for (std::size_t i = 0; i < reqs.size(); ++i)
        if (reqs[i].mode == LoadMode::Single) first = i;
    for (std::size_t i = first; i < reqs.size(); ++i) {
        if (build_scene(reqs[i].name, reqs[i].mode) && reqs[i].async) {
            reqs[i].async->progress_ = 1;
            reqs[i].async->done_ = true;
        }
    }
    // A good moment to fold the save's write-ahead log back: the frame is a load anyway.
    store_->checkpoint();
}

void Runtime::unload_scene(Scene& s) {
    s.loaded_ = false;
    // Subtrees that were never shown run no hook and no module knows them: they are not walked
    // now but set aside, whole, to be let go of in the frames after. Their handles read empty
    // and finds pass them over from the end of this unload, as if they had been let go of with
    // the rest; until then, destroy hooks reach them as they reach everything else.
    //
    // What an earlier frame set aside and no frame since had room for (loads frame after frame: a
    // test, a measure) goes first, as it would have gone in its own frame: the set-aside work
    // never piles up.
    if (!unshown_.empty() && unshown_frame_ != time_.frame)
        let_go_unshown(std::numeric_limits<std::size_t>::max());
    unshown_frame_ = time_.frame;
    const std::uint32_t outer = unloading_group_;
    unloading_group_ = s.group_;
    // Last root first; destroy hooks may add roots, so go on until none is left.
    while (!s.roots_.empty()) {
        for (std::size_t i = s.roots_.size(); i-- > 0;) {
            if (i >= s.roots_.size()) continue;
            GameObject& r = *s.roots_[i];
            if (r.leaving_) continue;
            if (set_aside(r)) {
                r.leaving_ = true;
                if (!s.needs_sweep_) {
                    s.needs_sweep_ = true;
                    sweep_scenes_.push_back(&s);
                }
                continue;
            }
            destroy_tree_now(r, true);
        }
        sweep_leavers();
    }
    unloading_group_ = outer;
    handles_.set_group_state(s.group_, HandleTable::GroupState::Gone);
    if (&s == survivors_.get()) {
        survivors_.reset();
        return;
    }
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() != &s) continue;
        if (active_ == &s) active_ = nullptr;
        scenes_.erase(it);
        break;
    }
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
}

bool Runtime::build_scene(const std::string& name, LoadMode mode) {
    if (mode == LoadMode::Single) {
        while (!scenes_.empty())
            unload_scene(*scenes_.front());
    }
    ++scenes_built_;
    built_this_frame_ = true;
    std::unique_ptr<StagedScene> staged = take_staged(name);
    std::unique_ptr<Scene> scene = staged ? std::move(staged->scene) : std::make_unique<Scene>();
    if (!staged) give_group(*scene);
    scene->name_ = name;
    scene->build_index_ = library_->build_index(name).value_or(-1);
    Scene& s = *scene;
    scenes_.push_back(std::move(scene));
    if (mode == LoadMode::Single || !active_) active_ = &s;
    std::vector<SceneProblem> problems;
    bool built = true;
    if (staged) {
        staging_ = true;
        staged->build->advance(std::numeric_limits<std::size_t>::max());
        staged->build->take();
        staging_ = false;
        // Listed in the order a fresh build lists them as it makes them.
        for (Component* c : staged->build->components())
            list_live(*c);
        problems = std::move(staged->build->problems());
    } else {
        built = library_->build(*this, name, s, problems);
    }
    for (const SceneProblem& p : problems)
        log_.write(p.to_string());
    if (!built) {
        unload_scene(s);
        return false;
    }
    s.loaded_ = true;
    // Roots may be added while waking (a root's awake creating an object); walk by index.
    std::vector<GameObject*> roots = s.roots_;
    for (GameObject* r : roots)
        if (!r->destroyed_) wake_tree(*r);
    return true;
}

// ---- building ahead --------------------------------------------------------------------------
//
// The slice sizes count work, never time: the runtime is deterministic and reads no clock.
// A slice of kAheadSteps plan steps costs 0.2 to 0.35 ms on a desktop core (a frame of a panel
// with its slice stays well inside the budget), and a mission's scenes take a few dozen slices:
// an outcome's banner and panel stay up for far more frames than that before the tap that
// loads. kReleaseUnits bounds in the same way what a frame lets go of.

std::unique_ptr<Runtime::StagedScene> Runtime::make_staged(std::string_view name) {
    if (!library_->has_clean_plan(*this, name)) return nullptr;
    auto scene = std::make_unique<Scene>();
    give_group(*scene);
    std::unique_ptr<PlanBuild> build = library_->plan_build(*this, name, *scene);
    if (!build) return nullptr;
    auto st = std::make_unique<StagedScene>();
    st->name = std::string(name);
    st->scene = std::move(scene);
    st->build = std::move(build);
    return st;
}

bool Runtime::build_ahead(std::string_view name) {
    if (!scene_known(name)) return false;
    for (auto it = staged_.begin(); it != staged_.end(); ++it) {
        if ((*it)->name != name) continue;
        // Hinted again: the last to be let go.
        std::rotate(it, it + 1, staged_.end());
        return true;
    }
    std::unique_ptr<StagedScene> st;
    for (auto it = prepared_.begin(); it != prepared_.end(); ++it) {
        if ((*it)->name != name) continue;
        st = std::move(*it);
        prepared_.erase(it);
        break;
    }
    if (!st) st = make_staged(name);
    if (!st) return false;
    staged_.push_back(std::move(st));
    ahead_unfinished_ = true;
    // A hint the next load misses is often right later (a Restart's city comes round again, the
    // menu is gone back to): staged builds are kept for later loads, the least lately hinted let
    // go beyond a few.
    while (staged_.size() > kStagedScenes) {
        dropping_.push_back(std::move(staged_.front()));
        staged_.erase(staged_.begin());
    }
    return true;
}

void Runtime::prepare_ahead(std::string_view name) {
    if (!scene_known(name)) return;
    for (const auto* list : {&staged_, &prepared_})
        for (const auto& st : *list)
            if (st->name == name) return;
    std::unique_ptr<StagedScene> st = make_staged(name);
    if (!st) return;
    prepared_.push_back(std::move(st));
    room_wanted_ = true;
}

// Room beyond what is free for every build made ready, all at once: the hints may come in one
// frame. A staged build still under way (hinted where allocating is fine, a menu's) goes on in
// the same frames and needs its room as well. The pool's draw is what earlier builds of each
// scene took; the tables grow by whole objects and components.
void Runtime::make_room_ahead() {
    room_wanted_ = false;
    component_pool::Tally need;
    std::size_t objects = 0, components = 0;
    auto count = [&](const StagedScene& st) {
        st.build->add_draw(need);
        objects += st.build->planned_objects();
        components += st.build->planned_components();
    };
    for (const auto& st : prepared_)
        count(*st);
    for (const auto& st : staged_)
        if (!st->build->finished()) count(*st);
    for (std::size_t k = 0; k < component_pool::kClasses; ++k)
        component_pool::reserve((k + 1) * component_pool::kGrain, need.blocks[k]);
    handles_.reserve_more(objects + components);
    if (free_objects_.size() + (objects_.capacity() - objects_.size()) < objects) {
        objects_.reserve(
            std::max(objects_.size() + objects - free_objects_.size(), 2 * objects_.capacity()));
        if (free_objects_.capacity() < objects_.capacity())
            free_objects_.reserve(objects_.capacity());
    }
    // Hints take from here into the staged list, which may pass its bound by one before the
    // oldest moves on to be let go.
    staged_.reserve(kStagedScenes + 1);
    dropping_.reserve(dropping_.size() + kStagedScenes + 1);
}

bool Runtime::build_ahead(int build_index) {
    const std::string* name = library_ ? library_->scene_at(build_index) : nullptr;
    return name && build_ahead(*name);
}

std::unique_ptr<Runtime::StagedScene> Runtime::take_staged(const std::string& name) {
    for (auto it = staged_.begin(); it != staged_.end(); ++it) {
        if ((*it)->name != name) continue;
        std::unique_ptr<StagedScene> st = std::move(*it);
        staged_.erase(it);
        return st;
    }
    return nullptr;
}

// A frame that loaded has had its share of building; the staged work waits for the next one.
void Runtime::advance_ahead() {
    if (built_this_frame_ || (!ahead_unfinished_ && dropping_.empty())) return;
    bool worked = false;
    std::size_t units = kReleaseUnits;
    while (!dropping_.empty() && units > 0) {
        StagedScene& st = *dropping_.front();
        units -= let_go(st, units);
        worked = true;
        if (st.released < st.build->objects().size()) break;
        dropping_.erase(dropping_.begin());
    }
    std::size_t steps = kAheadSteps;
    staging_ = true;
    for (auto& st : staged_) {
        if (steps == 0) break;
        if (st->build->finished()) continue;
        steps -= st->build->advance(steps);
        worked = true;
    }
    staging_ = false;
    // A build given less than the steps it was offered has finished; with steps left over,
    // every build was offered them.
    if (steps > 0) ahead_unfinished_ = false;
    if (worked) ++ahead_frames_;
}

// Nothing ever woke or listed these objects: they go without a hook, straight out of the pool.
std::size_t Runtime::let_go(StagedScene& st, std::size_t budget) {
    const std::vector<GameObject*>& objects = st.build->objects();
    std::size_t used = 0;
    while (used < budget && st.released < objects.size())
        used += let_go_unwoken(*objects[st.released++]);
    return used;
}

// An object nothing ever woke, its children gone or going their own way: out of the runtime's
// lists and straight out of the pool. Returns its units (1 and its components).
std::size_t Runtime::let_go_unwoken(GameObject& o) {
    const std::size_t units = 1 + o.components_.size();
    o.destroyed_ = true;
    o.leaving_ = true;
    for (auto& c : o.components_) {
        c->destroyed_ = true;
        unlist_live(*c);  // nothing to do for a staged build's: they were never listed
        unregister_object(*c);
    }
    unregister_object(o);
    const std::uint32_t index = o.pool_index_;
    objects_[index].reset();
    free_objects_.push_back(index);
    return units;
}

// The memory of what was destroyed goes a slice a frame, oldest last (order does not matter:
// destructors only free). A frame that loaded keeps its slice for the next.
void Runtime::release_memory() {
    std::size_t units = built_this_frame_ ? 0 : kReleaseUnits;
    units -= let_go_unshown(units);
    auto release = [&] {
        while (units > 0 && !releasing_.empty()) {
            units -= std::min(units, 1 + releasing_.back()->components_.size());
            releasing_.pop_back();
        }
    };
    release();
    if (releasing_.empty()) {
        // Swapped, so that both lists keep their room; steady play lets go within the frame.
        releasing_.swap(graveyard_);
        release();
    } else {
        for (auto& o : graveyard_)
            releasing_.push_back(std::move(o));
        graveyard_.clear();
    }
    // Loads frame after frame (a test, a measure) leave no frame to catch up in: beyond a
    // backlog, memory goes at once, as it did before it was spread.
    while (releasing_.size() > kReleaseBacklog)
        releasing_.pop_back();
}

std::size_t Runtime::let_go_unshown(std::size_t budget) {
    const std::size_t start = budget;
    while (budget > 0 && !unshown_.empty()) {
        const Unshown u = unshown_.back();
        // Its slot tells whether the subtree is still the one set aside: a destroy hook may have
        // moved it to a scene that stays.
        Object* o = handles_.slot_object(u.index, u.gen);
        if (o && handles_.group(u.index) == u.group &&
            !let_go_tree(*static_cast<GameObject*>(o), budget))
            break;
        unshown_.pop_back();
    }
    return start - budget;
}

// Children first, each taken off its parent's list once gone, so that a walk cut short by the
// budget goes on where it stopped. Nothing here woke: no hook, no module, only the runtime's own
// lists. The parent is never read: it may be gone.
bool Runtime::let_go_tree(GameObject& o, std::size_t& budget) {
    auto& children = o.transform_.children_;
    while (!children.empty()) {
        GameObject& k = *children.back()->object_;
        // One destroyed meanwhile went its own way; it only waits to be swept from this list.
        if (!k.leaving_ && !let_go_tree(k, budget)) return false;
        children.pop_back();
    }
    if (budget == 0) return false;
    budget -= std::min(budget, let_go_unwoken(o));
    return true;
}

void Runtime::check_scene(std::string_view name, std::vector<SceneProblem>& problems) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = std::string(name);
    library_->build(*this, name, *scene, problems);
    unload_scene(*scene);
    graveyard_.clear();
}

void Runtime::check_prefab(std::string_view name, std::vector<SceneProblem>& problems) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = "prefab " + std::string(name);
    library_->instantiate(*this, name, nullptr, scene.get(), problems);
    unload_scene(*scene);
    graveyard_.clear();
}

std::vector<Scene*> Runtime::loaded_scenes() const {
    std::vector<Scene*> out;
    if (survivors_) out.push_back(survivors_.get());
    for (const auto& s : scenes_)
        out.push_back(s.get());
    return out;
}

Scene* Runtime::find_scene(std::string_view name) const {
    if (survivors_ && survivors_->name_ == name) return survivors_.get();
    for (const auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

Scene& Runtime::survivors() {
    if (!survivors_) {
        survivors_ = std::make_unique<Scene>();
        survivors_->name_ = "persistent";
        survivors_->loaded_ = true;
        survivors_->survivors_ = true;
        give_group(*survivors_);
    }
    return *survivors_;
}

void Runtime::keep_across_loads(GameObject& o) {
    GameObject& root = o.transform_.root().game_object();
    Scene* from = root.scene_;
    if (root.leaving_) return;
    Scene& to = survivors();
    if (from == &to) return;
    if (from) {
        auto& roots = from->roots_;
        auto it = std::find(roots.begin(), roots.end(), &root);
        if (it != roots.end()) roots.erase(it);
    }
    root.scene_ = &to;
    to.roots_.push_back(&root);
    regroup(root, to.group_);
}

void Runtime::regroup(GameObject& root, std::uint32_t group) {
    auto tag = [&](GameObject& o) {
        handles_.set_group(o.handle_index_, group);
        for (auto& c : o.components_)
            handles_.set_group(c->handle_index_, group);
    };
    visit(root, tag);
}

GameObject* Runtime::find(std::string_view name_or_path) const {
    const auto slash = name_or_path.find('/');
    GameObject* found = nullptr;
    if (slash == std::string_view::npos) {
        for_each_object([&](GameObject& o) {
            if (!found && o.shown_ && o.name_ == name_or_path) found = &o;
        });
        return found;
    }
    const std::string_view head = name_or_path.substr(0, slash);
    const std::string_view rest = name_or_path.substr(slash + 1);
    auto in = [&](const Scene& s) {
        for (GameObject* r : s.roots_) {
            if (found || r->name_ != head) continue;
            Transform* t = r->transform_.find(rest);
            if (t && t->object_->shown_) found = t->object_;
        }
    };
    if (survivors_) in(*survivors_);
    for (const auto& s : scenes_)
        in(*s);
    return found;
}

GameObject* Runtime::find_with_tag(std::string_view tag) const {
    GameObject* found = nullptr;
    for_each_object([&](GameObject& o) {
        if (!found && o.shown_ && o.tag_ == tag) found = &o;
    });
    return found;
}

std::vector<GameObject*> Runtime::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for_each_object([&](GameObject& o) {
        if (o.shown_ && o.tag_ == tag) out.push_back(&o);
    });
    return out;
}

GameObject* Runtime::instantiate(std::string_view prefab, Vec3 position, Quat rotation,
                                 Transform* parent) {
    if (!library_) {
        log_.write("Cannot instantiate \"" + std::string(prefab) + "\": no scene library");
        return nullptr;
    }
    Scene* scene = parent ? parent->game_object().scene() : &ensure_scene();
    std::vector<SceneProblem> problems;
    GameObject* o = library_->instantiate(*this, prefab, parent ? &parent->game_object() : nullptr,
                                          scene, problems);
    for (const SceneProblem& p : problems)
        log_.write(p.to_string());
    if (!o) return nullptr;
    o->transform_.set_position(position);
    o->transform_.set_rotation(rotation);
    wake_tree(*o);
    return o;
}

}  // namespace sortie
