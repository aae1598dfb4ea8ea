#pragma once
// The shooter kit's four hooks into the mission in play. The mission manager is a game class the
// kit cannot include, so it implements this interface and registers itself; the kit only ever
// reaches it through live_mission(runtime), which forgets it the moment its behaviour is destroyed.
//
//   class Level_Manager : public Behaviour, public MissionLink { ... };
//   set_live_mission(runtime(), this);   // when it becomes the shared instance

#include "platform/core/object.h"
#include "platform/core/runtime.h"
#include "platform/core/sequence.h"

namespace sortie {

class MissionLink {
public:
    // An enemy died (every death, whoever killed it).
    virtual void EnemyDead() = 0;
    // A player's shot killed an enemy through its head zone from less than kHeadShotRange units;
    // always called right after the EnemyDead of that death.
    virtual void HeadShot() = 0;
    // The fail sequence. The caller starts it as a timed sequence on an object of its own, so it
    // must not rely on the caller's object beyond what it captures.
    virtual Sequence Missionfailed() = 0;
    // Read by every drawn weapon every frame.
    virtual bool is_auto_fire() const = 0;

protected:
    ~MissionLink() = default;
};

// Makes `manager` the mission the kit reports to, replacing any earlier one; nullptr clears it.
// Returns false (and clears) when `manager` does not implement MissionLink. The registration
// belongs to the running game, so a new game starts with none.
bool set_live_mission(Runtime& rt, Behaviour* manager);
// The registered mission, or nullptr when none is registered or its behaviour was destroyed (or
// is about to be, at the end of this frame).
MissionLink* live_mission(Runtime& rt);
// The behaviour behind live_mission() (for the callback boundary's log lines), or nullptr.
Behaviour* live_mission_behaviour(Runtime& rt);

}  // namespace sortie
