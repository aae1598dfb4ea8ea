/*
 * Saved progress, coins and settings are read through store() and turned into enabled, shown or
 * hidden scene objects, and the player's choices are written back the same way. The environment
 * handlers go through select_mission(), which leaves a scene name that load_next_scenes() reads
 * later. In the shop SelectGun() sets IdGun, and PurchaseGun() and EquipGun() act on that index,
 * so a gun must be selected first. Purchases and coin grants both end in success_notice(), which
 * keeps the message sequence in success_.
 */
#include "menu/menu_manager.h"

#include "platform/core/binding.h"

#include <algorithm>
#include <stdexcept>

#include "ads/ads_script.h"
#include "kits/ads/ad_networks.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

using names::kMissionScene;
constexpr int kGunWithPanel = 5;  // mission 15 needs this gun first
constexpr int kMissionNeedingGun = 15;
constexpr int kLastChapter = 3;

void show(const Ref<GameObject>& o, bool on) {
    o->set_active(on);
}

// Hiding and showing at once restarts whatever the object plays as it appears.
void replay(const Ref<GameObject>& o) {
    o->set_active(false);
    o->set_active(true);
}

// Child element `i` of a scene object. A scene with fewer children stops the operation here,
// as a missing reference does.
GameObject& child(const Transform& t, std::size_t i) {
    if (i >= t.child_count())
        throw std::out_of_range(t.game_object().name() + " has no child element " +
                                std::to_string(i));
    return t.child(i).game_object();
}
// For a Transform argument both overloads match equally well and C++ prefers the plain function,
// so the call below does not recurse.
template <class R>
GameObject& child(const R& ref, std::size_t i) {
    return child(ref->transform(), i);
}

template <class T>
const T& at(const std::vector<T>& list, int i) {
    // The cast would turn -1 into a huge unsigned value, and the error would no longer show the
    // index asked for.
    if (i < 0) throw std::out_of_range("negative index " + std::to_string(i));
    return list.at(static_cast<std::size_t>(i));
}

// Five missions to a chapter: 0 to 4 give 0, 5 to 9 give 1, 10 to 14 give 2, and 15 upward gives
// 3.
int highest_chapter(int u) {
    if (u > 14) return 3;
    if (u > 9) return 2;
    if (u > 4) return 1;
    return 0;
}

}  // namespace

