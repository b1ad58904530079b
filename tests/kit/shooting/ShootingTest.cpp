// The shooting kit on real physics: bullets that drop and never tunnel, the gun's magazine and reload, the
// fire control under the game's rules, the bullet camera and enemy soldiers.

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"
#include "shooting/ShootingRules.h"
#include "shooting/Surface.h"

#include "audio/AudioClip.h"
#include "audio/SoundScape.h"

#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include "core/Runtime.h"
#include "graphics/Graphics.h"
#include "render/InputState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace qs;
using namespace qs::kit;

namespace {

// Fires real Gun shots in a stepped Runtime with a PhysicsWorld and checks what they strike, how
// the gun counts rounds, and what the camera, effects and sounds make of each shot. The fixture
// builds the scene from box walls, whose receivers record each strike, and guns that share one
// bullet template. A test then advances time in fixed frames, so the frame counts stand for
// distances flown and intervals waited. Input, visual effects, the last strike and the bullet
// camera's switch are reached outside the fixture, so tests clear or restore what they depend on.
class CountingReceiver : public HitReceiver {
public:
    int hits = 0;
    Vec3 lastPoint{};
    float lastDistance = 0;
    // The distance runs from where the bullet started to the point struck, so it checks the
    // bullet's origin as well as the hit. The base handler still runs afterwards, so the receiver
    // behaves as a plain HitReceiver apart from the record it keeps.
    void OnHit(const RaycastHit& hit, Bullet& bullet) override {
        ++hits;
        lastPoint = hit.point;
        lastDistance = distance(bullet.origin(), hit.point);
        HitReceiver::OnHit(hit, bullet);
    }
};

// The game's side of the kit, reduced to switches a test can flip between frames and counters it
// can read. A pull is counted whether or not mayShoot() then allows the shot, which lets a test
// tell a refused trigger from an idle one.
struct TestRules : ShootingRules {
    int pulls = 0, afterShots = 0;
    bool shoot = true, locked = false, engage = true;
    void triggerPulled() override { ++pulls; }
    bool mayShoot() override { return shoot; }
    void afterShot(Gun&) override { ++afterShots; }
    bool timeScaleLocked() override { return locked; }
    bool soldiersEngage() override { return engage; }
};

struct ShootingTest : ::testing::Test {
    Runtime rt;
    // Built on rt, so it must stay declared after it: members are constructed in this order and
    // destroyed in reverse.
    PhysicsWorld world{rt};
    GameObject* bulletTemplate = nullptr;

    // Input is reached through a free function and not through the fixture, so presses left by an
    // earlier test are cleared before the first frame.
    void SetUp() override {
        gameInput().clear();
        rt.addSystem(&inputFrameEnd);
        bulletTemplate = rt.createObject("Bullet");
        bulletTemplate->addComponent<Bullet>()->Damage = 40;
        // Switched off once its Bullet is set up: it is the pattern guns point to through
        // `bullet`, not a bullet of the scene.
        bulletTemplate->setActive(false);
    }
    InputFrameEnd inputFrameEnd;

