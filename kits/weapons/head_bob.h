#pragma once
// The view's feel of walking: a gentle bob while the player walks or runs, and a dip when they
// land. It sits on the camera below the pitch object (whose height the movement controller
// keeps) and moves the camera only within it, so nothing else that reads the view is disturbed.
//
// The player may switch it off: the int key `settingKey` ("HeadBob") holds 0 for off, anything
// else (or no key at all) for on; the settings panel's toggle writes it (HeadBobSetting). With it
// off the view neither bobs nor dips.

#include <string>

#include "platform/core/binding.h"
#include "platform/core/runtime.h"

namespace sortie {

class PlayerMotion;
class Toggle;

inline constexpr const char* kHeadBobKey = "HeadBob";

class HeadBob : public Behaviour {
public:
    static void bind(Binder<HeadBob>& b);

    bool switched_on() const { return on_; }
    // The camera's offset from its rest place now.
    Vec3 offset() const { return offset_; }
    bool dipping() const;

    void start() override;
    void late_update() override;

private:
    std::string setting_key_ = kHeadBobKey;
    float bob_height_ = 0.035f;  // metres up and down, twice a stride
    float bob_side_ = 0.02f;     // metres side to side, once a stride
    float stride_ = 1.6f;        // metres walked per left-and-right pair of steps
    float min_speed_ = 0.5f;     // slower than this is standing
    float land_dip_ = 0.12f;     // metres the view drops at a hard landing
    float land_time_ = 0.3f;     // seconds to drop and come back
    float hard_landing_ = 0.6f;  // seconds in the air that give the full dip

    PlayerMotion* motion_ = nullptr;
    Vec3 rest_{0, 0, 0};
    Vec3 offset_{0, 0, 0};
    bool on_ = true;
    float phase_ = 0;
    float amount_ = 0;
    float air_time_ = 0;
    bool was_grounded_ = true;
    double dip_start_ = -1e9;
    float dip_depth_ = 0;
};

// On the settings panel's head-bob toggle: shows the saved choice when it starts and saves the
// player's change (Save, bound to the toggle's value change).
class HeadBobSetting : public Behaviour {
public:
    static void bind(Binder<HeadBobSetting>& b);
    void Save();
    void start() override;

private:
    std::string key_ = kHeadBobKey;
    bool loading_ = false;
};

}  // namespace sortie