void Menu_Manager::bind(Binder<Menu_Manager>& b) {
    b.field("Loading", &Menu_Manager::Loading);
    b.field("MainPenal", &Menu_Manager::MainPenal);
    b.field("MainEnvObj", &Menu_Manager::MainEnvObj);
    b.field("ModeSelection", &Menu_Manager::ModeSelection);
    b.field("HighestMissionGlow", &Menu_Manager::HighestMissionGlow);
    b.field("UnlockPdrPenal", &Menu_Manager::UnlockPdrPenal);
    b.field("Chapters", &Menu_Manager::Chapters);
    b.field("Levels", &Menu_Manager::Levels);
    b.field("MissionSpecs", &Menu_Manager::MissionSpecs);
    b.field("MissionDescription", &Menu_Manager::MissionDescription);
    b.field("MissionDescriptionObj", &Menu_Manager::MissionDescriptionObj);
    b.field("VextaGameId", &Menu_Manager::VextaGameId);

    b.field("Guns", &Menu_Manager::Guns);
    b.field("GunsBtn", &Menu_Manager::GunsBtn);
    b.field("GunPrice", &Menu_Manager::GunPrice);
    b.field("GunSpecs", &Menu_Manager::GunSpecs);
    b.field("LowCashGunBtns", &Menu_Manager::LowCashGunBtns);
    b.field("IdGun", &Menu_Manager::IdGun);
    b.field("EquipBtn", &Menu_Manager::EquipBtn);
    b.field("GunDescription", &Menu_Manager::GunDescription);
    b.field("GunDescriptionObj", &Menu_Manager::GunDescriptionObj);
    b.field("GunStatus", &Menu_Manager::GunStatus);
    b.field("PurchaseGunConfirmation", &Menu_Manager::PurchaseGunConfirmation);
    b.field("PurchaseGunConfirmText", &Menu_Manager::PurchaseGunConfirmText);
    b.field("LowCashPenal", &Menu_Manager::LowCashPenal);
    b.field("SuccessFullMsg", &Menu_Manager::SuccessFullMsg);
    b.field("MoreCoinsPenal", &Menu_Manager::MoreCoinsPenal);
    b.field("CoinsText", &Menu_Manager::CoinsText);
    b.field("MusicToggle", &Menu_Manager::MusicToggle);
    b.field("SensitivitySlider", &Menu_Manager::SensitivitySlider);
    b.field("BtnReward", &Menu_Manager::BtnReward);
    b.field("CommentText", &Menu_Manager::CommentText);

    b.method("SelectSandCityLevel", &Menu_Manager::SelectSandCityLevel);
    b.method("SelectIdustrialLevel", &Menu_Manager::SelectIdustrialLevel);
    b.method("SelectMidCityLevel", &Menu_Manager::SelectMidCityLevel);
    b.method("SelectShipReckLevel", &Menu_Manager::SelectShipReckLevel);
    b.method("SelectBrazilLevel", &Menu_Manager::SelectBrazilLevel);
    b.method("SelectMissionBtn", &Menu_Manager::SelectMissionBtn);
    b.method("LoadNextScenes", &Menu_Manager::LoadNextScenes);
    b.method("BackToChapter", &Menu_Manager::BackToChapter);
    b.method("UpdateCoinsText", &Menu_Manager::UpdateCoinsText);
    b.method("SelectGun", &Menu_Manager::SelectGun);
    b.method("PurchaseGun", &Menu_Manager::PurchaseGun);
    b.method("EquipGun", &Menu_Manager::EquipGun);
    b.method("PlayClickSelectGun", &Menu_Manager::PlayClickSelectGun);
    b.method("GetFreeThousandCoins", &Menu_Manager::GetFreeThousandCoins);
    b.method("OnUserEarnedReward", &Menu_Manager::OnUserEarnedReward);
    b.method("CamSensitivity", &Menu_Manager::CamSensitivity);
    b.method("SetMusic", &Menu_Manager::SetMusic);
    b.method("OpenUrl", &Menu_Manager::OpenUrl);
}

// ---- menu start ------------------------------------------------------------------------------

void Menu_Manager::start() {
    Store& s = store();
    if (AdsScript* ads = AdsScript::live(runtime())) ads->HideBannerTopRight();
    // The clock may arrive stopped, and the delay in SelectMissionBtn() runs in game time, so it
    // would never end at scale 0.
    runtime().set_time_scale(1);
    if (AdNetworks* net = runtime().module<AdNetworks>(); net && !net->video_initialized())
        net->initialize_video(VextaGameId, false, nullptr);

    // Stored shifted, so that an absent key puts the slider in the middle.
    const int sensitivity = s.get_int(keys::Sensitivity);
    // Undoes the mapping of CamSensitivity(): stored 1 means position 0, 2 means position 2, and 0
    // or less means position 1. A stored 3 matches no branch and leaves the slider where the scene
    // put it.
    if (sensitivity <= 0)
        SensitivitySlider->set_value(1);
    else if (sensitivity == 1)
        SensitivitySlider->set_value(0);
    else if (sensitivity == 2)
        SensitivitySlider->set_value(2);

    // The key records muting, not music, so an absent key reads as 0 and sound is on.
    const bool muted = s.get_int(keys::Music) != 0;
    set_volume(muted ? 0.0f : 1.0f);
    MusicToggle->set_on(!muted);

    UpdateCoinsText();

    if (s.get_int(keys::IsMissionNext) == 1) {
        s.set_int(keys::IsMissionNext, 0);
        show(MainEnvObj, false);
        show(MainPenal, false);
        show(ModeSelection, true);
    }

    if (Device* d = runtime().module<Device>()) {
        d->set_pointer_lock(PointerLock::None);
        d->set_pointer_visible(true);
    }

    open_progress();
    // Written on each start, so SelectGun(0) takes its owned branch even when the save said 0.
    s.set_int(keys::GunPurchased(0), keys::kOwned);
}