    // `size` is the full extent and `at` the centre, so a wall at height 1 that is 4 high spans -1
    // to 3.
    CountingReceiver* wall(Vec3 at, Vec3 size, const std::string& tag = "Untagged") {
        GameObject* w = rt.createObject("Wall");
        w->setTag(tag);
        w->transform().setPosition(at);
        w->addComponent<BoxCollider>()->setSize(size);
        return w->addComponent<CountingReceiver>();
    }
    // The speed is written to the shared template, not to this gun, so with two guns in a test the
    // later call would set the speed for both. The half-second interval is what later waits of 16
    // frames (0.53 s) are meant to outlast.
    Gun* gun(Vec3 at, float speed = 900) {
        GameObject* g = rt.createObject("Gun");
        g->transform().setPosition(at);
        Gun* gun = g->addComponent<Gun>();
        gun->bullet = bulletTemplate;
        bulletTemplate->getComponent<Bullet>()->muzzleVelocity = speed;
        gun->fireInterval = 0.5f;
        return gun;
    }
    // At the default step 30 frames are one second of stepped time. A coarse step is deliberate in
    // the tunnelling test, where a bullet crosses many metres between frames.
    void frames(int n, float dt = 1.0f / 30) {
        for (int i = 0; i < n; ++i)
            rt.step(dt);
    }
};

// The wall is 1 cm thick while the bullet moves some 30 m a frame, so checking only its position
// at each frame would miss it. The hit must come from the path swept between frames.
TEST_F(ShootingTest, FastBulletStrikesAThinWallWithoutPassingThrough) {
    CountingReceiver* target = wall({0, 1, 100}, {4, 4, 0.01f});
    Gun* g = gun({0, 1, 0});
    ASSERT_NE(g->Shoot(), nullptr);
    EXPECT_EQ(Bullet::inFlight(), 1);
    frames(10); // 30 m per frame at 900 m/s
    EXPECT_EQ(target->hits, 1);
    // The near face lies at 99.995, half the thickness before the centre, so the tolerance of 2 cm
    // covers it.
    EXPECT_NEAR(target->lastPoint.z, 100, 0.02f);
    EXPECT_NEAR(target->lastDistance, 100, 0.05f);
    EXPECT_EQ(Bullet::inFlight(), 0);
}

TEST_F(ShootingTest, BulletsDropUnderGravityAndAimingAllowsForIt) {
    // A small plate at muzzle height 300 m away: a flat shot falls below it, an aimed one hits it.
    CountingReceiver* plate = wall({0, 1, 300}, {0.3f, 0.3f, 0.05f});
    // Stands 0.2 m behind the plate and reaches from -0.8 up to 0.8, just under the plate's lower
    // edge at 0.85. A bullet passing beneath the plate therefore lands here, and the strike proves
    // that it fell short in height rather than vanished.
    CountingReceiver* below = wall({0, 0, 300.2f}, {4, 1.6f, 0.05f});
    GameObject* rig = rt.createObject("Rig");
    Gun* g = gun({0, 1, 0}, 600);
    // The gun hangs under the rig that carries the FireControl, so turning the rig to aim turns
    // the muzzle with it.
    g->gameObject().transform().setParent(&rig->transform());
    auto* fc = rig->addComponent<FireControl>();
    frames(1);
    g->Shoot();
    frames(40);
    EXPECT_EQ(plate->hits, 0);
    EXPECT_EQ(below->hits, 1);
    EXPECT_LT(below->lastPoint.y, 0.85f); // about 1.2 m of drop over 0.5 s

    rt.step(1.0f); // past the fire interval
    fc->aimAt({0, 1, 300});
    ASSERT_NE(g->Shoot(), nullptr);
    frames(40);
    EXPECT_EQ(plate->hits, 1);
}

TEST_F(ShootingTest, MagazineFireIntervalAndReload) {
    Gun* g = gun({0, 1, 0});
    g->magazineCapacity = 2;
    g->ammoInMagazine = 2;
    g->spareAmmo = 3;
    g->reloadTime = 1;
    frames(1);
    EXPECT_NE(g->Shoot(), nullptr);
    EXPECT_EQ(g->Shoot(), nullptr); // within the fire interval
    // 16 frames are 0.53 s, just past the 0.5 s interval, so the second and last round can go.
    frames(16);
    EXPECT_NE(g->Shoot(), nullptr);
    EXPECT_EQ(g->ammoInMagazine, 0);
    EXPECT_TRUE(g->reloading()); // an empty magazine reloads by itself
    // Another 0.53 s: the fire interval is over but the 1 s reload is not, so the refusal that
    // follows comes from the reload alone. The next 16 frames bring the total to 1.07 s and finish
    // it.
    frames(16);
    EXPECT_EQ(g->Shoot(), nullptr);
    frames(16);
    EXPECT_FALSE(g->reloading());
    EXPECT_EQ(g->ammoInMagazine, 2);
    // The reload moved two of the three spare rounds into the empty magazine, leaving one.
    EXPECT_EQ(g->spareAmmo, 1);
}

TEST_F(ShootingTest, FireControlFollowsTheRulesEveryFrameTheTriggerIsHeld) {
    TestRules rules;
    GameObject* rig = rt.createObject("Rig");
    ShootingRules::install(*rig->addComponent<FireControl>(), rules);
    Gun* g = gun({0, 1, 0});
    g->gameObject().transform().setParent(&rig->transform());
    rules.shoot = false;
    gameInput().setHeld(actions::kFire1, true);
    frames(3);
    // One pull per held frame, even though the rules refuse each of them; the five rounds are the
    // gun's own starting load.
    EXPECT_EQ(rules.pulls, 3);
    EXPECT_EQ(rules.afterShots, 0);
    EXPECT_EQ(g->ammoInMagazine, 5);
    rules.shoot = true;
    frames(1);
    EXPECT_EQ(rules.afterShots, 1);
    EXPECT_EQ(g->ammoInMagazine, 4);
    gameInput().setHeld(actions::kFire1, false);
    // With the trigger released the pulls stay at four. The second that passes also outlasts the
    // fire interval, so the tap below fires.
    frames(30);
    EXPECT_EQ(rules.pulls, 4);
    gameInput().tap(actions::kFire1); // one frame only
    frames(3);
    EXPECT_EQ(rules.pulls, 5);
    EXPECT_EQ(g->ammoInMagazine, 3);
}

TEST_F(ShootingTest, BulletCameraSlowsTimeForAFollowedShotAndLeavesItWhenLocked) {
    TestRules rules;
    GameObject* camObject = rt.createObject("BulletCam");
    ShootingRules::install(*camObject->addComponent<BulletCamera>(), rules);
    GameObject* view = rt.createObject("View");
    camObject->getComponent<BulletCamera>()->view = &view->transform();
    // The two walls differ only in place and tag, so what the camera does with each shot comes
    // down to the tag.
    wall({0, 1, 60}, {2, 2, 0.2f}, "Enemy");
    wall({10, 1, 60}, {2, 2, 0.2f}); // nobody
    Gun* g = gun({0, 1, 0}, 300);
    frames(1);

    g->Shoot();
    // Checked before any frame runs: the slowdown is set within Shoot() itself.
    EXPECT_FLOAT_EQ(rt.time().timeScale, 0.2f);
    frames(2);
    EXPECT_GT(view->transform().position().z, 0.5f); // rides behind the bullet
    // At a fifth of normal time a 300 m/s bullet covers about 2 m a frame, so 60 m takes some 30
    // frames and the rest are left for the blend back.
    frames(60);
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1.0f); // landed, blended back
    EXPECT_NEAR(view->transform().position().z, 0, 1e-4f);

