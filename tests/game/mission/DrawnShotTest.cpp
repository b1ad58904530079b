// The hit boxes of the game's characters against the body the shader draws, at every frame of every clip.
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

#include "anim/FollowJoint.h"
#include "anim/Skeleton.h"
#include "anim/SkinnedMeshRenderer.h"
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

// The window's system libraries (Mesa, D-Bus) keep allocations until exit that a leak check would report;
// leaks of the game's own code are checked by the test binaries that open no window.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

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
        control->recoilDegrees = 0; // shots follow at once here; a player's bolt outlasts the kick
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

/// How far `p` lies outside the collider (0 inside), in metres.
float outside(const qs::Collider& c, Vec3 p) {
    const qs::Transform& t = c.transform();
    const Vec3 local = t.rotation().inverse() * (p - t.position());
    if (auto* s = dynamic_cast<const qs::SphereCollider*>(&c))
        return std::max(0.0f, local.length() - s->radius());
    const Vec3 half = dynamic_cast<const qs::BoxCollider&>(c).size() * 0.5f;
    const Vec3 d{std::max(0.0f, std::abs(local.x) - half.x), std::max(0.0f, std::abs(local.y) - half.y),
                 std::max(0.0f, std::abs(local.z) - half.z)};
    return d.length();
}

TEST(HitBoxes, StayOnTheDrawnBodyAtEveryFrameOfEveryClip) {
    // Every drawn vertex that lies within 2 cm of the hit boxes at rest stays within 2 cm of them at every
    // frame of every clip: a box that lagged its limb, sat on the other side's bone, or stayed straight while
    // the limb bent would leave its vertices behind, and coat tails or a skirt that only the legs' boxes
    // covered would be left uncovered between the legs in a stride (the coats and dresses of the first
    // outfits left 23 cm). Every look of each outfit, near and far levels alike, on the template that wears
    // it.
    qs::folders::setApplicationDataPath(std::string(QS_SOURCE_DIR) + "/data");
    game::registerTypes();
    qs::Runtime rt;
    game::Session session(rt, qs::Settings::global());
    struct Kind {
        const char* prefab;
        const char* outfit;
    };
    constexpr float kMargin = 0.02f;
    for (Kind kind : {Kind{"Target", "target"}, Kind{"Civilian", "civilian_coat"},
                      Kind{"Civilian", "civilian_dress"}, Kind{"Prisoner", "civilian_dress"}})
        for (int variant = 0; variant < 6; ++variant) {
            const std::string mesh = std::string("characters/") + kind.outfit +
                                     (variant ? "_" + std::to_string(variant) : std::string());
            SCOPED_TRACE(std::string(kind.prefab) + " in " + mesh);
            qs::GameObject* c =
                qs::data::Prefabs::shared().instantiate(rt, kind.prefab, Vec3{}, qs::Quat::identity());
            ASSERT_NE(c, nullptr);
            for (const auto& comp : c->components())
                if (!dynamic_cast<qs::Collider*>(comp.get()))
                    comp->setEnabled(false); // posed by the test alone
            auto* look = c->getComponentInChildren<qs::SkinnedMeshRenderer>();
            ASSERT_NE(look, nullptr);
            look->mesh = mesh;
            const qs::anim::SkinnedModel* model = look->model();
            ASSERT_NE(model, nullptr);
            std::vector<const qs::Collider*> boxes;
            for (qs::FollowJoint* f : c->getComponentsInChildren<qs::FollowJoint>())
                if (auto* col = f->gameObject().getComponent<qs::Collider>()) boxes.push_back(col);
            ASSERT_GE(boxes.size(), 11u);
            auto distances = [&] {
                rt.step(1.0f / 60.0f); // the animation step moves the boxes onto the pose
                const std::vector<qs::Mat4>& skin = look->skinMatrices();
                const qs::Transform& lt = look->transform();
                std::vector<float> out;
                for (const qs::anim::SkinVertex& v : model->vertices) {
                    Vec3 m{};
                    for (int k = 0; k < 4; ++k)
                        if (v.weights[k] > 0)
                            m += skin[v.joints[k]].transformPoint(v.position) * v.weights[k];
                    const Vec3 world = lt.position() + lt.rotation() * qs::scale(m, lt.lossyScale());
                    float d = 1e9f;
                    for (const qs::Collider* b : boxes)
                        d = std::min(d, outside(*b, world));
                    out.push_back(d);
                }
                return out;
            };
            std::vector<qs::anim::JointPose> pose = model->restPose();
            look->setPose(pose);
            distances(); // the first step binds the boxes to their joints
            look->setPose(pose);
            const std::vector<float> rest = distances();
            std::size_t covered = 0;
            for (float d : rest)
                covered += d <= kMargin;
            // What the boxes do not cover at rest is gear and the tips of things: the rifle, bags, hat brims,
            // toes.
            EXPECT_GE(static_cast<double>(covered) / static_cast<double>(rest.size()), 0.75)
                << "the boxes cover the body at rest";
            for (const qs::anim::Clip& clip : model->clips) {
                float worst = 0;
                double worstAt = 0;
                for (double time = 0; time <= clip.length + 1e-6; time += 1.0 / 30) {
                    pose = model->restPose();
                    qs::anim::sampleClip(clip, static_cast<float>(time), pose);
                    look->setPose(pose);
                    const std::vector<float> now = distances();
                    for (std::size_t i = 0; i < now.size(); ++i)
                        if (rest[i] <= kMargin && now[i] > worst) worst = now[i], worstAt = time;
                }
                EXPECT_LE(worst, kMargin) << clip.name << " at " << worstAt << " s";
            }
            rt.destroy(c);
            rt.step(0);
        }
}

} // namespace