// Closes every chapter and mission first, then opens them from 0 up, so the marks in the scene
// data do not matter. A saved 5 with enough levels opens missions 0 to 5 and chapters 0 and 1,
// with the glow on mission 5.
void Menu_Manager::open_progress() {
    for (const Ref<Button>& c : Chapters) {
        c->set_enabled(false);
        child(c, 0).set_active(true);
        child(c, 1).set_active(false);
    }
    for (const Ref<Button>& l : Levels) {
        l->set_enabled(false);
        child(l, 3).set_active(true);
    }

    // A damaged or edited save must not take the menu down: the display stays inside the
    // missions there are, and the key is left as it is for the mission scene to judge.
    const int saved = store().get_int(keys::UnlockLevel);
    // The size becomes an int before 1 is taken off, so an empty Levels gives -1 and not a huge
    // unsigned number. std::clamp needs an upper bound no less than the lower one, hence max(last,
    // 0) below.
    const int last = std::min<int>(keys::kLastMission, static_cast<int>(Levels.size()) - 1);
    const int u = std::clamp(saved, 0, std::max(last, 0));
    if (u != saved)
        log("Menu_Manager: UnlockLevel " + std::to_string(saved) + " shown as " +
            std::to_string(u));

    const int c = std::min(highest_chapter(u), kLastChapter);
    for (int k = 0; k <= c; ++k) {
        const Ref<Button>& ch = at(Chapters, k);
        ch->set_enabled(true);
        child(ch, 0).set_active(false);
        child(ch, 1).set_active(false);
    }
    child(at(Chapters, c), 1).set_active(true);

    for (int m = 0; m <= u; ++m) {
        const Ref<Button>& l = at(Levels, m);
        l->set_enabled(true);
        child(l, 3).set_active(false);
    }

    const Ref<Button>& top = at(Levels, u);
    Transform& glow = HighestMissionGlow->transform();
    glow.set_parent(&top->transform());
    glow.set_position(top->transform().position());
    show(HighestMissionGlow, true);
}

// Reads the balance back from the save, so callers must store TotalCoins before calling this.
void Menu_Manager::UpdateCoinsText() {
    const std::string coins = std::to_string(store().get_int(keys::TotalCoins));
    for (const Ref<Text>& t : CoinsText)
        t->set_text(coins);
}

// ---- mission selection and start ---------------------------------------------------------------

void Menu_Manager::select_mission(int i, std::string_view environment) {
    Store& s = store();
    // The keys outlive this scene, while SceneToload is what load_next_scenes() reads. A key saved
    // on an earlier visit therefore does not count as a pick.
    s.set_int(keys::SelectedLevel, i);
    s.set_string(keys::LoadedGameEnvironment, environment);
    SceneToload = environment;
    MissionDescription->set_text(at(MissionSpecs, i));
    replay(MissionDescriptionObj);
}

void Menu_Manager::SelectSandCityLevel(int i) {
    select_mission(i, names::kSandCity);
}

void Menu_Manager::SelectIdustrialLevel(int i) {
    // The check comes before select_mission(), so a refusal leaves the previous pick untouched.
    // The flag must equal kOwned exactly; a stored 2 is refused like 0.
    if (i == kMissionNeedingGun &&
        !keys::flag_is(store(), keys::GunPurchased(kGunWithPanel), keys::kOwned)) {
        show(UnlockPdrPenal, true);
        return;
    }
    select_mission(i, names::kIndustrail);
}

void Menu_Manager::SelectMidCityLevel(int i) {
    select_mission(i, names::kMid_West);
}