    g->gameObject().transform().setPosition({10, 1, 0}); // toward the untagged wall
    frames(20);
    g->Shoot();
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1.0f);
    // Lets the bullet land and the half-second interval pass, so that the next shot is not held
    // back by either.
    frames(30);

    g->gameObject().transform().setPosition({0, 1, 0});
    rules.locked = true; // a pause: the time scale is left alone
    // 0.7 is neither the normal 1 nor the camera's 0.2, so a write of either value would show.
    rt.setTimeScale(0.7f);
    g->Shoot();
    EXPECT_FLOAT_EQ(rt.time().timeScale, 0.7f);
}

TEST_F(ShootingTest, EnemySoldiersEngageOnlyWhenTheRulesSaySo) {
    TestRules rules;
    rules.engage = false;
    GameObject* player = rt.createObject("Player");
    player->transform().setPosition({0, 0, 50});
    GameObject* soldierObject = rt.createObject("Soldier");
    auto* soldier = soldierObject->addComponent<EnemySoldier>();
    ShootingRules::install(*soldier, rules);
    soldier->target = &player->transform();
    // Faces +X while the target lies along +Z, a quarter turn away. Without leave to engage the
    // soldier must keep that heading; with it, 30 frames must bring him within a degree of the
    // target.
    soldierObject->transform().setRotation(Quat::euler({0, 90, 0}));
    frames(5);
    EXPECT_FALSE(soldier->engaged());
    EXPECT_NEAR(angleBetween(soldierObject->transform().forward(), Vec3{1, 0, 0}), 0, 0.1f);
    rules.engage = true;
    frames(30);
    EXPECT_TRUE(soldier->engaged());
    EXPECT_LT(angleBetween(soldierObject->transform().forward(), Vec3{0, 0, 1}), 1.0f);
}

} // namespace

