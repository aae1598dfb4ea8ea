#pragma once
// The garage's focus buttons: each flies the car-view camera to the viewpoint of one component
// (rims, body, plate, siren) with the orbit switched off, and back to the default viewpoint with
// the orbit on again. At most one flight runs; a new one replaces it.

#include <array>
#include <string_view>

#include "garage/camera_move2.h"
#include "platform/core/binding.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"
#include "platform/modules/visuals.h"

namespace sortie {

enum class UpdateComponentType { Rim = 0, BodyTexture = 1, NamePlate = 2, Siren = 3, Default = 4 };
constexpr auto enum_names(UpdateComponentType) {
    using E = EnumName<UpdateComponentType>;
    return std::array{
        E{"Rim", UpdateComponentType::Rim}, E{"BodyTexture", UpdateComponentType::BodyTexture},
        E{"NamePlate", UpdateComponentType::NamePlate}, E{"Siren", UpdateComponentType::Siren},
        E{"Default", UpdateComponentType::Default}};
}

class Upgrade_Focus : public Behaviour {
public:
    static void bind(Binder<Upgrade_Focus>& b);

    Ref<Camera> CarViewCamera;
    Ref<GameObject> RimPosition;
    Ref<GameObject> BodyTexturePosition;
    Ref<GameObject> NamePlatePosition;
    Ref<GameObject> defaultPosition;
    Ref<GameObject> SirenPosition;
    Ref<CameraMove2> Cam_Move;

    // `componentType`: the exact name of an UpdateComponentType value.
    void ButtonFocus(const std::string& componentType);
    void ResetToDefaultPosition();

    // Whether a flight is under way.
    bool focusing() const;

    static constexpr float kArrived = 0.1f;  // metres from the marker that end a flight
    static constexpr float kEase = 6;        // of the frame time

private:
    Sequence FocusCamera(UpdateComponentType componentType);
    const Ref<GameObject>& viewpoint(UpdateComponentType type) const;
    void fly_to(UpdateComponentType type);

    SequenceHandle focusRoutine;
};

}  // namespace sortie
