#pragma once
// A runtime with a physics world, helpers that build colliders in code, and a behaviour that records the
// trigger overlaps it hears of.

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "physics/CharacterController.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"
#include "physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::test {

/// Writes "self<-other" for every trigger overlap its object hears of.
class TriggerLog : public Component {
public:
    std::vector<std::string>* lines = nullptr;
    void onTriggerEnter(Collider& other) override {
        if (lines) lines->push_back(gameObject().name() + "<-" + other.gameObject().name());
    }
};

struct PhysicsFixture : ::testing::Test {
    Runtime rt;
    PhysicsWorld world{rt};
    std::vector<std::string> heard;

    static constexpr float kDt = 1.0f / 60.0f;

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.step(kDt);
    }

    GameObject* object(const std::string& name, Vec3 at, int layer = kDefaultLayer) {
        GameObject* obj = rt.createObject(name);
        obj->transform().setPosition(at);
        obj->setLayer(layer);
        return obj;
    }

    BoxCollider* box(const std::string& name, Vec3 at, Vec3 size, int layer = kDefaultLayer,
                     bool trigger = false) {
        GameObject* obj = object(name, at, layer);
        auto* c = obj->addComponent<BoxCollider>();
        c->setSize(size);
        c->setIsTrigger(trigger);
        c->syncTransform(); // the size was set after the collider joined
        return c;
    }

    SphereCollider* sphere(const std::string& name, Vec3 at, float radius, bool trigger = false) {
        auto* c = object(name, at)->addComponent<SphereCollider>();
        c->setRadius(radius);
        c->setIsTrigger(trigger);
        c->syncTransform();
        return c;
    }

    /// A flat square of triangles at height y, `half` units to each side of the origin.
    MeshCollider* groundMesh(const std::string& name, float half, float y = 0) {
        auto* m = object(name, {0, y, 0})->addComponent<MeshCollider>();
        m->setMesh({{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}},
                   {0, 1, 2, 0, 2, 3});
        m->syncTransform();
        return m;
    }

    /// An upright character 2 high and 0.5 in radius, its feet at `feet`.
    CharacterController* character(const std::string& name, Vec3 feet) {
        auto* cc = object(name, feet)->addComponent<CharacterController>();
        cc->setCenter({0, 1, 0});
        cc->syncTransform();
        return cc;
    }

    TriggerLog* listen(GameObject* obj) {
        auto* log = obj->addComponent<TriggerLog>();
        log->lines = &heard;
        return log;
    }

    std::vector<std::string> takeHeard() {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
};

} // namespace qs::test