TEST_F(ShootingTest, ThroughTheScopeTheRifleHidesAndTheAimSwaysLessForASteadierGun) {
    GameObject* rig = rt.createObject("Rig");
    auto* fc = rig->addComponent<FireControl>();
    Gun* g = gun({0.2f, -0.2f, 0.4f});
    g->gameObject().transform().setParent(&rig->transform());
    auto* look = g->gameObject().addComponent<MeshRenderer>();
    frames(1);
    EXPECT_TRUE(look->enabled());
    EXPECT_EQ(fc->sway().x, 0); // no sway outside the scope
    EXPECT_EQ(fc->sway().y, 0);

    // Widest sway over two breaths, in degrees off the held aim, for a wobbly and a steady gun.
    auto widest = [&](float stability) {
        g->stability = stability;
        float most = 0;
        // 240 frames are 8 s, so a breath is taken as 4 s; a shorter run could miss the widest
        // point.
        for (int i = 0; i < 240; ++i) {
            frames(1);
            Vec3 e = rig->transform().eulerAngles();
            // Euler angles read from 0 to 360, so a sway of -0.3 degrees comes back as 359.7. It
            // is brought back to -0.3 before the size is taken, or a tiny sway left would count as
            // nearly a full turn.
            float yaw = e.y > 180 ? e.y - 360 : e.y;
            most = std::max(most, std::abs(yaw));
        }
        return most;
    };
    gameInput().tap(actions::kZoom);
    frames(1);
    EXPECT_EQ(g->zoomIndex, 1);
    EXPECT_FALSE(look->enabled()) << "the rifle's own mesh would fill the lens's edge";
    float wobbly = widest(0), steady = widest(1);
    EXPECT_GT(wobbly, 0.25f);
    EXPECT_LT(wobbly, 0.36f);
    // Full stability leaves a fifth of the sway: 0.3 degrees for the wobbly gun would become 0.06.
    EXPECT_NEAR(steady, wobbly * 0.2f, 0.02f);

    // Aiming allows for the sway of the moment: a plate 150 m away is still hit a frame later, through the
    // scope of the wobbliest gun (the sway moves the aim by some 5 cm there in one frame).
    CountingReceiver* plate = wall({0, 1, 150}, {0.3f, 0.3f, 0.05f});
    g->stability = 0;
    rt.step(1.0f);
    fc->aimAt({0, 1, 150});
    frames(1);
    ASSERT_NE(g->Shoot(), nullptr);
    frames(40);
    EXPECT_EQ(plate->hits, 1);

    // Back to the widest zoom: the rifle shows again and the aim returns to where it is held.
    gameInput().zoomDelta = -1;
    frames(1);
    EXPECT_EQ(g->zoomIndex, 0);
    EXPECT_TRUE(look->enabled());
    frames(1); // the frame after the zoom went back takes the sway out
    Vec3 held = rig->transform().eulerAngles();
    frames(10);
    // Compared exactly across ten frames, since any sway left over would still be moving the rig.
    EXPECT_EQ(rig->transform().eulerAngles(), held);
}

