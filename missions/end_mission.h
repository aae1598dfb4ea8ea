#pragma once
// The mission-start controller in each mission's level content: the introduction view for 3 s
// of game time, then the instruction panel with the game clock stopped until the player's OK
// (Level_Manager::oktoMissionInstruction).

#include <string>

#include "platform/core/class_info.h"
#include "platform/core/class_wide.h"
#include "platform/core/runtime.h"
#include "platform/modules/ui.h"

namespace sortie {

class EndMission : public Behaviour {
public:
    static void bind(Binder<EndMission>& b);
    // The most recently enabled controller, or nullptr when it is gone.
    static EndMission* live(Runtime& rt);
    static ClassWide<Ref<EndMission>> instance;

    Ref<GameObject> MissionStartInfoCam;
    Ref<GameObject> InstructionPenal;  // its OK button calls oktoMissionInstruction
    Ref<GameObject> Player_Directional_Arrow;
    Ref<Text> InstructionText;
    std::string InfoText;

    void DisableInfoCam();

    void on_enable() override;
};

}  // namespace sortie
