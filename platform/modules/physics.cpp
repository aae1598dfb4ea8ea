#include "platform/modules/physics_internal.h"

#include <cstring>

// The module: its lifetime, the registration of colliders and bodies, and keeping their shapes
// current.

namespace sortie {

// ---- module lifetime -----------------------------------------------------------------------

namespace {
// Trigger pairs touching at once: a mission's pickups, doors and zones around the player.
constexpr std::size_t kPairRoom = 64;
}  // namespace

Physics::Physics(Runtime& rt, float cell_size)
    : Module(rt), cell_size_(std::isfinite(cell_size) && cell_size > 0 ? cell_size : 4.0f) {
    for (int i = 0; i < kGridCount; ++i)
        grids_.emplace_back(cell_size_);
    for (Grid& g : grids_)
        for (auto& bucket : g.buckets)
            bucket.reserve(kBucketRoom);
    // Trigger pairs: the first touches of a mission must not grow the lists mid-fight.
    for (auto* pairs : {&pairs_, &found_, &next_pairs_, &ending_, &exit_queue_})
        pairs->reserve(kPairRoom);
    // Whatever was shown before the module was added joins now, bodies first so that colliders
    // find their rigs.
    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;
    rt.for_each_object([&](GameObject& o) {
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& c = o.component(i);
            if (auto* b = c.as<RigidBody>(); b && b->is_active_and_enabled()) bodies.push_back(b);
            if (auto* k = c.as<Collider>(); k && k->is_active_and_enabled()) colliders.push_back(k);
        }
    });
    for (RigidBody* b : bodies)
        add_body(*b);
    for (Collider* c : colliders)
        add_collider(*c);
}

Physics::~Physics() {
    for (Entry& e : entries_) {
        if (!e.live) continue;
        e.collider->physics_ = nullptr;
        e.collider->transform().set_watch_id(0);
    }
    for (RigidBody* b : bodies_) {
        b->physics_ = nullptr;
        b->colliders_.clear();
    }
}

void Physics::set_gravity(Vec3 g) {
    if (finite(g)) gravity_ = g;
}

// ---- registration --------------------------------------------------------------------------

void Physics::add_collider(Collider& c) {
    if (c.physics_ == this) return;
    std::uint32_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
        // Every slot may come free at once; the free list has room for them all from the
        // start, so that removing colliders in play never allocates.
        if (free_slots_.capacity() < entries_.capacity()) free_slots_.reserve(entries_.capacity());
        // So do a step's lists of moved colliders and a move's candidates: each holds a slot once.
        if (pending_.capacity() < entries_.capacity()) pending_.reserve(entries_.capacity());
        if (scratch_.capacity() < entries_.capacity()) scratch_.reserve(entries_.capacity());
    }
    Entry& e = entries_[slot];
    e = Entry{};
    e.collider = &c;
    e.object = &c.game_object();
    e.id = next_id_++;
    e.character = c.as<CharacterController>() != nullptr;
    e.live = true;
    // Colliders on one object chain from the transform's watch id (slot + 1).
    Transform& t = c.transform();
    e.next_on_object = static_cast<std::int32_t>(t.watch_id()) - 1;
    t.set_watch_id(slot + 1);
    c.physics_ = this;
    c.slot_ = slot;
    ++live_count_;
    refresh(slot);
    set_rig(slot, find_rig(c));
    // A new capsule carries the colliders below it.
    if (e.character) reattach_below(c.game_object());
    // It may be moved by code before the next step; the first query looks again.
    needs_full_sync_ = true;
}

void Physics::remove_collider(Collider& c) {
    if (c.physics_ != this) return;
    const std::uint32_t slot = c.slot_;
    // Its pairs end now; the exits are told once it is out of the world, so that queries made
    // from the hooks no longer find it.
    for (Pair& p : pairs_)
        if (!p.gone && (p.a == &c || p.b == &c)) end_pair(p, p.told);
    for (Pair& p : ending_)
        if (!p.gone && (p.a == &c || p.b == &c)) end_pair(p, p.told);
    Entry& e = entries_[slot];
    const bool character = e.character;
    if (e.body) Grid::erase_one(e.body->colliders_, slot);
    if (e.rig) drop_moving(slot);
    grids_[e.grid].erase(slot, e.cells);
    unchain(c.transform(), slot);
    e = Entry{};
    free_slots_.push_back(slot);
    --live_count_;
    c.physics_ = nullptr;
    if (character) reattach_below(c.game_object());
    drain_exits();
    if (depth_ == 0) compact_pairs();
}

void Physics::refresh_collider(Collider& c) {
    if (c.physics_ == this) refresh(c.slot_);
}

void Physics::add_body(RigidBody& b) {
    if (b.physics_ == this) return;
    b.physics_ = this;
    b.slot_ = static_cast<std::uint32_t>(bodies_.size());
    b.colliders_.clear();
    bodies_.push_back(&b);
    reattach_below(b.game_object());
}

void Physics::remove_body(RigidBody& b) {
    if (b.physics_ != this) return;
    RigidBody* last = bodies_.back();
    bodies_[b.slot_] = last;
    last->slot_ = b.slot_;
    bodies_.pop_back();
    b.physics_ = nullptr;
    // Its colliders fall back to a rig further up, or become static.
    while (!b.colliders_.empty()) {
        const std::uint32_t slot = b.colliders_.back();
        Object* rig = find_rig(*entries_[slot].collider);
        set_rig(slot, rig);
        if (entries_[slot].body == &b) b.colliders_.pop_back();  // never: find_rig skips b
    }
}

