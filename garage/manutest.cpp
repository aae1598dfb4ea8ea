/*
 * Keeps the index i, the saved vehicle key and the active truck object in step. The start hook
 * sets index and key to 0, and each nextTruck press moves all three one place along the cycle 0,
 * 1, 2, 0. Play swaps the main panel for the level panel, from which SelectLevel leads on to the
 * level scene.
 */
#include "garage/manutest.h"

#include "shell/saved_keys.h"

namespace sortie {

void ManuTest::bind(Binder<ManuTest>& b) {
    b.field("Truck1", &ManuTest::Truck1);
    b.field("Truck2", &ManuTest::Truck2);
    b.field("truck3", &ManuTest::truck3);
    b.field("MainPenal", &ManuTest::MainPenal);
    b.field("LevelPenal", &ManuTest::LevelPenal);
    b.field("Loading", &ManuTest::Loading);
    b.method("nextTruck", &ManuTest::nextTruck);
    b.method("Play", &ManuTest::Play);
    b.method("SelectLevel", &ManuTest::SelectLevel);
}

// The test menu never restores an earlier choice: the other two trucks stay as the scene has
// them.
void ManuTest::start() {
    store().set_int(keys::Vehicle, 0);
    i = 0;
    Truck1->set_active(true);
}

// Each case switches off both other trucks, not just the previous one, because start leaves those
// two as the scene has them.
void ManuTest::nextTruck() {
    Store& s = store();
    switch (i) {
        case 0:
            s.set_int(keys::Vehicle, 1);
            Truck2->set_active(true);
            Truck1->set_active(false);
            truck3->set_active(false);
            i = 1;
            return;
        case 1:
            s.set_int(keys::Vehicle, 2);
            truck3->set_active(true);
            Truck1->set_active(false);
            Truck2->set_active(false);
            i = 2;
            return;
        case 2:
            s.set_int(keys::Vehicle, 0);
            Truck1->set_active(true);
            Truck2->set_active(false);
            truck3->set_active(false);
            i = 0;
            return;
        default:
            ++i;
    }
}

void ManuTest::Play() {
    MainPenal->set_active(false);
    LevelPenal->set_active(true);
}

void ManuTest::SelectLevel(int level) {
    // Stored before the load is requested, so the level is already in the save when the next scene
    // starts.
    store().set_int(keys::Level, level);
    Loading->set_active(true);
    LevelPenal->set_active(false);
    runtime().load_scene(kLevelScene);
}

}  // namespace sortie
