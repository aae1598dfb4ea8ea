// The counting text, the timed activator, the canvas hider, the animation hider and the quit
// button.

#include "ui/animation_event.h"
#include "ui/closedemo.h"
#include "ui/disable_main_ui_canvas.h"
#include "ui/enable_game_object_in_hierarchy.h"
#include "ui/text_count.h"
#include "ui/widget_test_fixture.h"

namespace sortie {
namespace {

using widget_testing::WidgetGame;

class TimedWidgets : public WidgetGame {
protected:
    // A reward label holding `value`, with its tick, counting when `count` says.
    GameObject& counter(const std::string& value, bool count = true) {
        GameObject& o = element("Reward");
        o.add_component<Text>().set_text(value);
        auto& tick = o.add_component<AudioSource>();
        tick.set_clip(ClipRef{&tick_clip});
        // The tick has to be started by TextCount, not by the source waking up, or the is_playing
        // checks would prove nothing.
        tick.set_play_on_awake(false);
        o.add_component<TextCount>().count = count;
        // The text and the count flag are in place before the object wakes, because start takes
        // its limit from the text it finds.
        wake(o);
        return o;
    }
    static std::string shown(GameObject& o) { return o.get_component<Text>()->text(); }
    // The texts of the next `frames` frames.
    std::vector<std::string> run(GameObject& o, int frames) {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            step();
            out.push_back(shown(o));
        }
        return out;
    }
    // ClipRef is given this clip's address, so it lives in the fixture: a local in counter would
    // be gone while the tick plays.
    Asset tick_clip = Asset::clip("tick", 0.2f);
};

TEST_F(TimedWidgets, CountRunsUpFromFiftyBelowOneStepAFrameThenStopsTheTick) {
    test::quiet_log(rt());
    GameObject& o = counter("500");
    auto* tick = o.get_component<AudioSource>();
    // 500 - 50 = 450 is the first number, so 51 frames show 450 to 500. The frame that shows 500
    // does not finish the count: the tick plays on until the next late_update finds the counter at
    // 501.
    const std::vector<std::string> texts = run(o, 51);
    EXPECT_EQ(texts.front(), "450");
    EXPECT_EQ(texts[1], "451");
    EXPECT_EQ(texts.back(), "500");
    EXPECT_TRUE(tick->is_playing());
    EXPECT_TRUE(tick->loop());
    EXPECT_EQ(test::count_logged(rt(), "Counter Start : 500"), 1);
    step();
    EXPECT_EQ(shown(o), "500");
    EXPECT_FALSE(tick->is_playing());
    EXPECT_FALSE(tick->loop());
    EXPECT_FALSE(tick->enabled());
    EXPECT_EQ(o.get_component<TextCount>(), nullptr);
    // Gone: the label is the game's again.
    o.get_component<Text>()->set_text("1000");
    // Several frames pass, to show that no late_update writes 500 over the new text.
    step(3);
    EXPECT_EQ(shown(o), "1000");
}

TEST_F(TimedWidgets, SmallValuesAndNoCountingShowTheValueAtOnce) {
    struct Case {
        const char* value;
        bool count;
        const char* first;  // shown after the first frame
        int frames_to_value;
    };
    // 51 is the least value that counts: it starts at 51 - 50 = 1 and is reached in frame 51. For
    // 50 the counter starts at 50 + 50 = 100, already past the limit, so the first late_update
    // shows the value and finishes; 0 starts at 50 and does the same. With count false the counter
    // is not looked at.
    const Case cases[] = {
        {"51", true, "1", 51},
        {"50", true, "50", 1},
        {"0", true, "0", 1},
        {"500", false, "500", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GameObject& o = counter(c.value, c.count);
        // One frame more than the value needs, because a count that ran up to its value is removed
        // in the frame after.
        const std::vector<std::string> texts = run(o, c.frames_to_value + 1);
        EXPECT_EQ(texts.front(), c.first);
        EXPECT_EQ(texts[static_cast<std::size_t>(c.frames_to_value) - 1], c.value);
        EXPECT_EQ(o.get_component<TextCount>(), nullptr);
        rt().destroy(o);
    }
}

TEST_F(TimedWidgets, ATextThatIsNoNumberIsLeftAsItIs) {
    test::quiet_log(rt());
    // The empty text and "x" hold no digits to parse, "12 coins" stops at the space before the
    // end, and the last is above the 32-bit maximum of 2147483647.
    for (const char* text : {"", "12 coins", "x", "99999999999"}) {
        SCOPED_TRACE(text);
        GameObject& o = counter(text);
        // Removal is deferred, so late_update may still be called after start gave up. For "12
        // coins" Limit is already 12 by then, and only finished_ keeps it from replacing the text.
        step(3);
        EXPECT_EQ(shown(o), text);
        EXPECT_EQ(o.get_component<TextCount>(), nullptr);
        EXPECT_FALSE(o.get_component<AudioSource>()->is_playing());
        rt().destroy(o);
    }
}

class Activator : public TimedWidgets {
protected:
    EnableGameObjectInHierarchy& activator(GameObject* next, float delay) {
        GameObject& o = element("Panel");
        auto& a = o.add_component<EnableGameObjectInHierarchy>();
        a.Next = next;
        a.Delay = delay;
        // Hidden before it wakes, so that on_enable and its real-time wait begin when the test
        // shows the panel.
        o.set_active(false);
        wake(o);
        return a;
    }
    GameObject& hidden(const char* name) {
        GameObject& n = element(name);
        n.set_active(false);
        wake(n);
        return n;
    }
};

TEST_F(Activator, ShowsNextAfterItsDelayWithTheClockRunningOrStopped) {
    // At scale 0 the game-time call does not come due, so the real-time wait alone has to show
    // Next.
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        GameObject& next = hidden("Home");
        auto& a = activator(&next, 2);
        // The Ref reads as null once the behaviour is destroyed, where the plain reference would
        // dangle.
        Ref<EnableGameObjectInHierarchy> ref(&a);
        rt().set_time_scale(scale);
        a.game_object().set_active(true);
        // 1.9 seconds fall just short of the delay of 2; the further 0.2 make 2.1, just past it.
        seconds(1.9);
        EXPECT_FALSE(next.active_self());
        seconds(0.2);
        EXPECT_TRUE(next.active_self());
        step();
        EXPECT_FALSE(ref.get());  // done, it removed itself
        rt().set_time_scale(1);
    }
}

TEST_F(Activator, WithoutNextItOnlyRemovesItself) {
    test::quiet_log(rt());
    auto& a = activator(nullptr, 1);
    Ref<EnableGameObjectInHierarchy> ref(&a);
    a.game_object().set_active(true);
    // on_enable logs inside set_active, so the line is there before a frame has run.
    EXPECT_EQ(test::count_logged(rt(), "Yes its working"), 1);
    seconds(0.9);
    EXPECT_TRUE(ref.get());
    seconds(0.2);
    EXPECT_FALSE(ref.get());
}

TEST_F(TimedWidgets, CanvasHiderHidesTheCanvasOnEveryShowing) {
    GameObject& hud = element("HUD");
    wake(hud);
    GameObject& panel = element("Complete");
    panel.add_component<DisableMainUiCanvas>().MainUiCanvas = &hud;
    panel.set_active(false);
    wake(panel);
    EXPECT_TRUE(hud.active_self());
    // Two rounds show that the hiding is not a one-time act. The canvas is switched back on by
    // hand, as the hider never does that.
    for (int showing = 0; showing < 2; ++showing) {
        panel.set_active(true);
        EXPECT_FALSE(hud.active_self());
        panel.set_active(false);
        hud.set_active(true);
    }
}

TEST_F(TimedWidgets, AnimationHiderAndQuitButton) {
    GameObject& flash = element("Flash");
    auto& hider = flash.add_component<Animation_Event>();
    wake(flash);
    hider.DisableThis();
    EXPECT_FALSE(flash.active_self());

    GameObject& quit = element("Quit");
    auto& q = quit.add_component<closedemo>();
    wake(quit);
    // Checked beforehand, so that the request seen afterwards can only come from CloseDemo.
    EXPECT_FALSE(rt().module<Device>()->quit_requested());
    q.CloseDemo();
    EXPECT_TRUE(rt().module<Device>()->quit_requested());
}

}  // namespace
}  // namespace sortie
