// The chase camera: behind the car and above it, looking at it, easing after it through a turn.

#include "kits/vehicle/car_camera.h"

#include "kits/vehicle/vehicle_test_fixture.h"

namespace sortie::vehicle_testing {
namespace {

class ChaseCamera : public CarWorld {
protected:
    CarCamera* camera(CarController& target, bool enabled = true) {
        GameObject& o = build("ChaseCamera", {50, 50, 50});
        CarCamera& cam = o.add_component<CarCamera>();
        field<Ref<GameObject>>(cam, "target") = &target.game_object();
        cam.set_enabled(enabled);
        wake(o);
        return &cam;
    }
    static Vec3 behind(const CarController& c) {
        const Transform& t = c.transform();
        return t.position() - t.forward() * 6.5f + Vec3(0, 2.6f, 0);
    }
};

TEST_F(ChaseCamera, StartsBehindTheCarLookingAtIt) {
    ground();
    CarController& c = car({10, 0, 5}, CarSpec{}, nullptr, 90);
    CarCamera* cam = camera(c);
    const Transform& t = cam->transform();
    EXPECT_NEAR(glm::length(t.position() - behind(c)), 0, 1e-3f);
    const Vec3 to_car = glm::normalize(c.transform().position() + Vec3(0, 1, 0) - t.position());
    EXPECT_GT(glm::dot(t.forward(), to_car), 0.9999f);
}

// Through a turn the camera lags behind the car's new heading, then settles behind it; switched
// on later (the intro camera's hand-over) it is behind the car at once, not where it was left.
TEST_F(ChaseCamera, EasesThroughATurnAndSnapsWhenSwitchedOn) {
    ground();
    CarController& c = car({0, 0, -50});
    CarCamera* cam = camera(c);
    CarCamera* late = camera(c, false);
    step();
    input->set_axis("Vertical", 1);
    seconds(2);
    input->set_axis("Horizontal", 1);
    seconds(0.5f);
    const float lag = glm::length(cam->transform().position() - behind(c));
    EXPECT_GT(lag, 0.5f);
    input->set_axis("Horizontal", 0);
    input->set_axis("Vertical", 0);
    seconds(3);
    EXPECT_LT(glm::length(cam->transform().position() - behind(c)), 0.25f * lag);
    late->set_enabled(true);
    EXPECT_NEAR(glm::length(late->transform().position() - behind(c)), 0, 1e-3f);
}

}  // namespace
}  // namespace sortie::vehicle_testing
