#pragma once
// A runtime with physics and navigation over a flat ground, the characters' types, and helpers that build
// characters the way the mission's templates do.

#include "characters/CharactersTypes.h"
#include "mission/GamePlay.h"
#include "state/Global.h"

#include "anim/Animator.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Runtime.h"
#include "nav/NavGeometry.h"
#include "nav/NavMeshBake.h"
#include "nav/NavWorld.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

struct CharactersFixture : ::testing::Test {
    qs::Runtime rt;
    qs::PhysicsWorld physics{rt};
    qs::NavWorld nav{rt};
    qs::GameObject* ground = nullptr;

    void SetUp() override {
        qs::folders::setApplicationDataPath(std::string(QS_SOURCE_DIR) + "/data");
        registerCharactersTypes();
        qs::random::seed(11);
        Global::isGameOver = Global::isPause = Global::isSuccess = Global::isActionCam = false;
        Global::genObjs = true;
        rt.defineScene("Test", [](qs::Runtime&) { return true; });
        ASSERT_TRUE(rt.loadSceneNow("Test"));
        ground = rt.createObject("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<qs::BoxCollider>()->setSize({200, 1, 200});
        step();
    }
    void TearDown() override { Global::isGameOver = false; }

    void step(float dt = 1.0f / 60) { rt.step(dt); }
    void seconds(float s, float dt = 1.0f / 60) {
        for (float t = 0; t < s; t += dt)
            rt.step(dt);
    }

    /// Bakes the navigation mesh of what the scene holds now.
    void bake() {
        qs::NavMeshData data;
        std::string error;
        ASSERT_TRUE(qs::bakeNavMesh(qs::gatherNavGeometry(rt.allObjects()), {}, data, error)) << error;
        ASSERT_TRUE(nav.setMesh(std::move(data)));
    }

    /// The mission controller, for the first-shot flag.
    GamePlay& mission() {
        if (!GamePlay::instance) {
            rt.createObject("Mission")->addComponent<GamePlay>();
            step(); // its scene start freezes the world under the briefing: dismiss it
            rt.setTimeScale(1);
            GamePlay::instance->IsPause = false;
        }
        return *GamePlay::instance;
    }

    /// A character root with a capsule on the "Ignore Raycast" layer and a body part below it.
    qs::GameObject* character(const char* name, qs::Vec3 at, const char* tag = "Enemy") {
        qs::GameObject* c = rt.createObject(name);
        c->setTag(tag);
        c->setLayer(qs::kIgnoreRaycastLayer);
        c->transform().setPosition(at);
        auto* capsule = c->addComponent<qs::CapsuleCollider>();
        capsule->setCenter({0, 0.9f, 0});
        capsule->setHeight(1.8f);
        capsule->setRadius(0.3f);
        qs::GameObject* body = rt.createObject("Body", &c->transform());
        body->transform().setLocalPosition({0, 1.2f, 0});
        body->addComponent<qs::BoxCollider>()->setSize({0.4f, 0.6f, 0.3f});
        return c;
    }

    qs::Transform* point(qs::Vec3 at) {
        qs::GameObject* p = rt.createObject("Point");
        p->transform().setPosition(at);
        return &p->transform();
    }
};
