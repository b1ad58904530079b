// Shots through the camera as the window draws it, under a virtual display: the game's own rifle and target
// templates on a still range, the reticle put on the screen projection of a head, a chest and a leg at 25 to
// 300 m, sway off and no wind. Up to the rifle's 100 m zero every shot strikes the part under the reticle;
// farther the bullet strikes below it by the drop its ballistics give, and held over by that many of the
// reticle's milliradian marks (to the nearest half) it strikes the part.

#include "../../engine/render/XvfbDisplay.h"

#include "setup/GameSetup.h"

#include "mission/DamageManager.h"

#include "shooting/Bullet.h"
#include "shooting/FireControl.h"
#include "shooting/Gun.h"

#include "core/Runtime.h"
#include "data/Prefabs.h"
#include "graphics/Graphics.h"
#include "physics/Collider.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "render/Client.h"
#include "render/InputState.h"
#include "render/UiRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using qs::Vec3;

struct Pixel {
    float x = 0, y = 0; // from the screen's centre, in pixels, y downward
};

class DrawnShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        qs::folders::setApplicationDataPath(std::string(QS_SOURCE_DIR) + "/data");
        game::registerTypes();
        rt = std::make_unique<qs::Runtime>();
        session = std::make_unique<game::Session>(*rt, qs::Settings::global());
        qs::GameObject* sun = rt->createObject("Sun");
        sun->addComponent<qs::Light>();
        sun->transform().setEulerAngles({50, 30, 0});
        // The player's rig as the mission scene has it: a pivot that turns, the scope camera at the eye,
        // the rifle in a holder below it.
        qs::GameObject* player = rt->createObject("Player");
        qs::GameObject* pivot = rt->createObject("Pivot");
        pivot->transform().setParent(&player->transform());
        pivot->transform().setLocalPosition({0, 1.6f, 0});
        qs::GameObject* scope = rt->createObject("Scope");
        scope->transform().setParent(&pivot->transform());
        camera = scope->addComponent<qs::Camera>();
        qs::GameObject* holder = rt->createObject("WeaponHolder");
        holder->transform().setParent(&pivot->transform());
        qs::GameObject* rifle = qs::data::Prefabs::shared().instantiate(*rt, "Gun4", &holder->transform());
        ASSERT_NE(rifle, nullptr);
        gun = rifle->getComponent<qs::kit::Gun>();
        control = player->addComponent<qs::kit::FireControl>();
        control->aimPivot = &pivot->transform();
        control->camera = camera;
        control->swayDegrees = 0;
        gun->zoomIndex = static_cast<int>(gun->zoomLevels.size()) - 1; // the narrowest field of view
        gun->fireInterval = 0;
        gun->magazineCapacity = gun->ammoInMagazine = 100;

        qs::render::ClientOptions o;
        o.appDataDir = std::string(QS_SOURCE_DIR) + "/data";
        o.fixedStep = true;
        o.audio = false;
        o.vsync = false;
        client = std::make_unique<qs::render::Client>(*rt);
        ASSERT_TRUE(client->open(o));
    }
    void TearDown() override {
        client.reset();
        session.reset();
        rt.reset();
    }

    /// A standing target of the game's own template, facing the player: its movers off, never killed.
    qs::GameObject* target(Vec3 at) {
        qs::GameObject* t =
            qs::data::Prefabs::shared().instantiate(*rt, "Target", at, qs::Quat::euler({0, 180, 0}));
        EXPECT_NE(t, nullptr);
        for (const auto& c : t->components())
            if (auto* b = dynamic_cast<qs::Behaviour*>(c.get()); b && !dynamic_cast<DamageManager*>(b))
                b->setEnabled(false);
        t->getComponent<DamageManager>()->hp = 1000000;
        return t;
    }

    /// Where the last drawn frame put `p`, from the screen's centre.
    Pixel drawnAt(Vec3 p) const {
        const qs::Mat4& m = client->lastView().viewProjection;
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
        return {clip[0] / clip[3] * 0.5f * static_cast<float>(client->width()),
                -clip[1] / clip[3] * 0.5f * static_cast<float>(client->height())};
    }

    /// Turns the aim, frame by drawn frame, until `p` is drawn `downMils` below the reticle's centre.
    void putOnReticle(Vec3 p, float downMils) {
        const float perMil = qs::UiRenderer::pixelsPerMil(client->height(), gun->fieldOfView());
        control->sightOn(p);
        for (int pass = 0; pass < 4; ++pass) {
            client->frame();
            const Pixel at = drawnAt(p);
            const float dx = at.x / perMil, dy = at.y / perMil - downMils;
            if (std::abs(dx) < 0.01f && std::abs(dy) < 0.01f) break;
            control->holdOff(-dy, dx); // drawn above the mark: turn the aim up
        }
        const Pixel at = drawnAt(p);
        EXPECT_NEAR(at.x, 0, 0.5f);
        EXPECT_NEAR(at.y, downMils * perMil, 0.5f);
    }

    /// Fires and flies the bullet out; what it struck and where.
    const qs::kit::Bullet::Strike& fire() {
        // Held through the frame: the window starts each frame by reading its own input afresh.
        qs::gameInput().setHeld(qs::actions::kFire1, true);
        client->frame();
        qs::gameInput().setHeld(qs::actions::kFire1, false);
        for (int i = 0; i < 600 && qs::kit::Bullet::inFlight() > 0; ++i)
            rt->step(1.0f / 60.0f);
        EXPECT_EQ(qs::kit::Bullet::inFlight(), 0);
        // As a player does before the next shot: the kick settles and the bolt is worked.
        for (int i = 0; i < 600 && (control->recoil() > 0 || gun->boltProgress() < 1); ++i)
            client->frame();
        EXPECT_EQ(control->recoil(), 0);
        return qs::kit::Bullet::lastStrike();
    }

    static bool struckPart(const qs::kit::Bullet::Strike& s, const qs::GameObject* part) {
        const qs::GameObject* o = s.object.get();
        return o && (o == part || o->transform().isChildOf(part->transform()));
    }

    qs::test::XvfbDisplay display;
    std::unique_ptr<qs::Runtime> rt;
    std::unique_ptr<game::Session> session;
    std::unique_ptr<qs::render::Client> client;
    qs::Camera* camera = nullptr;
    qs::kit::Gun* gun = nullptr;
    qs::kit::FireControl* control = nullptr;
};

