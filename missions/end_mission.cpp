/*
 * Each enable makes this controller the shared instance, shows the introduction view and schedules
 * DisableInfoCam by name, which brings up the arrow and the instructions and then stops the clock.
 */
#include "missions/end_mission.h"

#include "platform/core/binding.h"

namespace sortie {
namespace {
constexpr double kIntroTime = 3;  // game seconds of the introduction view
}  // namespace

ClassWide<Ref<EndMission>> EndMission::instance;

void EndMission::bind(Binder<EndMission>& b) {
    b.field("MissionStartInfoCam", &EndMission::MissionStartInfoCam);
    b.field("InstructionPenal", &EndMission::InstructionPenal);
    b.field("Player_Directional_Arrow", &EndMission::Player_Directional_Arrow);
    b.field("InstructionText", &EndMission::InstructionText);
    b.field("InfoText", &EndMission::InfoText);
    b.method("DisableInfoCam", &EndMission::DisableInfoCam);
}

EndMission* EndMission::live(Runtime& rt) {
    EndMission* e = instance.of(rt).get();
    // The handle can still yield an object already marked destroyed, so both checks are needed
    // before handing it out.
    return e && !e->destroyed() ? e : nullptr;
}

void EndMission::on_enable() {
    instance.of(runtime()) = Ref<EndMission>(this);
    MissionStartInfoCam->set_active(true);
    invoke("DisableInfoCam", kIntroTime);
}

void EndMission::DisableInfoCam() {
    Player_Directional_Arrow->set_active(true);
    InstructionText->set_text(InfoText);
    // The introduction's delay counts game time, so the clock may stop only now that it has run
    // out.
    runtime().set_time_scale(0);
    InstructionPenal->set_active(true);
}

}  // namespace sortie
