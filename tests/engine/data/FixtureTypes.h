/*
 * Provides component types that scene data can name, fill in and link together, with results that
 * a test can read back. Each type publishes its fields and operations through describe, and
 * useFixtures enters them all in the global registry, so it has to run before anything looks them
 * up by name. The fields cover plain values, references to objects, transforms and components, and
 * lists of these. The operations leave a trace in a field, such as a count, a text or a spawned
 * copy.
 */
#pragma once
// Small component types that the scene fixtures of tests/fixtures/scenes/ are written against.

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "core/Transform.h"
#include "data/Prefabs.h"
#include "ui/UiTypes.h"

#include <string>
#include <vector>

namespace qs::test {

inline std::string fixtureDir() {
    // QS_SOURCE_DIR has to be defined by the build as a string, because the fixture path is put
    // together from it.
    return std::string(QS_SOURCE_DIR) + "/tests/fixtures/scenes";
}

struct FxStop {
    Ref<Transform> spot;
    float wait = 1;
    static void describe(TypeBuilder<FxStop>& t) {
        t.field("spot", &FxStop::spot).field("wait", &FxStop::wait);
    }
};

class FxCounter : public Behaviour {
public:
    int clicks = 0;
    std::string last;
    void count() { ++clicks; }
    void say(std::string s) { last = s; }
    static void describe(TypeBuilder<FxCounter>& t) {
        t.field("clicks", &FxCounter::clicks).field("last", &FxCounter::last);
        t.operation("count", &FxCounter::count).operation("say", &FxCounter::say);
    }
};

class FxGuard : public Behaviour {
public:
    int GiveScore = 10;
    Ref<GameObject> head;
    Ref<Transform> eyes;
    Ref<FxGuard> buddy;
    std::vector<FxStop> route;
    std::string said;
    // The value -1 means that awake has not run. After it has, 10 would show the default score and
    // another number a score set before awake.
    int scoreWhenAwake = -1;
    void awake() override { scoreWhenAwake = GiveScore; }
    void alarm(int level) { said = "alarm " + std::to_string(level); }
    static void describe(TypeBuilder<FxGuard>& t) {
        t.field("GiveScore", &FxGuard::GiveScore)
            .field("head", &FxGuard::head)
            .field("eyes", &FxGuard::eyes)
            .field("buddy", &FxGuard::buddy)
            .field("route", &FxGuard::route)
            .field("said", &FxGuard::said)
            .operation("alarm", &FxGuard::alarm);
    }
};

/// Copies its enemy template at its first spot, as a spawner does.
class FxSpawner : public Behaviour {
public:
    Ref<GameObject> enemy;
    std::vector<Ref<Transform>> spots;
    Ref<FxCounter> counter;
    std::vector<Ref<GameObject>> spawned;
    void spawn() {
        // Without a template or a usable first spot nothing is spawned and no error is raised.
        // Later spots are ignored.
        if (!enemy || spots.empty() || !spots[0]) return;
        spawned.push_back(
            gameObject().runtime().instantiate(*enemy, spots[0]->position(), spots[0]->rotation()));
    }
    static void describe(TypeBuilder<FxSpawner>& t) {
        t.field("enemy", &FxSpawner::enemy)
            .field("spots", &FxSpawner::spots)
            .field("counter", &FxSpawner::counter);
        // The spawned list is left out of the description, so it is not a field that data can
        // fill; tests read it from the object.
        t.operation("spawn", &FxSpawner::spawn);
    }
};

/// Registers the fixture types and the widgets, and points the prefab library at the fixtures.
inline void useFixtures() {
    ui::registerTypes();
    auto& r = TypeRegistry::global();
    r.add<FxStop>();
    r.add<FxCounter>();
    r.add<FxGuard>();
    r.add<FxSpawner>();
    // The prefab library is shared by the whole program, so this folder stays set for whatever
    // runs afterwards.
    data::Prefabs::shared().setFolder(fixtureDir() + "/prefabs");
}

} // namespace qs::test
