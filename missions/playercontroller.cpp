/*
 * Moves a first-person player and keeps its health, sounds, camera height and animation in step
 * with that movement. Each update derives a heading, lets either climb or walk fill moveDirection,
 * moves the capsule once, and then compares the ground contact with that of the frame before. The
 * steps share state such as speed, airTime, crouching and localvelocity, so their order matters:
 * several read what the previous frame left. Damage only lowers hitpoints; the death itself
 * happens inside a later update.
 */
#include "missions/playercontroller.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/modules/input.h"

namespace sortie {

namespace {

// Halves go to the even neighbour whatever the floating-point rounding mode is.
double round_half_even(double x) {
    const double r = std::round(x);
    // Halving, rounding and doubling always lands on an even number: 2.5 gives 2 * round(1.25) =
    // 2, and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
    return r;
}

// Short vectors become zero instead of being divided by almost nothing. Longer ones get length 1,
// so walking diagonally is no faster than walking straight, and a half-pushed stick moves at full
// speed.
Vec3 normalized_or_zero(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

}  // namespace

// Settings and references come first, then health and the working state of movement. The
// controller itself only reads climbladder, ladderposition, ladderforward and climbdirection, so
// they have to be supplied from outside before a climb.
void playercontroller::bind(Binder<playercontroller>& b) {
    b.field("respondstoInput", &playercontroller::respondstoInput);
    b.field("mycamera", &playercontroller::mycamera);
    b.field("jumpHeight", &playercontroller::jumpHeight);
    b.field("jumpinterval", &playercontroller::jumpinterval);
    b.field("regen", &playercontroller::regen);
    b.field("healthtext", &playercontroller::healthtext);
    b.field("hurtsounds", &playercontroller::hurtsounds);
    b.field("painflashtexture", &playercontroller::painflashtexture);
    b.field("recoilCamera", &playercontroller::recoilCamera);
    b.field("gravity", &playercontroller::gravity);
    b.field("normalspeed", &playercontroller::normalspeed);
    b.field("runspeed", &playercontroller::runspeed);
    b.field("crouchspeed", &playercontroller::crouchspeed);
    b.field("normalHeight", &playercontroller::normalHeight);
    b.field("crouchHeight", &playercontroller::crouchHeight);
    b.field("camerahighposition", &playercontroller::camerahighposition);
    b.field("cameralowposition", &playercontroller::cameralowposition);
    b.field("dampTime", &playercontroller::dampTime);
    b.field("climbspeed", &playercontroller::climbspeed);
    b.field("falldamage", &playercontroller::falldamage);
    b.field("falltreshold", &playercontroller::falltreshold);
    b.field("Deadplayer", &playercontroller::Deadplayer);
    b.field("weaponroot", &playercontroller::weaponroot);
    b.field("head", &playercontroller::head);
    b.field("mask", &playercontroller::mask);
    b.field("myAudioSource", &playercontroller::myAudioSource);
    b.field("myAudioSource2", &playercontroller::myAudioSource2);
    b.field("walkloop", &playercontroller::walkloop);
    b.field("runloop", &playercontroller::runloop);
    b.field("crouchloop", &playercontroller::crouchloop);
    b.field("climbloop", &playercontroller::climbloop);
    b.field("jumpclip", &playercontroller::jumpclip);
    b.field("landclip", &playercontroller::landclip);

    b.field("hitpoints", &playercontroller::hitpoints);
    b.field("maxhitpoints", &playercontroller::maxhitpoints);
    b.field("speed", &playercontroller::speed);
    b.field("crouching", &playercontroller::crouching);
    b.field("running", &playercontroller::running);
    b.field("canrun", &playercontroller::canrun);
    b.field("canrun2", &playercontroller::canrun2);
    b.field("canclimb", &playercontroller::canclimb);
    b.field("nextjump", &playercontroller::nextjump);
    b.field("airTime", &playercontroller::airTime);
    b.field("prevGrounded", &playercontroller::prevGrounded);
    b.field("nextcheck", &playercontroller::nextcheck);
    b.field("cameranextposition", &playercontroller::cameranextposition);
    b.field("forward", &playercontroller::forward);
    b.field("right", &playercontroller::right);
    b.field("moveDirection", &playercontroller::moveDirection);
    b.field("targetDirection", &playercontroller::targetDirection);
    b.field("targetVelocity", &playercontroller::targetVelocity);
    b.field("addVector", &playercontroller::addVector);
    b.field("localvelocity", &playercontroller::localvelocity);
    b.field("climbladder", &playercontroller::climbladder);
    b.field("ladderposition", &playercontroller::ladderposition);
    b.field("ladderforward", &playercontroller::ladderforward);
    b.field("climbdirection", &playercontroller::climbdirection);

    b.method("Damage", &playercontroller::Damage);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void playercontroller::awake() {
    cache_references();
}

// What is missing at creation is looked for again at start: a player put together by code may
// gain its capsule or kit scripts after this controller.
void playercontroller::cache_references() {
    // Each lookup runs only while its reference is empty, so calling this twice keeps what was
    // already found.
    GameObject& self = game_object();
    if (!capsule_) capsule_ = self.get_component<CharacterController>();
    if (!selector_) selector_ = self.get_component<WeaponSelector>();
    if (!look_) look_ = self.get_component<LookScript>();
    if (!weapon_animator_ && weaponroot) weapon_animator_ = weaponroot->get_component<Animator>();
    if (!head_animator_ && head) head_animator_ = head->get_component<Animator>();
    input_ = runtime().module<Input>();
    if (input_) {
        horizontal_ = input_->axis_id("Horizontal");
        vertical_ = input_->axis_id("Vertical");
    }
    physics_ = runtime().module<Physics>();
}

void playercontroller::start() {
    cache_references();
    // The speed must be set before the first frame, since climb and play_footsteps divide by it.
    speed = normalspeed;
    if (Graphic* flash = painflashtexture.get()) flash->cross_fade_alpha(0, 0);
    cameranextposition = camerahighposition;
}

// Optional references (sounds, texts, camera, kit scripts, animators) are skipped when they are
// missing, so a half-dressed player still moves; only the capsule is required, and its absence
// stops the frame at once (the runtime logs it once).
void playercontroller::update() {
    CharacterController& body = *capsule_;
    const float dt = time().delta;
    const double now = time().time;

    turn_heading();
    const float h = axis(horizontal_);
    const float v = axis(vertical_);
    // This is the velocity left by the previous frame's move, turned into the body's own axes so
    // that z means forwards. Footsteps, running and animation all judge by it.
    localvelocity = transform().inverse_transform_direction(body.velocity());

    // A climb begins only off the ground, and canclimb keeps the value take_posture last gave it
    // there, so a player who left the ground crouching does not climb.
    if (climbladder && !body.is_grounded() && canclimb)
        climb(v);
    else
        walk(body, h, v, now, dt);

    // Death is checked before the move, so damage from this frame's landing is acted on in the
    // next update.
    die_if_dead();
    const float camera_y = camera_height(dt);
    animate(body.is_grounded());
    // Only the height is replaced; x and z stay as other code set them.
    if (GameObject* cam = mycamera.get()) {
        Vec3 p = cam->transform().local_position();
        p.y = camera_y;
        cam->transform().set_local_position(p);
    }
    body.move(moveDirection * dt);
    // The contact is read again because the move has just changed it.
    ground_transitions(body.is_grounded(), now);

    if (hitpoints < maxhitpoints) hitpoints += regen * dt;
    show_health();
    // The flash grows as health drops on a fixed scale of 1000, whatever maxhitpoints is: 750
    // hitpoints fade it towards an alpha of 0.25, over half a second.
    if (Graphic* flash = painflashtexture.get())
        flash->cross_fade_alpha(1 - hitpoints / 1000, 0.5f);
}

// ---- steps of a frame --------------------------------------------------------------------------

void playercontroller::turn_heading() {
    // Without a camera the body's own yaw (which the look script turns) steers.
    const Transform& steer = mycamera ? mycamera->transform() : transform();
    // A view that did not turn since the last frame has the yaw it had then.
    const Quat turn = steer.rotation();
    // The comparison is bitwise, so any change in the rotation, however small, recomputes the yaw.
    if (!heading_known_ || std::memcmp(&turn, &heading_of_, sizeof turn) != 0) {
        heading_of_ = turn;
        heading_yaw_ = quat_to_yaw(turn);
        heading_known_ = true;
    }
    // Only the yaw is used, so looking up or down neither slows the player nor lifts it off the
    // ground.
    forward = heading_turn_({0, heading_yaw_, 0}) * kForward;
    // A quarter turn in the horizontal plane: forward (0, 0, 1) gives right (1, 0, 0).
    right = Vec3(forward.z, 0, -forward.x);
}

void playercontroller::climb(float v) {
    if (WeaponSelector* s = selector_.get()) s->set_hide_weapons(true);
    // Clearing the air time on every climbing frame means that a fall from the ladder is measured
    // from the moment of letting go.
    airTime = 0;
    crouching = false;

    if (AudioSource* main = myAudioSource.get()) {
        // Below a tenth of the current speed the player counts as hanging still, and the loop
        // stops.
        if (glm::length(localvelocity) / speed >= 0.1f) {
            main->set_clip(climbloop);
            if (!main->is_playing()) {
                main->set_loop(true);
                main->play();
            }
        } else {
            main->stop();
        }
    }

    const Vec3 offset = ladderposition - transform().position();
    // A unit pull towards the ladder holds the player on its line. Within 0.05 units it is
    // dropped, which avoids jitter around the target and normalizing a zero offset.
    addVector = glm::length(offset) > 0.05f ? glm::normalize(offset) : Vec3(0);
    if (LookScript* look = look_.get()) {
        look->set_climbing(true);
        look->set_ladder_facing(ladderforward);
    }
    // Only the sign of the vertical axis matters on a ladder.
    targetDirection = normalized_or_zero(climbdirection * v) + addVector;
    // The climb and the pull are added without normalizing again, so a player being drawn in while
    // climbing can move faster than climbspeed.
    moveDirection = targetDirection * climbspeed;
}

void playercontroller::walk(CharacterController& body, float h, float v, double now, float dt) {
    if (WeaponSelector* s = selector_.get()) s->set_hide_weapons(false);
    if (LookScript* look = look_.get()) look->set_climbing(false);
    targetDirection = targetVelocity = normalized_or_zero(right * h + forward * v);

    if (body.is_grounded()) {
        airTime = 0;
        // The crouch toggle comes before take_posture so that the new height applies in the same
        // frame.
        if (pressed("Crouch")) crouchcheck();
        take_posture(body);
        try_jump(now);
        play_footsteps();
    } else {
        airTime += dt;
        // Gravity builds up in moveDirection.y from frame to frame; on the ground the value is
        // kept until a jump replaces it.
        moveDirection.y -= gravity * dt;
        // Pushing the time forward on every airborne frame makes jumpinterval a wait after
        // landing: with 0.2, a last airborne frame at 5.0 allows the next jump after 5.2.
        nextjump = static_cast<float>(now + jumpinterval);
        if (AudioSource* main = myAudioSource.get()) main->pause();
    }
    choose_speed();
}

void playercontroller::take_posture(CharacterController& body) {
    const float h = crouching ? crouchHeight : normalHeight;
    // Unchanged shapes are left alone: a new shape makes the physics module re-place it.
    if (body.height() != h) body.set_height(h);
    // The centre sits at half the height, which keeps the foot of the capsule in place: a height
    // of 1.8 puts it at 0.9, a height of 1 at 0.5.
    const Vec3 centre(0, h / 2, 0);
    if (body.center() != centre) body.set_center(centre);
    canrun = canrun2 = canclimb = !crouching;
    cameranextposition = crouching ? cameralowposition : camerahighposition;
}

void playercontroller::try_jump(double now) {
    // The button is tested as held, so keeping it down jumps again after each landing once the
    // interval has passed.
    if (held("Jump") && now > nextjump) {
        nextjump = static_cast<float>(now + jumpinterval);
        moveDirection.y = jumpHeight;
        if (AudioSource* main = myAudioSource.get()) main->play_one_shot(jumpclip);
        set_jump_parameter(true);
        // A crouching player stands up for the jump when there is room.
        if (crouching) crouchcheck();
    } else {
        set_jump_parameter(false);
    }
}

void playercontroller::play_footsteps() {
    AudioSource* main = myAudioSource.get();
    if (!main) return;
    // With a speed of 4, moving slower than 0.4 counts as standing. Pausing instead of stopping
    // lets the loop go on from where it was.
    if (glm::length(localvelocity) / speed < 0.1f) {
        main->pause();
        return;
    }
    const ClipRef current = main->clip();
    // Exact comparison works because choose_speed copies these very fields into speed. It runs
    // after this step, so the clip follows the speed of the frame before.
    if (speed == runspeed) {
        if (current == walkloop || current == crouchloop) main->set_clip(runloop);
    } else if (speed == crouchspeed) {
        if (current == walkloop || current == runloop) main->set_clip(crouchloop);
    } else {
        main->set_clip(walkloop);
    }
    if (!main->is_playing()) {
        main->set_loop(true);
        main->play();
    }
}

void playercontroller::choose_speed() {
    const bool run = held("Fire2") && canrun && canrun2;
    // Running needs measured forward motion, not just the button, so a player pushing against a
    // wall, stepping sideways or backing up keeps the normal speed.
    if (run && localvelocity.z > 0.5f) {
        running = true;
        speed = runspeed;
    } else {
        running = false;
        speed = crouching ? crouchspeed : normalspeed;
    }
    // This runs in the air as well, which lets the player steer a jump. When input is ignored only
    // the horizontal part is cleared, and falling goes on.
    if (respondstoInput) {
        targetVelocity *= speed;
        moveDirection.x = targetVelocity.x;
        moveDirection.z = targetVelocity.z;
    } else {
        moveDirection.x = moveDirection.z = 0;
    }
}

void playercontroller::die_if_dead() {
    GameObject& self = game_object();
    // The second test keeps a player already marked as destroyed from leaving another body behind.
    if (hitpoints > 0 || self.destroyed()) return;
    // Without a body to leave behind the player still dies: the scene is missing its prefab,
    // and a player who cannot die would be worse.
    if (Deadplayer)
        runtime().instantiate(Deadplayer.name, transform().position(), transform().rotation());
    else
        log("playercontroller: no Deadplayer to spawn on \"" + self.name() + "\"");
    runtime().destroy(self);
}

float playercontroller::camera_height(float dt) const {
    const GameObject* cam = mycamera.get();
    if (!cam) return cameranextposition;
    // Each frame closes a share of the remaining gap: at a dt of 0.05 that is a fifth, so a gap of
    // 0.5 shrinks by 0.1, then by 0.08.
    return lerp(cam->transform().local_position().y, cameranextposition, dt * 4);
}

void playercontroller::animate(bool grounded) {
    const float moving = glm::length(localvelocity);
    Animator* weapon = weapon_animator_.get();
    Animator* head_anim = head_animator_.get();
    // One controller shared by both must not be damped twice a frame.
    if (head_anim == weapon) head_anim = nullptr;
    for (Animator* a : {weapon, head_anim}) {
        if (!a) continue;
        a->set_bool("grounded", grounded);
        a->set_float("speed", moving, dampTime, 0.1f);
    }
}

void playercontroller::set_jump_parameter(bool on) {
    // Unlike the damped speed in animate, a flag can be set twice on a shared animator without
    // effect.
    for (Animator* a : {weapon_animator_.get(), head_animator_.get()})
        if (a) a->set_bool("jump", on);
}

// Sounds and fall damage belong to the frame in which contact changes, found by comparing it with
// prevGrounded. airTime still holds the whole fall here, because walk clears it only on the next
// grounded frame. With a threshold of 1 and falldamage 20, a fall of 1.5 seconds costs 1.5 * 20 *
// 2 = 60.
void playercontroller::ground_transitions(bool grounded, double now) {
    AudioSource* second = myAudioSource2.get();
    if (prevGrounded && !grounded) {
        if (second) second->play_one_shot(jumpclip);
    } else if (!prevGrounded && grounded) {
        // A fall damage of 0 means no fall damage: no hurt sound and no kick either.
        if (airTime > falltreshold && falldamage > 0) Damage(airTime * falldamage * 2);
        const AudioSource* main = myAudioSource.get();
        if ((!main || !main->is_playing()) && now > nextcheck && second)
            second->play_one_shot(landclip);
        // Every landing restarts this wait, even a silent one, so quick hops do not repeat the
        // sound.
        nextcheck = static_cast<float>(now + 0.8);
    }
    prevGrounded = grounded;
}

void playercontroller::show_health() {
    Text* text = healthtext.get();
    if (!text) return;
    // The text shows a tenth of the hitpoints: 994 reads 99, and the half in 985 goes to the even
    // 98.
    double shown = round_half_even(static_cast<double>(hitpoints) / 10.0);
    // The limit keeps the fixed notation to at most 16 digits and a sign, so the length of the
    // line is bounded.
    shown = std::clamp(shown, -1e15, 1e15) + 0.0;  // + 0.0 turns -0 into 0
    // Health changes in steps far apart; formatting the same number every frame was a real
    // share of a mission's frame.
    if (!(shown == health_counted_)) {
        const auto res = std::to_chars(health_line_, health_line_ + sizeof health_line_, shown,
                                       std::chars_format::fixed, 0);
        health_length_ = static_cast<std::size_t>(res.ptr - health_line_);
        health_counted_ = shown;
    }
    text->set_text(std::string_view(health_line_, health_length_));
}

// ---- crouching and damage ----------------------------------------------------------------------

void playercontroller::crouchcheck() {
    // The ray starts at the player's position and looks 2.2 units up. Anything there apart from
    // the player's own colliders blocks the toggle in both directions, so crouching down is
    // refused under a low ceiling too. Without a physics module nothing blocks.
    bool blocked = false;
    if (physics_) {
        const Transform& self = transform();
        physics_->raycast_all(self.position(), kUp, hits_, 2.2f, static_cast<LayerMask>(mask),
                              QueryTriggers::Ignore);
        for (const RaycastHit& hit : hits_) {
            const Transform& t = hit.transform();
            if (&t == &self || t.is_child_of(self)) continue;
            blocked = true;
            break;
        }
    }
    if (!blocked) crouching = !crouching;
}

void playercontroller::Damage(float amount) {
    // A NaN would stay in hitpoints for good, and since it fails the test for being above zero, it
    // would kill the player on the next update.
    if (!std::isfinite(amount)) return;
    if (GameObject* cam = recoilCamera.get())
        runtime().send_message(*cam, "dorecoil", Arg::of(amount / 3));
    const AudioSource* main = myAudioSource.get();
    // The voice is skipped while the movement source plays and once health is already below zero.
    if ((!main || !main->is_playing()) && hitpoints >= 0) play_hurt_sound();
    hitpoints -= amount;
}

// The clip just played moves to slot 0, so the next hurt never repeats it. With one clip that
// clip plays every time; with none there is nothing to play.
void playercontroller::play_hurt_sound() {
    AudioSource* second = myAudioSource2.get();
    const int count = static_cast<int>(hurtsounds.size());
    if (!second || count == 0) return;
    // Slot 0 holds the last clip and is left out of the draw. With clips A, B, C, drawing index 2
    // plays C and leaves C, B, A.
    const int i = count == 1 ? 0 : runtime().random().range(1, count);
    second->set_clip(hurtsounds[static_cast<std::size_t>(i)]);
    second->set_pitch(0.9f + 0.1f * runtime().random().value());
    second->play();
    std::swap(hurtsounds[static_cast<std::size_t>(i)], hurtsounds[0]);
}

// ---- input -------------------------------------------------------------------------------------

float playercontroller::axis(Input::AxisId id) const {
    // Without an input module the axes read zero and the buttons count as up, so the player stands
    // still.
    return input_ ? input_->get_axis(id) : 0.0f;
}

bool playercontroller::held(const char* button) const {
    return input_ && input_->get_button(button);
}

bool playercontroller::pressed(const char* button) const {
    // True only in the frame the button goes down, so holding crouch toggles the posture once.
    return input_ && input_->get_button_down(button);
}

}  // namespace sortie