void Menu_Manager::SelectShipReckLevel(int i) {
    select_mission(i, names::kShipReck);
}

void Menu_Manager::SelectBrazilLevel(int i) {
    select_mission(i, names::kBrazil);
}

void Menu_Manager::SelectMissionBtn() {
    show(Loading, true);
    // Three seconds here and 0.5 + 1.5 + 3 in the sequence: at normal speed the scenes load about
    // 8 seconds after the press.
    invoke("LoadNextScenes", kLoadDelay);
}

void Menu_Manager::LoadNextScenes() {
    start_sequence(load_next_scenes(), "LoadNextScenes");
}

// Real time: the ads may pause the game clock while they play.
Sequence Menu_Manager::load_next_scenes() {
    show(Loading, true);
    // Seconds of loading panel go by before the loads: the mission is built in them.
    runtime().build_ahead(SceneToload);
    runtime().build_ahead(kMissionScene);
    co_await real_seconds(kInterstitialWait);
    // The ad manager is looked up anew after each wait, because it may have gone while the
    // sequence was suspended.
    if (AdsScript* ads = AdsScript::live(runtime())) ads->ShowInterstitial();
    co_await real_seconds(kBannerWait);
    if (AdsScript* ads = AdsScript::live(runtime())) ads->ShowBannerTopRight();
    co_await real_seconds(kScenesWait);
    // The mission scene goes only on top of an environment: without one it would sit on the
    // live menu (the name before any pick is in no build).
    if (!runtime().load_scene(SceneToload, LoadMode::Single)) {
        log("Menu_Manager: no environment scene \"" + SceneToload + "\"; pick a mission first");
        show(Loading, false);
        co_return;
    }
    // The order matters: a Single load replaces the scenes already there, so an environment loaded
    // second would throw the mission scene out.
    runtime().load_scene(kMissionScene, LoadMode::Additive);
}

void Menu_Manager::BackToChapter() {
    // Uses the saved gun, not IdGun, which may name a gun that was merely looked at.
    show(at(Guns, store().get_int(keys::SelectedGun)), true);
}

// ---- weapon shop ------------------------------------------------------------------------------

void Menu_Manager::SelectGun(int GunId) {
    Store& s = store();
    IdGun = GunId;
    GunDescription->set_text(at(GunSpecs, GunId));
    replay(GunDescriptionObj);

    // This loop only puts lock marks on. A mark comes off further down, for the owned gun being
    // shown.
    for (std::size_t n = 0; n < GunsBtn.size(); ++n)
        if (!keys::flag_is(s, keys::GunPurchased(static_cast<int>(n)), keys::kOwned))
            child(GunsBtn[n], 3).set_active(true);

    const bool owned = keys::flag_is(s, keys::GunPurchased(IdGun), keys::kOwned);
    if (owned) {
        EquipBtn->set_interactable(true);
        child(EquipBtn, 0).set_active(true);
    } else {
        GunStatus->set_text("locked");
    }
    for (const Ref<GameObject>& b : GunsBtn)
        child(b, 0).set_active(false);
    for (const Ref<GameObject>& g : Guns)
        show(g, false);

    if (owned) {
        show(at(Guns, GunId), true);
        child(at(GunsBtn, GunId), 3).set_active(false);
        GunStatus->set_text("Unlocked");
        child(at(GunsBtn, GunId), 0).set_active(true);
        return;
    }
    // EquipGun() stores IdGun without looking at ownership, so the button has to be off while a
    // locked gun is shown.
    EquipBtn->set_interactable(false);
    child(EquipBtn, 0).set_active(false);
    show(at(Guns, GunId), true);
    show(PurchaseGunConfirmation, true);
    child(at(GunsBtn, GunId), 0).set_active(true);
    PurchaseGunConfirmText->set_text("Unlock this weapon with " +
                                     std::to_string(at(GunPrice, IdGun)) + " coins?");
}