TEST_F(ShootingTest, ShotsAndHitsLeaveEffectsForTheRenderer) {
    // A muzzle flash per shot; a receiver's own effect where it is struck; dust where nothing receives.
    VisualEffects::take();
    CountingReceiver* target = wall({0, 1, 50}, {1, 1, 0.1f});
    target->hitEffect = "sparks";
    GameObject* ground = rt.createObject("Ground");
    ground->transform().setPosition({0, 1, 80});
    ground->addComponent<BoxCollider>()->setSize({20, 20, 0.1f});
    Gun* g = gun({0, 1, 0});
    // No wait between shots, as only five frames separate them. Those frames carry a 900 m/s
    // bullet well past the ground's 80 m.
    g->fireInterval = 0;
    ASSERT_NE(g->Shoot(), nullptr);
    frames(5);
    // Five metres aside clears the target, which reaches only half a metre from its centre, but
    // still meets the ground's box, which reaches ten.
    g->transform().setPosition({5, 1, 0});
    ASSERT_NE(g->Shoot(), nullptr);
    frames(5);
    std::vector<std::string> names;
    for (const VisualEffect& e : VisualEffects::take())
        names.push_back(e.name);
    // The order matters: each shot's flash and smoke come before its impact, and the first impact
    // precedes the second shot because frames run in between.
    EXPECT_EQ(names, (std::vector<std::string>{"muzzle", "smoke", "sparks", "muzzle", "smoke", "dust"}));
}

TEST_F(ShootingTest, AShotKicksTheViewAndTheRifleAndBothSettleBackOnTheAim) {
    GameObject* rig = rt.createObject("Rig");
    auto* fc = rig->addComponent<FireControl>();
    Gun* g = gun({0.2f, -0.2f, 0.4f});
    g->gameObject().transform().setParent(&rig->transform());
    g->stability = 0;
    g->fireInterval = 1;
    CountingReceiver* plate = wall({0, 1.2f, 100}, {0.2f, 0.2f, 0.05f});
    frames(1);
    fc->aimAt({0, 1.2f, 100});
    // Taken after aiming and before the shot, as the state that both must return to. The rig is
    // not zoomed, so no sway moves it despite the gun's zero stability.
    const Quat held = rig->transform().rotation();
    const Vec3 rest = g->transform().localPosition();
    gameInput().tap(actions::kFire1);
    frames(2);
    // The view climbs (a negative turn about X) and the rifle jolts back; the bullet left along the aim.
    const float climb = 360 - rig->transform().eulerAngles().x;
    EXPECT_GT(climb, 0.6f * fc->recoilDegrees);
    // Two frames after the tap the kick must still be largely there: over half the rifle's travel
    // and over 0.6 of the view's climb.
    EXPECT_LT(g->transform().localPosition().z, rest.z - 0.5f * fc->kickBack);
    EXPECT_LT(g->boltProgress(), 0.1f);
    frames(40);
    EXPECT_EQ(plate->hits, 1);
    // Settled: exactly the held aim and the rifle at rest, so the next shot lands where the first did.
    EXPECT_LT(angleBetween(rig->transform().forward(), held * Vec3::forward()), 1e-3f);
    EXPECT_NEAR(distance(g->transform().localPosition(), rest), 0, 1e-5f);
    EXPECT_FLOAT_EQ(g->boltProgress(), 1);
    gameInput().tap(actions::kFire1);
    // One frame takes the tap and the other 40 leave time for the flight. A second hit on a plate
    // only 0.2 m wide shows that the first recoil left no error in the aim.
    frames(41);
    EXPECT_EQ(plate->hits, 2);
}