// The nearest body or capsule on the collider's object or above; on one object the body wins, so
// that a capsule on a body's object is that body's collider too.
Object* Physics::find_rig(Collider& c) const {
    for (Transform* t = &c.transform(); t; t = t->parent()) {
        GameObject& o = t->game_object();
        CharacterController* capsule = nullptr;
        for (std::size_t i = 0; i < o.component_count(); ++i) {
            Component& k = o.component(i);
            if (k.destroyed()) continue;
            if (auto* b = k.as<RigidBody>(); b && b->physics_ == this) return b;
            if (auto* cc = k.as<CharacterController>(); cc && cc->physics_ == this && !capsule)
                capsule = cc;
        }
        if (capsule) return capsule;
    }
    return nullptr;
}

void Physics::set_rig(std::uint32_t slot, Object* rig) {
    Entry& e = entries_[slot];
    if (e.rig == rig) return;
    if (e.body) Grid::erase_one(e.body->colliders_, slot);
    if (e.rig) drop_moving(slot);
    grids_[e.grid].erase(slot, e.cells);
    e.cells = {};
    e.rig = rig;
    e.body = dynamic_cast<RigidBody*>(rig);
    if (e.body) e.body->colliders_.push_back(slot);
    if (rig) {
        e.moving_index = static_cast<std::int32_t>(moving_.size());
        moving_.push_back(slot);
    }
    e.grid = grid_of(e);
    if (e.placed) e.cells = grids_[e.grid].insert(slot, e.box);
}

void Physics::unchain(Transform& t, std::uint32_t slot) {
    const auto s = static_cast<std::int32_t>(slot);
    const std::int32_t next = entries_[slot].next_on_object;
    std::int32_t head = static_cast<std::int32_t>(t.watch_id()) - 1;
    if (head == s) {
        t.set_watch_id(static_cast<std::uint32_t>(next + 1));
        return;
    }
    while (head >= 0) {
        Entry& e = entries_[static_cast<std::size_t>(head)];
        if (e.next_on_object == s) {
            e.next_on_object = next;
            return;
        }
        head = e.next_on_object;
    }
}

void Physics::drop_moving(std::uint32_t slot) {
    Entry& e = entries_[slot];
    const auto i = static_cast<std::size_t>(e.moving_index);
    const std::uint32_t last = moving_.back();
    moving_[i] = last;
    entries_[last].moving_index = e.moving_index;
    moving_.pop_back();
    e.moving_index = -1;
}

void Physics::reattach_below(GameObject& root) {
    for (std::uint32_t slot = 0; slot < entries_.size(); ++slot) {
        Entry& e = entries_[slot];
        if (!e.live) continue;
        if (e.object != &root && !e.object->transform().is_child_of(root.transform())) continue;
        set_rig(slot, find_rig(*e.collider));
    }
}

std::uint8_t Physics::grid_of(const Entry& e) {
    if (e.rig) return e.trigger ? kMovingTriggerGrid : kMovingSolidGrid;
    return e.trigger ? kTriggerGrid : kSolidGrid;
}

// ---- keeping shapes current ----------------------------------------------------------------

void Physics::refresh(std::uint32_t slot) {
    Entry& e = entries_[slot];
    e.layer_value = e.object->layer();
    e.layer = layer_bit(e.layer_value);
    e.collider->world_shape(e.shape);
    const Aabb was = e.box;
    e.box = geom::bounds(e.shape);
    e.trigger = e.collider->is_trigger_ && !e.character;
    const bool was_placed = e.placed;
    e.placed = geom::is_finite(e.box);
    const std::uint8_t grid = grid_of(e);
    if (was_placed && e.placed && e.cells.in && e.grid == grid) {
        // A box that did not move sits in its cells already, and its grid's area holds it.
        if (std::memcmp(&was, &e.box, sizeof was) == 0) return;
        if (grids_[grid].same_cells(e.cells, e.box)) {
            grids_[grid].grow(e.box);
            return;
        }
    }
    grids_[e.grid].erase(slot, e.cells);
    e.cells = {};
    e.grid = grid;
    if (e.placed) e.cells = grids_[grid].insert(slot, e.box);
}

// Moving colliders follow their transforms at once; static ones wait for the next step (or
// sync_transforms), as queries promise.
void Physics::take_moves() {
    runtime().take_moved([this](Transform& t) {
        for (auto s = static_cast<std::int32_t>(t.watch_id()) - 1; s >= 0;
             s = entries_[static_cast<std::size_t>(s)].next_on_object) {
            const auto slot = static_cast<std::uint32_t>(s);
            Entry& e = entries_[slot];
            if (e.rig) {
                refresh(slot);
            } else if (!e.pending) {
                e.pending = true;
                pending_.push_back(slot);
            }
        }
    });
}

void Physics::sync_static() {
    take_moves();
    for (std::uint32_t slot : pending_) {
        Entry& e = entries_[slot];
        if (!e.live || !e.pending) continue;  // removed, or its slot reused meanwhile
        e.pending = false;
        refresh(slot);
    }
    pending_.clear();
    needs_full_sync_ = false;
}

// The runtime's list of moved transforms must be empty before destroyed objects are freed.
void Physics::frame_end() {
    take_moves();
}

void Physics::prepare_query() {
    if (needs_full_sync_) {
        sync_static();
    } else {
        take_moves();
    }
}

void Physics::sync_transforms() {
    sync_static();
}

std::uint32_t Physics::next_stamp() {
    if (++stamp_ == 0) {
        for (Entry& e : entries_)
            e.stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

}  // namespace sortie
