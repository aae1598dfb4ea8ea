// The sliding panel: off-screen on every showing, a wait in game time, a glide by a fixed share
// per frame, and the close that sends it up out of view.

#include "ui/ui_slide_in.h"

#include "ui/widget_test_fixture.h"

namespace sortie {
namespace {

using widget_testing::WidgetGame;
using Side = UI_SlideIn::SlideType;

class SlideIn : public WidgetGame {
protected:
    static constexpr Vec2 kHome{30, -40};
    // On the fixture's 1920 x 1080 screen.
    static constexpr float kWidth = 1920, kHeight = 1080;

    UI_SlideIn& panel(Side side, float smooth, float delay, bool shown = true) {
        GameObject& o = element("Panel", kHome);
        auto& s = o.add_component<UI_SlideIn>();
        s.slideType = side;
        s.smooth = smooth;
        s.delayTime = delay;
        o.set_active(shown);
        wake(o);
        return s;
    }
    static Vec2 placed(const UI_SlideIn& s) {
        return s.get_component<RectTransform>()->anchored_position();
    }
};

TEST_F(SlideIn, EachSideStartsOneOffsetAwayThenGlidesAFixedSharePerFrame) {
    struct Case {
        Side side;
        Vec2 start;
    };
    const Case cases[] = {
        {Side::FromBottom, {kHome.x, kHome.y - kHeight}},
        {Side::FromTop, {kHome.x, kHome.y + kHeight}},
        {Side::FromLeft, {kHome.x - 5 * kWidth, kHome.y}},
        {Side::FromRight, {kHome.x + 5 * kWidth, kHome.y}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        UI_SlideIn& s = panel(c.side, 0.1f, 0);
        EXPECT_EQ(placed(s), c.start);
        EXPECT_EQ(s.home(), kHome);
        // The wait of 0 ends in the first frame, after that frame's move: the glide's first
        // step is the second frame's.
        step();
        EXPECT_EQ(placed(s), c.start);
        step();
        // 3 x 0.01 - 2 x 0.001 = 0.028 of the way.
        const Vec2 one = c.start + (kHome - c.start) * 0.028f;
        EXPECT_NEAR(placed(s).x, one.x, 0.05f);
        EXPECT_NEAR(placed(s).y, one.y, 0.05f);
        step(600);
        EXPECT_NEAR(placed(s).x, kHome.x, 0.01f);
        EXPECT_NEAR(placed(s).y, kHome.y, 0.01f);
        rt().destroy(s.game_object());
        step();
    }
}

TEST_F(SlideIn, TheGlideWaitsItsDelayInGameTime) {
    UI_SlideIn& s = panel(Side::FromBottom, 1, 0.5f);
    const Vec2 off = placed(s);
    rt().set_time_scale(0);
    seconds(2);  // a stopped clock holds the wait
    EXPECT_FALSE(s.gliding());
    EXPECT_EQ(placed(s), off);
    rt().set_time_scale(1);
    seconds(0.45);
    EXPECT_EQ(placed(s), off);
    seconds(0.1);
    // smooth 1: home on the first frame of the glide.
    EXPECT_TRUE(s.gliding());
    EXPECT_EQ(placed(s), kHome);
}

TEST_F(SlideIn, SmoothZeroStaysOffScreen) {
    UI_SlideIn& s = panel(Side::FromLeft, 0, 0);
    step(60);
    EXPECT_TRUE(s.gliding());
    EXPECT_EQ(placed(s), Vec2(kHome.x - 5 * kWidth, kHome.y));
}

TEST_F(SlideIn, EveryShowingStartsOverFromWhereItRests) {
    UI_SlideIn& s = panel(Side::FromTop, 1, 0.2f, false);
    GameObject& o = s.game_object();
    // Hidden before its delay is over: the pending glide goes with it.
    o.set_active(true);
    seconds(0.1);
    o.set_active(false);
    seconds(0.5);
    EXPECT_FALSE(s.gliding());
    // Shown again, it steps one more screen up from where it was left.
    const float left_at = placed(s).y;
    o.set_active(true);
    EXPECT_EQ(placed(s).y, left_at + kHeight);
    seconds(0.3);
    EXPECT_EQ(placed(s), kHome);
    o.set_active(false);
    o.set_active(true);
    EXPECT_EQ(placed(s).y, kHome.y + kHeight);
}

TEST_F(SlideIn, CloseSendsAVerticalPanelAboveTheScreenAndASidewaysOneNowhere) {
    UI_SlideIn& up = panel(Side::FromBottom, 1, 0);
    step();
    up.CloseWindow();
    step();
    EXPECT_EQ(placed(up), Vec2(kHome.x, 1.25f * kHeight));
    // The home height is gone: shown again, it heads for the closed height.
    up.game_object().set_active(false);
    up.game_object().set_active(true);
    EXPECT_EQ(placed(up).y, 0.25f * kHeight);
    step(2);
    EXPECT_EQ(placed(up).y, 1.25f * kHeight);

    UI_SlideIn& side = panel(Side::FromRight, 1, 0);
    step();
    side.CloseWindow();
    step();
    EXPECT_EQ(placed(side), kHome);
}

TEST_F(SlideIn, ItsSoundPlaysWhenTheGlideStarts) {
    Asset whoosh = Asset::clip("whoosh", 1);
    GameObject& o = element("Panel", kHome);
    auto& sound = o.add_component<AudioSource>();
    sound.set_clip(ClipRef{&whoosh});
    sound.set_play_on_awake(false);
    o.add_component<UI_SlideIn>().delayTime = 0.5f;
    wake(o);
    seconds(0.4);
    EXPECT_FALSE(sound.is_playing());
    seconds(0.2);
    EXPECT_TRUE(sound.is_playing());
}

}  // namespace
}  // namespace sortie