TEST_F(DrawnShot, TheReticleOnAPartStrikesItNearAndHeldOverByTheMarksFar) {
    struct Range {
        float metres, across; // across: to the side, so that no target stands in another's line
    };
    const Range ranges[] = {{25, -4}, {50, 4}, {100, -2}, {200, 2}, {300, 0}};
    const char* parts[] = {"Head", "Body", "LegL"};
    std::vector<qs::GameObject*> targets;
    for (const Range& r : ranges)
        targets.push_back(target({r.across, 0, r.metres}));
    client->frame();
    rt->step(1.0f / 60.0f); // the bodies posed, their hit boxes on the bones

    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        for (const char* name : parts) {
            SCOPED_TRACE(testing::Message() << ranges[i].metres << " m, " << name);
            qs::GameObject* part = &targets[i]->transform().find(name)->gameObject();
            const Vec3 point = part->getComponent<qs::Collider>()->bounds().center;
            putOnReticle(point, 0);
            // Where this shot strikes at that range, by the gun's ballistics, in milliradians below the
            // reticle.
            const float range = qs::distance(gun->sight().position(), point);
            qs::Vec2 mils;
            ASSERT_TRUE(control->impactMils(range, mils));
            EXPECT_NEAR(mils.x, 0, 0.01f) << "still air drifts nothing";
            const qs::kit::Bullet::Strike& plain = fire();
            if (ranges[i].metres <= 100) {
                EXPECT_TRUE(struckPart(plain, part))
                    << "struck " << (plain.object ? plain.object->name() : "nothing");
                continue;
            }
            // Far: the bullet strikes below the reticle by the drop, as the drawn frame shows it.
            const float perMil = qs::UiRenderer::pixelsPerMil(client->height(), gun->fieldOfView());
            const Pixel hit = drawnAt(plain.point);
            EXPECT_GT(mils.y, 0.3f) << "a far shot falls below a 100 m zero";
            EXPECT_NEAR(hit.y / perMil, mils.y, 0.15f);
            EXPECT_NEAR(hit.x / perMil, 0, 0.15f);
            // Held over by the marks: the part sits that many milliradians below the centre.
            putOnReticle(point, std::round(mils.y * 2) / 2);
            const qs::kit::Bullet::Strike& held = fire();
            EXPECT_TRUE(struckPart(held, part))
                << "held over, struck " << (held.object ? held.object->name() : "nothing");
        }
    }
}

} // namespace
