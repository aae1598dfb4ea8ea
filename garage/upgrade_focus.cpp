/*
 * Flies the car-view camera to one of five markers with an easing sequence. ButtonFocus turns a
 * name into a component and ResetToDefaultPosition takes the default; both go through fly_to,
 * which stops the earlier flight, so two never pull at the camera together. The orbit component
 * Cam_Move goes off for a focus and is switched on again by the reset, not by the end of a flight.
 */
#include "garage/upgrade_focus.h"

#include <stdexcept>
#include <string>

namespace sortie {
namespace {

// The match is exact, including case: "Rim" is found, while "rim" throws and ButtonFocus ends
// before it starts a new flight.
UpdateComponentType component_named(std::string_view name) {
    for (const auto& e : enum_names(UpdateComponentType{}))
        if (name == e.name) return e.value;
    throw std::invalid_argument("\"" + std::string(name) + "\" names no UpdateComponentType");
}

const char* name_of(UpdateComponentType type) {
    for (const auto& e : enum_names(UpdateComponentType{}))
        if (e.value == type) return e.name;
    return "?";
}

}  // namespace

void Upgrade_Focus::bind(Binder<Upgrade_Focus>& b) {
    b.field("CarViewCamera", &Upgrade_Focus::CarViewCamera);
    b.field("RimPosition", &Upgrade_Focus::RimPosition);
    b.field("BodyTexturePosition", &Upgrade_Focus::BodyTexturePosition);
    b.field("NamePlatePosition", &Upgrade_Focus::NamePlatePosition);
    b.field("defaultPosition", &Upgrade_Focus::defaultPosition);
    b.field("SirenPosition", &Upgrade_Focus::SirenPosition);
    b.field("Cam_Move", &Upgrade_Focus::Cam_Move);
    b.method("ButtonFocus", &Upgrade_Focus::ButtonFocus);
    b.method("ResetToDefaultPosition", &Upgrade_Focus::ResetToDefaultPosition);
}

// The orbit goes off first: a name that is no component leaves it off until the way back.
void Upgrade_Focus::ButtonFocus(const std::string& componentType) {
    Cam_Move->set_enabled(false);
    const UpdateComponentType type = component_named(componentType);
    fly_to(type);
    log(name_of(type));
}

void Upgrade_Focus::ResetToDefaultPosition() {
    fly_to(UpdateComponentType::Default);
    Cam_Move->set_enabled(true);
}

// The handle is not cleared when a flight ends, so the runtime is asked whether its sequence still
// runs.
bool Upgrade_Focus::focusing() const {
    return focusRoutine && runtime().sequence_running(focusRoutine);
}

void Upgrade_Focus::fly_to(UpdateComponentType type) {
    if (focusRoutine) stop_sequence(focusRoutine);
    focusRoutine = start_sequence(FocusCamera(type), "FocusCamera");
}

const Ref<GameObject>& Upgrade_Focus::viewpoint(UpdateComponentType type) const {
    switch (type) {
        case UpdateComponentType::Rim:
            return RimPosition;
        case UpdateComponentType::BodyTexture:
            return BodyTexturePosition;
        case UpdateComponentType::NamePlate:
            return NamePlatePosition;
        case UpdateComponentType::Siren:
            return SirenPosition;
        case UpdateComponentType::Default:
            break;
    }
    return defaultPosition;
}

// Eases in a little every frame and stops close to the marker, not on it: the orientation stays
// wherever the easing had got to.
Sequence Upgrade_Focus::FocusCamera(UpdateComponentType componentType) {
    // A reference to the field, with both transforms read anew each frame, so the flight follows a
    // marker that moves.
    const Ref<GameObject>& marker = viewpoint(componentType);
    for (;;) {
        Transform& cam = CarViewCamera->game_object().transform();
        const Transform& to = marker->transform();
        // Tested before the first move and on position alone: a camera already within 0.1 of the
        // marker does not turn to the marker's orientation.
        if (glm::distance(cam.position(), to.position()) < kArrived) break;
        // At 60 frames a second t is 6/60 = 0.1, so each frame covers a tenth of what is left.
        // From 1 m away the distance goes 0.9, 0.81 and so on, and drops under 0.1 after 22
        // frames.
        const float t = kEase * runtime().time().delta;
        cam.set_position_and_rotation(lerp(cam.position(), to.position(), t),
                                      slerp(cam.rotation(), to.rotation(), t));
        co_await next_frame();
        log("while");
    }
}

}  // namespace sortie
