// Body-part hit receivers struck by real bullets: damage by multiplier, truncated; the push and distance; a
// character without hit points still shows its hit.

#include "mission/DamageManager.h"
#include "mission/Hit_Body.h"

#include "shooting/Bullet.h"
#include "shooting/Gun.h"
#include "shooting/HitReceiver.h"

#include "core/Runtime.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace {

struct HitBodyTest : ::testing::Test {
    qs::Runtime rt;
    qs::PhysicsWorld world{rt};
    qs::kit::Gun* gun = nullptr;

    void SetUp() override {
        qs::GameObject* bullet = rt.createObject("Bullet");
        bullet->addComponent<qs::kit::Bullet>();
        bullet->setActive(false);
        qs::GameObject* g = rt.createObject("Gun");
        gun = g->addComponent<qs::kit::Gun>();
        gun->bullet = bullet;
        // With no interval between shots, a test can fire again at once, and 50 rounds cover the 8
        // shots the damage table takes from this one gun.
        gun->fireInterval = 0;
        gun->ammoInMagazine = gun->magazineCapacity = 50;
        // The queue is shared by the whole process: feedback left by an earlier test would add to
        // the count of two that the last test expects.
        qs::kit::HitFeedbackQueue::get().take();
    }
    /// A character 40 m ahead whose one body part has the multiplier.
    DamageManager* character(float mult, bool withHitPoints = true) {
        qs::GameObject* c = rt.createObject("Character");
        c->setTag("Untagged");
        c->transform().setPosition({0, 0, 40});
        // Null without hit points, so a caller that passes false must not use the result.
        DamageManager* dm = withHitPoints ? c->addComponent<DamageManager>() : nullptr;
        qs::GameObject* part = rt.createObject("Part", &c->transform());
        // The box is 0.2 deep around z = 40, which puts the face a bullet meets at 39.9.
        part->addComponent<qs::BoxCollider>()->setSize({1, 1, 0.2f});
        part->addComponent<Hit_Body>()->DamageMult = mult;
        rt.step(1.0f / 60);
        return dm;
    }
    void shoot(int damage) {
        // The damage is set on the template before the shot, because the gun fires from it.
        gun->bullet->getComponent<qs::kit::Bullet>()->Damage = damage;
        ASSERT_NE(gun->Shoot(), nullptr);
        // Ends as soon as no bullet is in flight; the limit of 30 steps, half a second, keeps a
        // miss from hanging the test.
        for (int i = 0; i < 30 && qs::kit::Bullet::inFlight() > 0; ++i)
            rt.step(1.0f / 60);
    }
};

TEST_F(HitBodyTest, DamageIsTheBulletsTimesTheMultiplierTruncated) {
    // Each character starts with 100 hit points. 3 x 40 = 120 leaves -20, so the count may go
    // below zero; 1.5 x 25 = 37.5 counts as 37 and leaves 63; 0.5 x 5 = 2.5 counts as 2 and leaves
    // 98.
    struct Case {
        float mult;
        int damage;
        int shots;
        int hpLeft;
    } cases[] = {{3, 40, 1, -20}, {1, 40, 2, 20}, {1, 40, 3, -20}, {1.5f, 25, 1, 63}, {0.5f, 5, 1, 98}};
    for (const Case& c : cases) {
        DamageManager* dm = character(c.mult);
        for (int i = 0; i < c.shots; ++i)
            shoot(c.damage);
        EXPECT_EQ(dm->hp, c.hpLeft) << c.mult << " x " << c.damage << " x " << c.shots;
        // The next case builds its character in the same place, so this one has to be gone before
        // that shot.
        rt.destroy(&dm->gameObject());
        rt.step(1.0f / 60);
    }
}

TEST_F(HitBodyTest, TheHitCarriesDistancePushAndBodyPart) {
    DamageManager* dm = character(1);
    dm->gameObject().transform().child(0)->gameObject().getComponent<Hit_Body>()->Suffix = 3;
    gun->bullet->getComponent<qs::kit::Bullet>()->HitForce = 50;
    shoot(10);
    EXPECT_NEAR(dm->distancedamage, 39.9f, 0.05f); // to the part's near face
    EXPECT_EQ(dm->deadsuffix, 3);
    EXPECT_NEAR(dm->lastVelocity.z, 50, 0.5f);
    EXPECT_EQ(dm->lastHitObject.get(), &dm->gameObject().transform().child(0)->gameObject());
}

TEST_F(HitBodyTest, WithoutHitPointsTheHitIsStillShownAndHeard) {
    character(1, false);
    shoot(40);
    auto feedback = qs::kit::HitFeedbackQueue::get().take();
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_EQ(feedback[0].kind, qs::kit::HitFeedback::Kind::Sound);
    EXPECT_EQ(feedback[1].kind, qs::kit::HitFeedback::Kind::Effect);
    EXPECT_NEAR(feedback[1].point.z, 39.9f, 0.05f);
}

} // namespace
