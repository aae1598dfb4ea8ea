// The house-ad panels: pictures in turn on every opening, across runs through "Ad", the link of
// the picture on show, and the fixed panel's link and close.

#include <gtest/gtest.h>

#include "ads/change_ads.h"
#include "ads/custom_inter.h"
#include "game/registry.h"
#include "platform/core/test_support.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// Runs the panels in a full game runtime under one canvas. promotion() builds a closed panel,
// open() stands for one opening by the player, and stored() reads the turn that carries over
// between openings.
class HouseAds : public ::testing::Test {
protected:
    HouseAds() {
        register_game_types(game.types);
        add_game_modules(game.rt);  // the device records links and starts no opener
        canvas = &rt().create_object("Canvas");
        canvas->add_component<RectTransform>();
        canvas->add_component<Canvas>();
    }
    Runtime& rt() { return game.rt; }
    Device& device() { return *rt().module<Device>(); }

    // Takes at most 3 pictures, the size of sprites. Link i belongs to picture i, so a test can
    // tell from the link which picture was current.
    ChangeAds& promotion(std::size_t pictures) {
        GameObject& o = rt().create_child("Promo", canvas, canvas->scene());
        o.add_component<RectTransform>();
        o.add_component<Image>();
        auto& ads = o.add_component<ChangeAds>();
        for (std::size_t i = 0; i < pictures; ++i) {
            ads.AdImg.push_back(SpriteRef{&sprites[i]});
            ads.Url.push_back("https://example.com/game" + std::to_string(i));
        }
        // Switched off before the tree is woken, so on_enable() has not run yet: the first open()
        // is the first showing.
        o.set_active(false);
        rt().wake_tree(o);
        return ads;
    }
    // Opens the panel and answers the picture it shows.
    std::size_t open(ChangeAds& ads) {
        ads.game_object().set_active(true);
        const SpriteRef shown = ads.get_component<Image>()->sprite();
        // Closed again so that the next open() triggers on_enable() anew.
        ads.game_object().set_active(false);
        for (std::size_t i = 0; i < std::size(sprites); ++i)
            if (shown.asset == &sprites[i]) return i;
        // No valid index, so an unknown picture fails every comparison with 0, 1 or 2.
        return 99;
    }
    int stored() { return rt().store().get_int(keys::Ad); }

    // Declared before game and therefore destroyed after it: the panels hold pointers into this
    // array.
    Asset sprites[3] = {sprite("promo0"), sprite("promo1"), sprite("promo2")};
    static Asset sprite(const char* name) {
        Asset a;
        a.name = name;
        a.kind = "sprite";
        return a;
    }
    test::TestGame game;
    GameObject* canvas = nullptr;
};

TEST_F(HouseAds, PicturesComeInTurnAndTheLinkFollowsThePicture) {
    ChangeAds& ads = promotion(3);
    EXPECT_EQ(open(ads), 0u);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(ads.currentUrl, "https://example.com/game0");
    EXPECT_EQ(open(ads), 1u);
    EXPECT_EQ(open(ads), 2u);
    // The turn is left one past the last index, 2. It wraps only at the next opening, where 3 > 2
    // resets it to 0.
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(open(ads), 0u);  // the fourth opening starts over
    EXPECT_EQ(stored(), 1);
    ads.OpenURL();
    EXPECT_EQ(device().last_url(), "https://example.com/game0");
}

TEST_F(HouseAds, AStoredTurnPastTheListStartsOver) {
    // Far past the list, exactly one past its end (as a full round leaves it), and negative.
    for (int saved : {7, 3, -4}) {
        SCOPED_TRACE(saved);
        rt().store().set_int(keys::Ad, saved);
        ChangeAds& ads = promotion(3);
        EXPECT_EQ(open(ads), 0u);
        EXPECT_EQ(stored(), 1);
        rt().destroy(ads.game_object());
    }
}

TEST_F(HouseAds, OpeningBeforeAnyShowingOpensTheEmptyLink) {
    ChangeAds& ads = promotion(2);
    ads.OpenURL();
    EXPECT_EQ(device().opened_urls(), std::vector<std::string>{""});
}

TEST_F(HouseAds, CloseHidesTheGivenPanel) {
    ChangeAds& ads = promotion(2);
    // Opened first, because promotion() returns a hidden panel and the check below would pass
    // without CloseAd().
    ads.game_object().set_active(true);
    ads.CloseAd(&ads.game_object());
    EXPECT_FALSE(ads.game_object().active_self());

    GameObject& fixed = rt().create_child("Fixed", canvas, canvas->scene());
    auto& inter = fixed.add_component<CustomInter>();
    rt().wake_tree(fixed);
    // The space and quotes must reach the device unchanged: the link is passed on without
    // escaping.
    inter.OpenURL("https://example.com/other game?a=1&b='2'");
    EXPECT_EQ(device().last_url(), "https://example.com/other game?a=1&b='2'");
    inter.CloseAd(&fixed);
    EXPECT_FALSE(fixed.active_self());
    inter.CloseAd(nullptr);  // nothing named, nothing hidden
}

}  // namespace
}  // namespace sortie
