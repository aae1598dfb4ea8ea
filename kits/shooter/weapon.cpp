#include "kits/shooter/weapon.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kits/shooter/destroyable.h"
#include "kits/shooter/enemy.h"
#include "kits/shooter/hit_marker.h"
#include "kits/shooter/mission_link.h"
#include "kits/shooter/shot_effects.h"
#include "kits/weapons/player_motion.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/core/overlay.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"

namespace sortie {
namespace {

// The game clock is a sum of frame times; a due time that matches a frame boundary on paper must
// not slip a frame through rounding.
constexpr double kClockSlack = 1e-6;
// The gun's jump back at a shot settles with this time constant (seconds).
constexpr float kKickSettle = 0.06f;

bool auto_fire_target(const GameObject& o) {
    return o.compare_tag("Flesh") || o.compare_tag("metal");
}

}  // namespace

// ---- weapon ------------------------------------------------------------------------------------

void Weapon::bind(Binder<Weapon>& b) {
    b.field("damage", &Weapon::damage_);
    b.field("fireInterval", &Weapon::fire_interval_);
    b.field("range", &Weapon::range_);
    b.field("magazineSize", &Weapon::magazine_size_);
    b.field("reloadTime", &Weapon::reload_time_);
    b.field("ammo", &Weapon::ammo_);
    b.field("recoil", &Weapon::recoil_);
    b.field("camera", &Weapon::camera_);
    b.field("crosshair", &Weapon::crosshair_);
    b.field("hitMask", &Weapon::hit_mask_);
    b.field("audio", &Weapon::audio_);
    b.field("shotSound", &Weapon::shot_sound_);
    b.field("muzzleFlash", &Weapon::muzzle_flash_);
    b.field("flashTime", &Weapon::flash_time_);
    b.field("model", &Weapon::model_);
    b.field("reloadDip", &Weapon::reload_dip_);
    b.field("reloadTilt", &Weapon::reload_tilt_);
    b.field("reloadRoll", &Weapon::reload_roll_);
    b.field("kickBack", &Weapon::kick_back_);
    b.field("ammoText", &Weapon::ammo_text_);
    b.field("effects", &Weapon::effects_);
    b.field("hitMarker", &Weapon::hit_marker_);
    b.field("reloading", &Weapon::reloading_);
    b.method("Reload", &Weapon::Reload);
}

void Weapon::awake() {
    magazine_size_ = std::max(magazine_size_, 1);
    if (ammo_ < 0 || ammo_ > magazine_size_) ammo_ = magazine_size_;
    if (GameObject* m = model_.get()) {
        model_rest_position_ = m->transform().local_position();
        model_rest_rotation_ = m->transform().local_rotation();
    }
    if (GameObject* f = muzzle_flash_.get()) f->set_active(false);
}

void Weapon::on_enable() {
    // The HUD shows the gun in hand: a gun drawn shows its own rounds at once.
    show_ammo();
}

float Weapon::reload_progress() const {
    if (!reloading_) return 0;
    const double length = std::max(reload_time_, 0.0f);
    if (length <= 0) return 1;
    const double left = reload_done_ - time().time;
    return static_cast<float>(std::clamp(1 - left / length, 0.0, 1.0));
}

bool Weapon::flash_shown() const {
    const GameObject* f = muzzle_flash_.get();
    return f && f->active_self();
}

void Weapon::start() {
    input_ = runtime().module<Input>();
    physics_ = runtime().module<Physics>();
    for (Transform* t = &transform(); t && !player_; t = t->parent())
        if (t->game_object().compare_tag("Player")) player_ = &t->game_object();
    if (!player_) player_ = runtime().find_with_tag("Player");
    if (Image* c = crosshair_.get()) c->cross_fade_alpha(0, 0);
}

void Weapon::update() {
    if (reloading_ && time().time + kClockSlack >= reload_done_) {
        reloading_ = false;
        ammo_ = magazine_size_;
    }
    if (GameObject* f = muzzle_flash_.get(); f && f->active_self() && time().time >= flash_until_)
        f->set_active(false);
    bool wants = input_ && input_->get_button("Fire1");
    // The aim ray runs every frame auto-fire is on, whatever else happens: it keeps the
    // crosshair's colour current.
    if (MissionLink* mission = live_mission(runtime()); mission && mission->is_auto_fire())
        wants = aim_finds_target() || wants;
    if (wants) try_fire();
    pose_model();
    show_ammo();
}

// The gun in hand dips, tips its muzzle up and rolls onto its side over the reload, staying in
// view, and comes back as it ends; a shot jumps it back a little, settling at once.
void Weapon::pose_model() {
    GameObject* m = model_.get();
    if (!m) return;
    const float dip = reloading_ ? std::sin(reload_progress() * 3.14159265f) : 0.0f;
    const float since = static_cast<float>(time().time - last_shot_);
    const float kick = since >= 0 ? kick_back_ * std::exp(-since / kKickSettle) : 0.0f;
    m->transform().set_local_position(model_rest_position_ + Vec3(0, -reload_dip_ * dip, -kick));
    m->transform().set_local_rotation(model_rest_rotation_ *
                                      euler_to_quat({reload_tilt_ * dip, 0, reload_roll_ * dip}));
}

void Weapon::show_ammo() {
    Text* t = ammo_text_.get();
    if (!t || !is_active_and_enabled()) return;
    // Every gun the scene wakes writes here once; the one in hand keeps it right, frame by frame,
    // writing only when what it shows is not already there (formatted in place: no allocation).
    std::string_view want = "RELOADING";
    if (!reloading_) {
        if (ammo_ != counted_ammo_ || magazine_size_ != counted_magazine_) {
            const int n = std::snprintf(count_line_, sizeof count_line_, "%d / %d",
                                        static_cast<int>(ammo_), static_cast<int>(magazine_size_));
            count_length_ =
                n > 0 ? std::min(static_cast<std::size_t>(n), sizeof count_line_ - 1) : 0;
            counted_ammo_ = ammo_;
            counted_magazine_ = magazine_size_;
        }
        want = std::string_view(count_line_, count_length_);
    }
    if (t->text() != want) t->set_text(want);
}
void Weapon::on_gui(Overlay& overlay) {
    const Image* c = crosshair_.get();
    if (!c || !c->is_active_and_enabled()) return;
    const UiModule* ui = runtime().module<UiModule>();
    const RectTransform* r = c->rect_transform();
    if (!ui || !r) return;
    // The overlay counts its pixels from the top, the UI from the bottom.
    const UiRect at = r->screen_rect();
    const Vec2 centre = at.center();
    overlay.crosshair({centre.x, static_cast<float>(ui->screen_height()) - centre.y}, at.height,
                      c->color());
}

// The aim ray starts ahead of the camera by most of the camera's distance from the player's
// origin, so that it clears the player's own body.
bool Weapon::aim_finds_target() {
    if (!physics_) return false;
    const Transform& cam = camera_->transform();
    const Vec3 origin = cam.position();
    const Vec3 forward = cam.forward();
    float ahead = 0;
    if (GameObject* p = player_.get())
        ahead = 0.9f * glm::length(origin - p->transform().position());
    const auto hit = cast(origin + forward * ahead, forward);
    if (!hit) return false;  // the crosshair keeps its colour
    const bool target = auto_fire_target(hit->game_object());
    if (Image* c = crosshair_.get()) c->set_color(target ? Color::red() : Color::white());
    return target;
}

void Weapon::try_fire() {
    if (reloading_) return;
    if (ammo_ <= 0) {
        Reload();
        return;
    }
    if (time().time + kClockSlack < next_fire_) return;
    if (PlayerMotion* motion = find_player_motion(game_object());
        motion && motion->motion_running())
        return;
    fire();
}

void Weapon::fire() {
    GameObject& cam = *camera_;
    // Keep the rate whatever the frame length: held down, the next shot is due one interval after
    // this one was due, not after the frame that fired it; a fresh pull counts from now.
    const double interval = std::max(fire_interval_, 0.0f);
    const double now = time().time;
    next_fire_ = (next_fire_ + interval > now ? next_fire_ : now) + interval;
    --ammo_;
    ++shots_fired_;
    last_shot_ = now;
    if (physics_) {
        const Transform& t = cam.transform();
        const auto hit = cast(t.position(), t.forward());
        show_shot(t, hit);
        if (hit) deliver(*hit);
    } else {
        show_shot(cam.transform(), std::nullopt);
    }
    runtime().send_message(cam, "dorecoil", Arg::of(recoil_));
    if (AudioSource* a = audio_.get(); a && shot_sound_ && a->is_active_and_enabled())
        a->play_one_shot(shot_sound_);
    if (ammo_ <= 0) Reload();
}

// Characters are hit through their hit zones: a movement capsule (the player's own, an enemy's)
// does not stop a bullet. A ray that meets one goes on from just inside it, where the capsule
// no longer counts, to the zones within and whatever lies behind.
std::optional<RaycastHit> Weapon::cast(Vec3 origin, Vec3 direction) {
    constexpr int kMaxCapsules = 4;
    constexpr float kNudge = 1e-3f;
    const float len = glm::length(direction);
    if (!(len > 0)) return std::nullopt;
    const Vec3 dir = direction / len;
    const LayerMask mask = static_cast<LayerMask>(hit_mask_);
    float travelled = 0;
    for (int i = 0; i <= kMaxCapsules && travelled < range_; ++i) {
        auto hit = physics_->raycast(origin + dir * travelled, dir, range_ - travelled, mask,
                                     QueryTriggers::Ignore);
        if (!hit) return std::nullopt;
        hit->distance += travelled;
        if (!dynamic_cast<const CharacterController*>(hit->collider)) return hit;
        travelled = hit->distance + kNudge;
    }
    return std::nullopt;
}

void Weapon::show_shot(const Transform& cam, const std::optional<RaycastHit>& hit) {
    if (GameObject* f = muzzle_flash_.get()) {
        f->set_active(true);
        flash_until_ = time().time + std::max(flash_time_, 0.0f);
    }
    ShotEffects* fx = effects_.get();
    if (!fx) return;
    const Vec3 end = hit ? hit->point : cam.position() + cam.forward() * range_;
    const GameObject* f = muzzle_flash_.get();
    fx->tracer(f ? f->transform().position() : cam.position(), end);
    if (!hit) return;
    // Marks stay on what stands still: walls, roofs, the street. Whatever moves, breaks or bleeds
    // takes none.
    GameObject& o = hit->game_object();
    if (o.get_component<HitZone>() || o.get_component_in_parent<Destroyable>() ||
        o.get_component_in_parent<Enemy>() || hit->rigid_body())
        return;
    fx->mark(hit->point, hit->normal);
}

void Weapon::deliver(const RaycastHit& hit) {
    if (HitZone* zone = hit.game_object().get_component<HitZone>()) {
        const ShotResult r = zone->take_shot(damage_, hit.distance);
        if (r != ShotResult::NotAnEnemy) {
            if (HitMarker* m = hit_marker_.get()) {
                if (r == ShotResult::Kill) m->show(HitMark::Kill);
                if (r == ShotResult::HeadHit) m->show(HitMark::Head);
                if (r == ShotResult::Hit) m->show(HitMark::Hit);
            }
            return;
        }
    }
    runtime().send_message_upwards(hit.game_object(), "Damage", Arg::of(damage_));
}

void Weapon::Reload() {
    if (reloading_ || ammo_ >= magazine_size_) return;
    reloading_ = true;
    reload_done_ = time().time + std::max(reload_time_, 0.0f);
}

// ---- weapon set --------------------------------------------------------------------------------

void WeaponSet::bind(Binder<WeaponSet>& b) {
    b.field("weapons", &WeaponSet::weapons_);
    b.field("ownedKeyPrefix", &WeaponSet::owned_key_prefix_);
    b.field("ownedKeySuffix", &WeaponSet::owned_key_suffix_);
    b.field("ownedValue", &WeaponSet::owned_value_);
    // Setting it from code or the driver draws that gun, with Draw's refusals.
    b.property("current", &WeaponSet::current_, &WeaponSet::Draw);
    b.method("Draw", &WeaponSet::Draw);
}

bool WeaponSet::holds(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= weapons_.size()) return false;
    if (!weapons_[static_cast<std::size_t>(index)]) return false;
    // Gun 0 is every player's from the first start.
    if (index == 0) return true;
    // A flag counts only at exactly its value and type: an edited or damaged save owns nothing.
    const std::string key = owned_key_prefix_ + std::to_string(index) + owned_key_suffix_;
    return store().type_of(key) == StoreType::Int && store().get_int(key) == owned_value_;
}

Weapon* WeaponSet::current_weapon() const {
    if (current_ < 0 || static_cast<std::size_t>(current_) >= weapons_.size()) return nullptr;
    return weapons_[static_cast<std::size_t>(current_)].get();
}

void WeaponSet::start() {
    const int selected = store().get_int("SelectedGun");
    if (holds(selected)) {
        Draw(selected);
        return;
    }
    log("WeaponSet: gun " + std::to_string(selected) + " is not held; drawing gun 0");
    Draw(0);
}

void WeaponSet::Draw(int index) {
    if (!holds(index)) {
        log("WeaponSet: gun " + std::to_string(index) + " is not held; not drawn");
        return;
    }
    current_ = index;
    if (WeaponSelector* selector = get_component<WeaponSelector>()) {
        selector->SelectWeapon(index);
        return;
    }
    for (std::size_t i = 0; i < weapons_.size(); ++i)
        if (Weapon* w = weapons_[i].get())
            w->game_object().set_active(static_cast<int>(i) == index);
}

}  // namespace sortie