TEST_F(ShootingTest, AClickSkipsTheBulletCameraAndTheSwitchTurnsItOff) {
    TestRules rules;
    GameObject* camObject = rt.createObject("BulletCam");
    auto* cam = camObject->addComponent<BulletCamera>();
    ShootingRules::install(*cam, rules);
    GameObject* view = rt.createObject("View");
    auto* lens = view->addComponent<Camera>();
    // An odd value, different from the camera's own field of view, so that its return after the
    // shot can be recognised.
    lens->fieldOfView = 15;
    cam->view = &view->transform();
    CountingReceiver* target = wall({0, 1, 100}, {2, 2, 0.2f}, "Enemy");
    GameObject* rig = rt.createObject("Rig");
    rig->addComponent<FireControl>();
    Gun* g = gun({0, 1, 0}, 300);
    g->gameObject().transform().setParent(&rig->transform());
    frames(1);

    // The same action both fires and skips, so the press that starts the flight must not also end
    // it.
    gameInput().tap(actions::kFire1); // the click that fires does not skip
    frames(1);
    ASSERT_TRUE(cam->following());
    EXPECT_FLOAT_EQ(lens->fieldOfView, cam->fieldOfView);
    frames(2);
    EXPECT_TRUE(cam->following());
    EXPECT_EQ(target->hits, 0);
    gameInput().tap(actions::kFire1); // the next one lands the bullet at once, and does not fire
    frames(1);
    EXPECT_FALSE(cam->following());
    EXPECT_EQ(target->hits, 1);
    // Only one round is gone, so the skipping click was not taken as a second shot.
    EXPECT_EQ(g->ammoInMagazine, g->magazineCapacity - 1);
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1);
    EXPECT_FLOAT_EQ(lens->fieldOfView, 15);
    EXPECT_NEAR(view->transform().position().z, 0, 1e-4f);

    BulletCamera::setAllowed(false);
    rt.step(1.0f);
    ASSERT_NE(g->Shoot(), nullptr);
    EXPECT_FALSE(cam->following());
    EXPECT_FLOAT_EQ(rt.time().timeScale, 1);
    // The switch belongs to the class and outlasts this test's camera, so it is turned back on for
    // the tests that follow.
    BulletCamera::setAllowed(true);
}

TEST_F(ShootingTest, EachSurfaceSoundsAndShowsItsOwnImpact) {
    audio::setSoundFolder(std::string(QS_SOURCE_DIR) + "/data/sounds");
    GameObject* listener = rt.createObject("Listener");
    listener->addComponent<Camera>();
    struct Case {
        const char* mesh;
        const char* surface; // a Surface component's kind, else none
        const char* heard;
        const char* shown;
    };
    // Without a Surface the mesh name decides, so house_brick gives stone and dust; a thing with
    // neither falls back to earth and dust. The box row and the last two take their kind from the
    // Surface.
    const Case cases[] = {
        {"house_brick", nullptr, "impact_stone", "dust"},
        {"truck", nullptr, "impact_metal", "sparks"},
        {"crate", nullptr, "impact_wood", "dust"},
        {"terrain_forest", nullptr, "impact_earth", "dust"},
        {"box", "metal", "impact_metal", "sparks"},
        {"", nullptr, "impact_earth", "dust"},
        {"", "snow", "impact_snow", "snow"},
        {"", "stone", "impact_stone", "dust"}, // a concrete or asphalt ground
    };
    Gun* g = gun({0, 1, 0});
    g->fireInterval = 0;
    // Eight cases fire one round each, more than the usual five, so a larger load keeps a reload
    // from refusing a shot.
    g->ammoInMagazine = g->magazineCapacity = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        GameObject* thing = rt.createObject("Thing");
        thing->transform().setPosition({0, 1, 20});
        thing->addComponent<BoxCollider>()->setSize({4, 4, 0.2f});
        if (*c.mesh) thing->addComponent<MeshRenderer>()->mesh = c.mesh;
        if (c.surface) thing->addComponent<Surface>()->kind = c.surface;
        // Sounds and effects are emptied before each shot, so a match can come only from this
        // case.
        SoundScape::of(rt).clearRecord();
        VisualEffects::take();
        ASSERT_NE(g->Shoot(), nullptr);
        frames(10);
        EXPECT_EQ(Bullet::lastStrike().object.get(), thing);
        // Striking something that has no receiver counts as a miss, though the object struck is
        // still recorded.
        EXPECT_EQ(Bullet::lastStrike().outcome, ShotOutcome::Miss);
        bool heard = false;
        for (const PlacedSound& s : SoundScape::of(rt).startedSounds())
            heard = heard || s.clip == c.heard;
        EXPECT_TRUE(heard);
        std::vector<std::string> shown;
        for (const VisualEffect& e : VisualEffects::take())
            shown.push_back(e.name);
        EXPECT_EQ(shown, (std::vector<std::string>{"muzzle", "smoke", c.shown}));
        // The next thing is put in the same place, so this one has to be gone before the next
        // shot.
        rt.destroy(thing);
        frames(1);
    }
    audio::clearClips();
}