// A balance equal to the price is enough: 5000 coins for a price of 5000 leaves 0, while 4999 goes
// to the low-cash panel and writes nothing to the save.
void Menu_Manager::PurchaseGun() {
    Store& s = store();
    const std::int32_t price = at(GunPrice, IdGun);
    const std::int32_t coins = s.get_int(keys::TotalCoins);
    if (coins < price) {
        show(PurchaseGunConfirmation, false);
        for (const Ref<GameObject>& n : LowCashGunBtns)
            show(n, false);
        show(at(LowCashGunBtns, IdGun), true);
        show(LowCashPenal, true);
        return;
    }
    // Both keys are stored before the display calls: SelectGun() reads the flag to choose its
    // branch, and UpdateCoinsText() reads the reduced balance.
    s.set_int(keys::GunPurchased(IdGun), keys::kOwned);
    s.set_int(keys::TotalCoins, coins - price);
    SelectGun(IdGun);
    UpdateCoinsText();
    // The key is written directly, since EquipGun() would also hide the model that SelectGun() has
    // just shown.
    s.set_int(keys::SelectedGun, IdGun);
    show(PurchaseGunConfirmation, false);
    success_notice();
}

void Menu_Manager::EquipGun() {
    store().set_int(keys::SelectedGun, IdGun);
    for (const Ref<GameObject>& g : Guns)
        show(g, false);
}

void Menu_Manager::PlayClickSelectGun() {
    SelectGun(store().get_int(keys::SelectedGun));
    if (AdsScript* ads = AdsScript::live(runtime())) ads->ShowInterstitial();
}

// ---- coins ------------------------------------------------------------------------------------

// A reward never takes coins away: a richer player keeps the balance.
void Menu_Manager::grant(std::int32_t coins) {
    Store& s = store();
    // The grant is a floor, not a sum: with 1000 granted, 999 becomes 1000. Nothing is added, so a
    // balance near the int32 limit cannot overflow.
    s.set_int(keys::TotalCoins, std::max(s.get_int(keys::TotalCoins), coins));
    show(MoreCoinsPenal, false);
    UpdateCoinsText();
    success_notice();
}

void Menu_Manager::GetFreeThousandCoins() {
    grant(kFreeCoins);
}

void Menu_Manager::OnUserEarnedReward() {
    CommentText->set_text("Watch Ad");
    BtnReward->set_interactable(true);
    grant(kVideoCoins);
}

void Menu_Manager::success_notice() {
    // A second grant while the message is up shows it for its own full time.
    if (success_) stop_sequence(success_);
    success_ = start_sequence(show_success(), "SuccessFullMsg");
}

Sequence Menu_Manager::show_success() {
    show(SuccessFullMsg, true);
    // Real time lets the message end while the game clock is stopped. If success_notice() stops
    // the sequence here, the hide below does not run and the panel stays up.
    co_await real_seconds(kSuccessTime);
    show(SuccessFullMsg, false);
}

// ---- settings ---------------------------------------------------------------------------------

void Menu_Manager::SetMusic() {
    if (MusicToggle->on()) {
        store().set_int(keys::Music, 0);
        set_volume(1);
    } else {
        set_volume(0);
        store().set_int(keys::Music, 1);
    }
}

void Menu_Manager::CamSensitivity() {
    const float v = SensitivitySlider->value();
    // Exact comparison works because 0, 1 and 2 have exact float values. Any value between them
    // stores nothing.
    if (v == 2)
        store().set_int(keys::Sensitivity, 2);
    else if (v == 0)
        store().set_int(keys::Sensitivity, 1);
    else if (v == 1)
        store().set_int(keys::Sensitivity, 0);
}

void Menu_Manager::OpenUrl(const std::string& str) {
    if (Device* d = runtime().module<Device>()) d->open_url(str);
}

void Menu_Manager::set_volume(float v) {
    // Without an audio module this does nothing, yet SetMusic() still saves the choice for the
    // next start.
    if (Audio* a = runtime().module<Audio>()) a->set_master_volume(v);
}

}  // namespace sortie
