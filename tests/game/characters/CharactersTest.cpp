// Targets, spawners, patrols, walker generators, navigation and civilians on real physics and navigation.

#include "CharactersFixture.h"

#include "characters/BroadcastOnDestroy.h"
#include "characters/CivilianController.h"
#include "characters/Enemy.h"
#include "characters/EnemySpawner.h"
#include "characters/GeneratePoints.h"
#include "characters/NavController.h"
#include "characters/PatrolBehavior.h"
#include "characters/WoundReaction.h"
#include "mission/DamageManager.h"

#include "audio/AudioClip.h"
#include "audio/SoundScape.h"
#include "graphics/Graphics.h"

#include "nav/NavMeshAgent.h"
#include "physics/CharacterController.h"
#include "physics/Rigidbody.h"

#include <set>

namespace {

using Chars = CharactersFixture;

// Enemy ----------------------------------------------------------------------------------------------------

struct EnemyTest : Chars {
    // With height 1.8 around a centre at 0.9 the capsule ends at the object's origin, so the
    // position is the height of the feet. No animation component is added, which is why
    // `animation` stays empty in these tests.
    Enemy* enemy(qs::Vec3 at, bool withController = true) {
        qs::GameObject* c = rt.createObject("Enemy");
        c->setLayer(qs::kIgnoreRaycastLayer);
        c->transform().setPosition(at);
        if (withController) {
            auto* cc = c->addComponent<qs::CharacterController>();
            cc->setCenter({0, 0.9f, 0});
            cc->setHeight(1.8f);
            cc->setRadius(0.3f);
        }
        return c->addComponent<Enemy>();
    }
};

// The decision is random, so it is repeated twenty times with a new enemy. The fixture seeds the
// generator once, which makes the draws differ between runs but repeat from one execution to the
// next.
TEST_F(EnemyTest, TheFirstFrameAlwaysDecidesAndTheSceneDestinationIsNeverUsed) {
    for (int run = 0; run < 20; ++run) {
        Enemy* e = enemy({0, 0, 0});
        // 1000 lies far outside the patrol distance of 30, so the bounds below hold only if the
        // first frame has replaced this destination.
        e->targetPosition = {1000, 0, 1000};
        e->PatolDistance = 30;
        step();
        EXPECT_LE(std::fabs(e->targetPosition.x), 30);
        EXPECT_LE(std::fabs(e->targetPosition.z), 30);
        EXPECT_GE(e->timethink, e->AiDelayMin);
        EXPECT_LE(e->timethink, e->AiDelayMax);
        EXPECT_TRUE(e->state == 0 || e->state == 1);
        rt.destroy(&e->gameObject());
    }
}

// The expected share is frame time times Slip, limited to 1: 10/60 is about 0.167, 0.1 s gives 1,
// and 0.5 s would give 5 and is cut to 1.
TEST_F(EnemyTest, IdleStopsAtOnceWhileRunBlendsByFrameTimeTimesSlip) {
    struct Case {
        const char* name;
        int state;
        float dt;
        float slip;
        float blended; // share of the wanted direction reached after one frame
    } cases[] = {{"idle stops at once", 1, 1.0f / 60, 10, 0},
                 {"run blends a sixth at 60 Hz", 0, 1.0f / 60, 10, 10.0f / 60},
                 {"run blends fully in 0.1 s", 0, 0.1f, 10, 1},
                 {"a long frame clamps the blend", 0, 0.5f, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enemy* e = enemy({0, 0, 0});
        step(); // first decision
        e->state = c.state;
        // A long think time keeps the next decision from overwriting the state and destination set
        // here.
        e->timethink = 100;
        e->targetPosition = {0, 0, 50};
        e->Slip = c.slip;
        // The old direction is along x and the wanted one along z, so one frame shows the blend in
        // both parts: at 60 Hz z becomes 0.167 and x falls to 0.833.
        e->moveDirection = {1, 0, 0};
        e->transform().setRotation(qs::Quat::identity());
        step(c.dt);
        if (c.state == 1) {
            EXPECT_EQ(e->moveDirection.x, 0);
            EXPECT_EQ(e->moveDirection.z, 0);
        } else {
            EXPECT_NEAR(e->moveDirection.z, c.blended, 1e-3);
            EXPECT_NEAR(e->moveDirection.x, 1 - c.blended, 1e-3);
        }
        rt.destroy(&e->gameObject());
        step();
    }
}

TEST_F(EnemyTest, AFarEnemyHeadsBackToTheOriginAndOneWithoutClipsStillWanders) {
    Enemy* e = enemy({80, 0, 80});
    e->PatolDistance = 10;
    // Set before the first step, so the delay drawn by the first decision is already 100 s and its
    // destination holds for the whole test. That destination lies near the origin, not near the
    // enemy, which starts about 113 units away.
    e->AiDelayMin = e->AiDelayMax = 100;
    step();
    // The first decision may have chosen idle; running is forced so that the distance has to
    // shrink.
    e->state = 0;
    const float before = qs::distance(e->transform().position(), {0, 0, 0});
    seconds(3);
    EXPECT_LT(qs::distance(e->transform().position(), {0, 0, 0}), before - 5);
    EXPECT_FALSE(e->animation);
}

TEST_F(EnemyTest, AfterAFallItKeepsItsFallSpeedOnTheGround) {
    Enemy* e = enemy({0, 20, 0});
    e->AiDelayMin = e->AiDelayMax = 100;
    step();
    e->state = 1;
    seconds(3);
    EXPECT_TRUE(e->isGrounded);
    EXPECT_NEAR(e->transform().position().y, 0, 0.05);
    // Compared exactly one second later: on the ground the fall speed is neither cleared nor
    // increased. Code that reads it cannot take a large negative value as a sign of falling and
    // needs isGrounded for that.
    const float landed = e->fallvelocity;
    EXPECT_LT(landed, -30); // well beyond the speed of one frame of gravity
    seconds(1);
    EXPECT_EQ(e->fallvelocity, landed);
    // Standing or running, the controller itself reports the ground: the probe ray is not needed.
    for (int state : {1, 0}) {
        e->state = state;
        e->targetPosition = {10, 0, 10};
        // Half a second of frames for each state, so a ground contact that flickers between frames
        // fails too.
        for (int i = 0; i < 30; ++i) {
            step();
            EXPECT_TRUE(e->characterController->isGrounded()) << "state " << state << " frame " << i;
        }
    }
}

// EnemySpawner ---------------------------------------------------------------------------------------------

struct SpawnerTest : Chars {
    qs::GameObject* tmpl = nullptr;
    qs::GameObject* player = nullptr;
    // The template sits under an inactive holder, so it stays dormant in the scene while copies
    // made from it can live. The player starts at the origin with its tag, and a spawner at the
    // default place is 5 units above it.
    EnemySpawner* spawner(qs::Vec3 scale, qs::Vec3 at = {0, 5, 0}) {
        qs::GameObject* holder = rt.createObject("Templates");
        holder->setActive(false);
        tmpl = rt.createObject("Copy", &holder->transform());
        qs::GameObject* s = rt.createObject("Spawner");
        s->transform().setPosition(at);
        s->transform().setLocalScale(scale);
        auto* sp = s->addComponent<EnemySpawner>();
        sp->Objectman = {tmpl};
        sp->TimeSpawn = 0.5f;
        sp->MaxObject = 100;
        player = rt.createObject("Player");
        player->setTag("Player");
        return sp;
    }
    // Collects the distinct whole offsets of the living copies along one axis. Destroyed copies
    // remain in spawnList as empty references and must be skipped before they are used.
    std::set<int> offsets(EnemySpawner& sp, char axis) {
        std::set<int> seen;
        for (const auto& copy : sp.spawnList) {
            if (!copy) continue;
            const qs::Vec3 p = copy->transform().position() - sp.transform().position();
            const float v = axis == 'x' ? p.x : p.z;
            EXPECT_NEAR(v, std::round(v), 1e-3) << "off the grid";
            seen.insert(static_cast<int>(std::round(v)));
        }
        return seen;
    }
};

// Half the scale loses its fraction before the draw: 5 gives 2 and so -2 to 1, 4.9 gives the same,
// and 6 gives -3 to 2. A scale of 1.5 or 1.9 gives 0, where the range is empty and the offset is
// 0.
TEST_F(SpawnerTest, OffsetsAreWholeUnitsFromMinusHalfTheScaleUpToButNotIncludingIt) {
    struct Case {
        qs::Vec3 scale;
        std::set<int> xs, zs;
    } cases[] = {{{1.5f, 1, 1.9f}, {0}, {0}},
                 {{5, 1, 3}, {-2, -1, 0, 1}, {-1, 0}},
                 {{4.9f, 1, 6}, {-2, -1, 0, 1}, {-3, -2, -1, 0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale.x);
        ASSERT_TRUE(rt.loadSceneNow("Test"));
        // SetUp is called by hand to give each row a new ground and the same random seed.
        SetUp();
        EnemySpawner* sp = spawner(c.scale);
        // With PlayerEnter off the player's distance does not matter, and a TimeSpawn of 0 makes a
        // copy due on every frame. Four seconds at 60 Hz give some 240 draws, plenty to hit all 24
        // cells of the largest row, and the cap of 1000 is not reached.
        sp->PlayerEnter = false;
        sp->TimeSpawn = 0;
        sp->MaxObject = 1000;
        seconds(4);
        ASSERT_GT(sp->spawnList.size(), 100u);
        EXPECT_EQ(offsets(*sp, 'x'), c.xs);
        EXPECT_EQ(offsets(*sp, 'z'), c.zs);
        // Dropped on the ground below the spawner, unrotated.
        EXPECT_NEAR(sp->spawnList.front()->transform().position().y, 0, 1e-3);
        EXPECT_TRUE(qs::approxEqual(sp->spawnList.front()->transform().rotation(), qs::Quat::identity()));
    }
}

TEST_F(SpawnerTest, ThePlayerRadiusTheCapAndTheTimer) {
    EnemySpawner* sp = spawner({10, 1, 10});
    sp->MaxObject = 3;
    player->setTag("Untagged");
    seconds(3);
    EXPECT_TRUE(sp->spawnList.empty()) << "no object carries the tag";
    player->setTag("Player");
    // The player is raised to the spawner's height of 5, so the distance is the x value alone:
    // 10.5 is outside the radius and 9.5 inside it.
    player->transform().setPosition({10.5f, 5, 0}); // beyond the radius of 10
    seconds(1);
    EXPECT_TRUE(sp->spawnList.empty());
    player->transform().setPosition({9.5f, 5, 0});
    step();
    EXPECT_EQ(sp->spawnList.size(), 1u) << "the timer ran on while inactive: the first active frame spawns";
    // Three seconds hold about six spawn intervals of 0.5 s, so the cap of 3 is what ends the
    // spawning.
    seconds(3);
    EXPECT_EQ(sp->spawnList.size(), 3u);
    EXPECT_EQ(sp->ObjectsNumber, 3);
    // The cap counts living copies, not list entries: after the replacement the list has four
    // entries, of which three are alive. The list grows with each replacement, and an index keeps
    // pointing at the same copy.
    rt.destroy(sp->spawnList[1].get());
    seconds(0.6f);
    EXPECT_EQ(sp->spawnList.size(), 4u) << "a freed place is taken on the next due spawn";
    EXPECT_FALSE(sp->spawnList[1]) << "the gone copy stays as an empty reference";
}

TEST_F(SpawnerTest, NoGroundKeepsTheSpawnerHeightAndAMissingTemplateStopsIt) {
    // The ground reaches 100 units from the origin, so nothing lies below x = 500. A scale of 1
    // leaves 0 as the offset, which allows the exact comparison of the position.
    EnemySpawner* sp = spawner({1, 1, 1}, {500, 5, 0});
    sp->PlayerEnter = false;
    // Long enough for one interval of 0.5 s but not for two, so exactly one copy is expected.
    seconds(0.6f);
    ASSERT_EQ(sp->spawnList.size(), 1u);
    EXPECT_EQ(sp->spawnList[0]->transform().position(), qs::Vec3(500, 5, 0));
    rt.destroy(tmpl);
    // Four more intervals pass. With the template destroyed, its reference in Objectman is empty
    // and the spawner adds nothing, not even an empty entry.
    seconds(2);
    EXPECT_EQ(sp->spawnList.size(), 1u);
}

// Patrols --------------------------------------------------------------------------------------------------

struct PatrolTest : Chars {
    std::vector<qs::Ref<qs::Transform>> route(std::initializer_list<qs::Vec3> points) {
        std::vector<qs::Ref<qs::Transform>> out;
        for (qs::Vec3 p : points)
            out.push_back(point(p));
        return out;
    }
};

TEST_F(PatrolTest, RoutesLoopOrStopOnTheLastPoint) {
    struct Case {
        const char* name;
        int points;
        bool stopOnLast;
        std::vector<int> visits; // waypoints in the order the walker waits at them
        bool endsSwitchedOff;
    } cases[] = {{"three points stop on the last", 3, true, {0, 1, 2}, true},
                 {"three points loop", 3, false, {0, 1, 2, 0, 1}, false},
                 {"one point waits again and again", 1, false, {0, 0, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qs::GameObject* walker = character("Walker", {0, 0, -3});
        auto* animator = walker->addComponent<qs::Animator>();
        animator->controller = "Human";
        auto* patrol = walker->addComponent<PatrolBehavior>();
        patrol->animator = animator;
        patrol->patrolWalkSpeed = 6;
        patrol->stopOnLastPoint = c.stopOnLast;
        std::vector<qs::Vec3> spots{{0, 0, 0}, {8, 0, 0}, {8, 0, 8}};
        for (int i = 0; i < c.points; ++i)
            patrol->walkPoints.push_back(point(spots[i]));
        std::vector<int> seen;
        bool waiting = false;
        // The limit is 3600 frames, one minute of game time. A walker that never arrives then
        // fails the comparison of the visits instead of hanging the test.
        for (int f = 0; f < 60 * 60 && seen.size() < c.visits.size(); ++f) {
            // Switched on again before each step, so the flag is false at a waypoint only if the
            // pause itself cleared it.
            animator->setBool("IsRun", true);
            step();
            const bool now =
                patrol->patrolBehaviorState == PatrolBehavior::PatrolBehaviorState::WaitingForNextMove;
            // Counts the frame on which a pause begins, not the many frames it lasts. `waiting`
            // carries the previous frame's state, which is how the one-point route yields three
            // separate visits to index 0.
            if (now && !waiting && patrol->enabled()) {
                seen.push_back(patrol->patrolPointIndex);
                EXPECT_FALSE(animator->getBool("IsRun")) << "a pause stops the running";
                // The wait is drawn between 2 and 5 seconds. The lower bound allows for one frame
                // of 1/60 s already counted down when the test first sees it.
                EXPECT_GE(patrol->timeToWaitBeforeNextMove, 2 - 1.0f / 60);
                EXPECT_LE(patrol->timeToWaitBeforeNextMove, 5);
            }
            waiting = now;
        }
        EXPECT_EQ(seen, c.visits);
        if (c.endsSwitchedOff) {
            // Longer than the longest pause of 5 s, so the wait at the last point is over. The
            // patrol then disables itself and sets its index back to 0, ready to start from the
            // first point.
            seconds(6);
            EXPECT_FALSE(patrol->enabled());
            EXPECT_EQ(patrol->patrolPointIndex, 0);
            EXPECT_FALSE(animator->getBool("IsRun"));
        }
        rt.destroy(walker);
        step();
    }
}

// Covers both walker kinds with no points and, for the patrol, no animator. The positions are
// compared exactly, so even a small drift would fail.
TEST_F(PatrolTest, AnEmptyRouteLeavesTheWalkerStanding) {
    qs::GameObject* walker = character("Walker", {3, 0, 3});
    walker->addComponent<PatrolBehavior>();
    auto* handle = character("Handle", {6, 0, 6})->addComponent<WalkHandle>();
    seconds(1);
    EXPECT_EQ(walker->transform().position(), qs::Vec3(3, 0, 3));
    EXPECT_EQ(handle->transform().position(), qs::Vec3(6, 0, 6));
}

TEST_F(PatrolTest, AWalkHandleBacksToItsWaypointsArrivesWithinFiveAndDropsOnceItHasAnEnemy) {
    qs::GameObject* walker = character("Handle", {0, 0, 0});
    // The body starts kinematic and without gravity, so the change at the end of the test can be
    // seen in both settings.
    auto* body = walker->addComponent<qs::Rigidbody>();
    body->setIsKinematic(true);
    body->setUseGravity(false);
    auto* h = walker->addComponent<WalkHandle>();
    h->patrolPoints = route({{0, 0, 20}, {4, 0, 1}});
    step();
    EXPECT_LT(h->transform().forward().z, -0.99f) << "faces away from the waypoint";
    EXPECT_GT(h->transform().position().z, 0) << "and still approaches it, back first";
    seconds(10);
    EXPECT_GE(h->patrolPointIndex, 1);
    // Waypoint 1 lies within 5 of waypoint 0: selected, it is reached after one step.
    while (h->patrolPointIndex != 1)
        step();
    while (h->patrolBehaviorState != WalkHandle::PatrolBehaviorState::WaitingForNextMove)
        step();
    // The handle begins its pause more than 1 and less than 5 units from the point. Code that
    // follows it cannot expect it to stand on a waypoint.
    EXPECT_GT(qs::distance(h->transform().position(), {4, 0, 1}), 1);
    EXPECT_LT(qs::distance(h->transform().position(), {4, 0, 1}), 5);

    // The check is for an assigned enemy, so the ground object will do. On the next step the
    // handle disables itself and leaves its body to physics, with gravity on.
    h->enemy = ground;
    step();
    EXPECT_FALSE(h->enabled());
    EXPECT_FALSE(body->isKinematic());
    EXPECT_TRUE(body->useGravity());
}

// The walker generator -------------------------------------------------------------------------------------

struct GeneratorTest : Chars {
    GeneratePoints* gen = nullptr;
    qs::GameObject* walkerTemplate = nullptr;
    // Builds the generator inactive and activates it last, because its first call follows at once
    // and needs the templates, the limits and the routes in place. The handle and the
    // NavController are disabled in the template, so a copy has them running only if something
    // enables them.
    void make(int atOnce, int total, bool patrolAndHandle = false) {
        qs::GameObject* holder = rt.createObject("Templates");
        holder->setActive(false);
        walkerTemplate = rt.createObject("Walker", &holder->transform());
        walkerTemplate->addComponent<PatrolBehavior>();
        if (patrolAndHandle) walkerTemplate->addComponent<WalkHandle>()->setEnabled(false);
        walkerTemplate->addComponent<NavController>()->setEnabled(false);
        // Must equal the generator's objId below: a report with another id does not free a place.
        walkerTemplate->addComponent<BroadcastOnDestroy>()->argument = "walkers";
        qs::GameObject* g = rt.createObject("Generator");
        g->setActive(false);
        gen = g->addComponent<GeneratePoints>();
        gen->generateObjects = {walkerTemplate};
        gen->objId = "walkers";
        gen->maxObsAtATime = atOnce;
        gen->TotalObjectGen = total;
        ObjectRoot root;
        // Four routes side by side at x = 0 to 3, each from z = 5 to z = 10. Their first points
        // are different objects, so comparing those is enough to tell which route was drawn.
        for (int r = 0; r < 4; ++r) {
            WalkPoints wp;
            wp.points = {point({static_cast<float>(r), 0, 5}), point({static_cast<float>(r), 0, 10})};
            root.walkPoints.push_back(wp);
        }
        root.generatePoint = point({2, 0, 2});
        root.targetPos = point({30, 0, 30});
        gen->objectRoot = {root};
        g->setActive(true);
    }
    // Finds the copies by their PatrolBehavior. The template has one too but sits under the
    // inactive holder and is not counted, as the size checks against the number generated show.
    std::vector<qs::GameObject*> walkers() {
        std::vector<qs::GameObject*> out;
        for (auto* p : rt.findObjectsOfType<PatrolBehavior>())
            out.push_back(&p->gameObject());
        return out;
    }
};

TEST_F(GeneratorTest, TotalsCapsAndTheGoneReports) {
    struct Case {
        const char* name;
        int atOnce, total;
        std::vector<std::string> reports; // ObjDestroyed calls, one per second
        int generated, alive;
    } cases[] = {
        {"defaults: one, then one per report, three in all", 1, 3, {"walkers", "walkers", "walkers"}, 3, 0},
        {"no report: as many as may live at once", 2, 5, {}, 2, 2},
        {"no report: no more than the total", 4, 3, {}, 3, 3},
        {"another id changes nothing", 1, 3, {"others"}, 1, 1},
    };
    // In the first row one walker is alive, a report lowers that to 0, and the next call makes
    // another, up to three. The last report finds the total used up, so 3 are generated and 0
    // count as alive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rt.loadSceneNow("Test"));
        make(c.atOnce, c.total);
        step(); // the first call comes right after the generator is created
        EXPECT_EQ(gen->totalObjs2Gen, 1);
        for (const std::string& id : c.reports) {
            seconds(1.1f);
            // Called directly, so the count of the living drops while the walkers themselves stay
            // in the scene. That is why walkers() is compared with the number generated and not
            // with aliveObjs.
            gen->ObjDestroyed(id);
        }
        seconds(8);
        EXPECT_EQ(gen->totalObjs2Gen, c.generated);
        EXPECT_EQ(gen->aliveObjs, c.alive);
        EXPECT_EQ(static_cast<int>(walkers().size()), c.generated);
        // The repeating call ends itself once the total is reached. With 2 of 5 made it goes on
        // waiting for a free place; with 3 of 3 it is gone.
        EXPECT_EQ(gen->isInvoking("WalkAndRun"), c.generated < c.total);
    }
}

TEST_F(GeneratorTest, AWalkerRemovedReportsItselfAndGameEndFlagsHoldTheGeneration) {
    make(1, 3);
    step();
    ASSERT_EQ(walkers().size(), 1u);
    NavController* nav = walkers()[0]->getComponent<NavController>();
    EXPECT_EQ(nav->target->position(), qs::Vec3(30, 0, 30)) << "the copy runs to its spawn point's target";
    EXPECT_EQ(walkers()[0]->transform().position(), qs::Vec3(2, 0, 2));
    // No report is sent by hand here: the copy's BroadcastOnDestroy delivers it, and within 1.1 s
    // the second walker exists.
    rt.destroy(walkers()[0]);
    seconds(1.1f);
    EXPECT_EQ(gen->totalObjs2Gen, 2);

    // This is the replacement, since the first walker is gone. Its report is still taken during
    // the game over and brings aliveObjs to 0, while the generation waits.
    rt.destroy(walkers()[0]);
    Global::isGameOver = true;
    seconds(3);
    EXPECT_EQ(gen->totalObjs2Gen, 2) << "nothing is generated or counted while the game is over";
    EXPECT_EQ(gen->aliveObjs, 0);
    Global::isGameOver = false;
    // The repeating call was held and not cancelled, so clearing the flag is enough for the third
    // walker to appear.
    seconds(1.1f);
    EXPECT_EQ(gen->totalObjs2Gen, 3);
}

TEST_F(GeneratorTest, ACopyWithBothWalkersGetsTwoRoutesAndItsSpeedSet) {
    int differ = 0;
    // Two independent draws from four routes agree one time in four, so twelve runs that all agree
    // would be a chance of about 6 in 100 million. The seed is set once before the loop, so the
    // runs draw different numbers.
    for (int run = 0; run < 12; ++run) {
        ASSERT_TRUE(rt.loadSceneNow("Test"));
        make(1, 1, true);
        step();
        qs::GameObject* w = walkers().at(0);
        auto* patrol = w->getComponent<PatrolBehavior>();
        auto* handle = w->getComponent<WalkHandle>();
        EXPECT_TRUE(handle->enabled());
        EXPECT_EQ(handle->patrolWalkSpeed, 1);
        // The expected speed follows the copy's own running flag, 2.3 for a runner and 1 for a
        // walker. The handle beside it gets 1 in either case.
        EXPECT_EQ(patrol->patrolWalkSpeed, patrol->isRunnign ? 2.3f : 1.0f);
        if (patrol->walkPoints[0] != handle->patrolPoints[0]) ++differ;
    }
    EXPECT_GT(differ, 0) << "the two routes are drawn independently";
}

// Navigation and civilians ---------------------------------------------------------------------------------

TEST_F(Chars, NavControllerRenewsThePathOnlyBeyondOneUnit) {
    // Baked while the scene holds the ground alone, so the walker's own colliders do not become
    // part of the mesh.
    bake();
    qs::GameObject* walker = character("Walker", {0, 0, 0});
    auto* agent = walker->addComponent<qs::NavMeshAgent>();
    auto* navc = walker->addComponent<NavController>();
    qs::Transform* goal = point({20, 0, 0});
    navc->target = goal;
    step();
    ASSERT_LT(qs::distance(agent->destination(), {20, 0, 0}), 0.3f);
    struct Case {
        float moveBy;
        bool renews;
    } cases[] = {{0.9f, false}, {1.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveBy);
        const qs::Vec3 before = agent->destination();
        // The goal is placed relative to the agent's present destination, because the distance is
        // measured from there. At 0.9 the destination stays as it was; at 1.2 the limit of one
        // unit is passed and a new path is requested.
        goal->setPosition(before + qs::Vec3{0, 0, c.moveBy});
        step();
        EXPECT_EQ(qs::distance(agent->destination(), before) > 0.5f, c.renews);
    }
    agent->setEnabled(false);
    step();
    EXPECT_TRUE(agent->enabled()) << "the controller switches its agent on every frame";
}

TEST_F(Chars, ADropVolumeOpensItsFirstChildToWhoeverSteersIn) {
    // The mesh is made before the volume exists, so the box cannot shape the path that has to lead
    // into it.
    bake();
    qs::GameObject* drop = rt.createObject("Pickup");
    drop->setTag("drop");
    drop->transform().setPosition({10, 0, 0});
    auto* box = drop->addComponent<qs::BoxCollider>();
    box->setSize({3, 3, 3});
    box->setIsTrigger(true);
    qs::GameObject* truck = rt.createObject("Truck", &drop->transform());
    truck->setActive(false);
    qs::GameObject* walker = character("Walker", {0, 0, 0});
    walker->addComponent<qs::NavMeshAgent>();
    walker->addComponent<NavController>()->target = &drop->transform();
    // The volume begins at x = 8.5, half its size before its centre at 10. The walker is still on
    // its way after one second and has entered after six.
    seconds(1);
    EXPECT_FALSE(truck->activeSelf());
    seconds(5);
    EXPECT_TRUE(truck->activeSelf());
}

TEST_F(Chars, CiviliansSwitchToFleeingAtTheFirstShot) {
    bake();
    GamePlay& m = mission();
    struct Case {
        const char* name;
        bool withPatrol;
        bool isRun;
    } cases[] = {{"a patrolling civilian runs and flees", true, false},
                 {"a civilian without a patrol flees without a change of animation", false, false},
                 {"isRun sets the playback speed from the start", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mission controller is shared by the rows, so the shot fired in the previous one must
        // be taken back before the next civilian is made.
        m.FirstFire = false;
        qs::GameObject* civ = character("Civilian", {0, 0, 0}, "civilian");
        auto* animator = civ->addComponent<qs::Animator>();
        animator->controller = "Human";
        auto* agent = civ->addComponent<qs::NavMeshAgent>();
        // Agent and NavController start disabled, so finding them enabled later proves that the
        // civilian controller did it.
        agent->setEnabled(false);
        auto* navc = civ->addComponent<NavController>();
        navc->setEnabled(false);
        navc->target = point({30, 0, 0});
        PatrolBehavior* patrol = nullptr;
        if (c.withPatrol) {
            patrol = civ->addComponent<PatrolBehavior>();
            patrol->animator = animator;
            patrol->walkPoints = {point({0, 0, 6}), point({-6, 0, 0})};
        }
        auto* cc = civ->addComponent<CivilianController>();
        cc->animator = animator;
        cc->agent = agent;
        cc->navController = navc;
        cc->patrolBehavior = patrol;
        cc->AnimSpeed = 2.5f;
        cc->isRun = c.isRun;
        // A second without a shot: nothing may be switched on yet, and AnimSpeed applies before
        // the shot only where isRun is set.
        seconds(1);
        EXPECT_FLOAT_EQ(animator->speed(), c.isRun ? 2.5f : 1.0f);
        EXPECT_FALSE(agent->enabled());
        EXPECT_FALSE(animator->getBool("IsRun"));
        m.FirstFire = true;
        step();
        EXPECT_TRUE(agent->enabled());
        EXPECT_TRUE(navc->enabled());
        // Only a civilian with a patrol gets the running animation. The one without still has its
        // agent and NavController enabled and flees at playback speed 1, as isRun is off for it.
        EXPECT_EQ(animator->getBool("IsRun"), c.withPatrol);
        EXPECT_FLOAT_EQ(animator->speed(), c.withPatrol || c.isRun ? 2.5f : 1.0f);
        if (patrol) {
            // The patrol is not switched to a new route by the shot, but its walking speed is
            // raised to 2.
            EXPECT_EQ(patrol->patrolWalkSpeed, 2);
            patrol->PlayRandomIdleAnimation(); // a pause at a waypoint...
            step();
            EXPECT_TRUE(animator->getBool("IsRun")) << "...is undone on the next frame";
        }
        // The target is 30 units away and must be reached to within 1, so the agent has to average
        // about 2.4 units per second.
        seconds(12);
        EXPECT_LT(qs::distance(civ->transform().position(), {30, 0, 0}), 1) << "it fled to its run target";
        rt.destroy(civ);
        step();
    }
}

} // namespace

TEST_F(Chars, AWoundReelsTheBodyALegWoundLimpsAndAnyWoundRaisesTheAlarm) {
    qs::audio::setSoundFolder(std::string(QS_SOURCE_DIR) + "/data/sounds");
    rt.createObject("Listener")->addComponent<qs::Camera>();
    GamePlay& m = mission();
    // Part 3 makes the victim limp whatever its tag, while parts 0 and 1 do not. The scream
    // depends on the tag alone: civilians and prisoners scream, enemies do not.
    struct Case {
        const char* tag;
        int part;
        bool limps, screams;
    } cases[] = {{"Enemy", 0, false, false},
                 {"Enemy", 3, true, false},
                 {"civilian", 3, true, true},
                 {"prisoner", 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " hit in part " + std::to_string(c.part));
        m.FirstFire = false;
        // The record of started sounds is shared by the rows, and a scream left from an earlier
        // one would be taken for this victim's.
        qs::SoundScape::of(rt).clearRecord();
        qs::GameObject* who = character("Someone", {0, 0, 5}, c.tag);
        auto* hp = who->addComponent<DamageManager>();
        auto* agent = who->addComponent<qs::NavMeshAgent>();
        agent->setEnabled(false);
        // A known speed, so that the limp shows as exactly half of it, 1.5.
        agent->speed = 3;
        auto* wound = who->addComponent<WoundReaction>();
        // An empty child that turns with the body. Its up vector measures the tilt: more than 3
        // right after the shot, practically 0 a second later.
        qs::Transform& look = rt.createObject("Look", &who->transform())->transform();
        step();
        // The push points along x, so a body that reels with the shot has an up vector with a
        // positive x part. The damage of 30 leaves the victim alive, which a wound needs in order
        // to count.
        hp->ApplyDamage(30, {100, 0, 0}, who, 40, c.part);
        step();
        step();
        EXPECT_EQ(wound->wounds(), 1);
        EXPECT_TRUE(m.FirstFire) << "a wound raises the alarm";
        EXPECT_EQ(wound->limping(), c.limps);
        EXPECT_FLOAT_EQ(agent->speed, c.limps ? 1.5f : 3.0f);
        EXPECT_GT(angleBetween(look.up(), qs::Vec3::up()), 3) << "it reels from the shot";
        EXPECT_GT(look.up().x, 0) << "...away from it, along the push";
        bool screamed = false;
        for (const qs::PlacedSound& s : qs::SoundScape::of(rt).startedSounds())
            screamed = screamed || s.clip == "scream";
        EXPECT_EQ(screamed, c.screams);
        seconds(1);
        EXPECT_LT(angleBetween(look.up(), qs::Vec3::up()), 1e-3f) << "and recovers";
        // The killing shot is no wound: the dead do not react.
        hp->ApplyDamage(100, {100, 0, 0}, who, 40, 0);
        step();
        // The count remains at the 1 from the first shot, which shows that the reaction tells a
        // fatal hit from a wound.
        EXPECT_EQ(wound->wounds(), 1);
        rt.destroy(who);
        step();
    }
    qs::audio::clearClips();
}
