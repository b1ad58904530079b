// Collider groups: a character's body parts stand in the pair search as one, and rays, trigger volumes,
// character controllers and simulated bodies still meet each part where it is now, exactly as they meet the
// same parts standing on their own.

#include "PhysicsFixture.h"

#include "physics/Layers.h"

#include <cmath>

using namespace qs;
using namespace qs::test;
using Lines = std::vector<std::string>;

namespace {

struct PartDef {
    const char* name;
    Vec3 at;
    Vec3 size; // a sphere when y is 0 (radius in x)
};
const PartDef kBody[] = {
    {"Head", {0, 1.68f, 0}, {0.13f, 0, 0}},
    {"Torso", {0, 1.23f, 0}, {0.34f, 0.5f, 0.26f}},
    {"LegL", {-0.1f, 0.44f, 0}, {0.15f, 0.84f, 0.15f}},
    {"LegR", {0.1f, 0.44f, 0}, {0.15f, 0.84f, 0.15f}},
};

/// A character as the game builds one: a capsule on the ignore-raycast layer at the root and the body parts
/// as children on the default layer; `grouped` marks the root as a collider group.
GameObject* makeCharacter(Runtime& rt, const std::string& name, Vec3 feet, bool grouped) {
    GameObject* root = rt.createObject(name);
    root->transform().setPosition(feet);
    root->setLayer(kIgnoreRaycastLayer);
    auto* capsule = root->addComponent<CapsuleCollider>();
    capsule->setRadius(0.3f);
    capsule->setHeight(1.8f);
    capsule->setCenter({0, 0.9f, 0});
    if (grouped) root->addComponent<ColliderGroup>();
    for (const PartDef& p : kBody) {
        GameObject* part = rt.createObject(p.name, &root->transform());
        part->transform().setLocalPosition(p.at);
        if (p.size.y == 0)
            part->addComponent<SphereCollider>()->setRadius(p.size.x);
        else
            part->addComponent<BoxCollider>()->setSize(p.size);
    }
    return root;
}

/// One grouped character at the origin and the same character on its own at x = 10, a wall behind each.
struct ColliderGroupTest : PhysicsFixture {
    static constexpr float kLoneX = 10;
    GameObject* grouped = nullptr;
    GameObject* lone = nullptr;
    void SetUp() override {
        grouped = makeCharacter(rt, "grouped", {0, 0, 0}, true);
        lone = makeCharacter(rt, "lone", {kLoneX, 0, 0}, false);
        box("wall", {5, 1, 5}, {30, 4, 1});
        frames(1);
    }
};

std::string nameOf(const RaycastHit& hit) {
    return hit.collider ? hit.collider->gameObject().name() : "";
}

TEST_F(ColliderGroupTest, ARayMeetsTheSamePartAsOnTheLoneCharacter) {
    struct Case {
        const char* label;
        float x, y;
        LayerMask mask;
        const char* expected;
        float distance;
    };
    const Case cases[] = {
        {"the head", 0, 1.68f, kDefaultRaycastLayers, "Head", 9.87f},
        {"the torso", 0, 1.23f, kDefaultRaycastLayers, "Torso", 9.87f},
        {"the left leg", -0.1f, 0.4f, kDefaultRaycastLayers, "LegL", 9.925f},
        {"the right leg", 0.12f, 0.7f, kDefaultRaycastLayers, "LegR", 9.925f},
        {"between the legs, inside the group's box: the wall behind", 0, 0.4f, kDefaultRaycastLayers, "wall",
         14.5f},
        {"beside the head, inside the group's box: the wall behind", 0.25f, 1.68f, kDefaultRaycastLayers,
         "wall", 14.5f},
        {"every layer: the capsule on the ignore-raycast layer", 0, 0.4f, LayerMask::everything(), nullptr,
         9.7f},
        {"above the character", 0, 2.5f, kDefaultRaycastLayers, "wall", 14.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RaycastHit inGroup, alone;
        ASSERT_TRUE(world.raycast({c.x, c.y, -10}, {0, 0, 1}, inGroup, 100, c.mask));
        ASSERT_TRUE(world.raycast({c.x + kLoneX, c.y, -10}, {0, 0, 1}, alone, 100, c.mask));
        const std::string expected = c.expected ? c.expected : "grouped";
        EXPECT_EQ(nameOf(inGroup), expected);
        // Bullet's ray against a box is good to about a centimetre.
        EXPECT_NEAR(inGroup.distance, c.distance, 0.02f);
        EXPECT_NEAR(inGroup.normal.z, -1, 0.01f);
        EXPECT_EQ(nameOf(alone), c.expected ? c.expected : "lone");
        if (expected == "wall") continue; // met at another place along the wall
        // Exactly what the same parts standing alone give.
        EXPECT_NEAR(inGroup.distance, alone.distance, 1e-5f);
        EXPECT_NEAR(inGroup.point.x + kLoneX, alone.point.x, 1e-5f);
        EXPECT_NEAR(inGroup.point.y, alone.point.y, 1e-5f);
        EXPECT_NEAR(inGroup.point.z, alone.point.z, 1e-5f);
        EXPECT_NEAR(inGroup.normal.x, alone.normal.x, 1e-3f);
        EXPECT_NEAR(inGroup.normal.z, alone.normal.z, 1e-3f);
        EXPECT_EQ(inGroup.collider->gameObject().layer(), alone.collider->gameObject().layer());
    }
}

TEST_F(ColliderGroupTest, EveryHitAlongARayNamesEachPartItCrosses) {
    // Straight down through the capsule's top, the edge of the head, the torso and the left leg.
    auto hits = [&](float x, const std::string& root) {
        std::vector<std::string> out;
        for (const RaycastHit& h : world.raycastAll({x - 0.1f, 3, 0.05f}, {0, -1, 0}, 10,
                                                    LayerMask::everything(), QueryTriggers::Ignore)) {
            const std::string name = h.collider->gameObject().name();
            out.push_back((name == root ? "root" : name) + "@" +
                          std::to_string(std::lround(h.distance * 100)));
        }
        return out;
    };
    const std::vector<std::string> expected{"root@122", "Head@125", "Torso@152", "LegL@214"};
    EXPECT_EQ(hits(0, "grouped"), expected);
    EXPECT_EQ(hits(kLoneX, "lone"), expected);
}

TEST_F(ColliderGroupTest, PartsAreMetWhereAnimationAndWalkingPutThemNow) {
    Transform& head = *grouped->transform().find("Head");
    RaycastHit hit;
    // A bone carries the head forward and down; no step runs between the move and the rays.
    head.setLocalPosition({0.5f, 1.0f, 0});
    EXPECT_TRUE(world.raycast({0.5f, 1.0f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "Head");
    EXPECT_TRUE(world.raycast({0, 1.68f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "wall") << "where the head was";
    // The character walks and turns a quarter: its legs now stand one behind the other along Z.
    frames(2);
    grouped->transform().setPositionAndRotation({-3, 0, 0}, Quat::euler({0, 90, 0}));
    const Vec3 legL = grouped->transform().find("LegL")->position();
    const Vec3 legR = grouped->transform().find("LegR")->position();
    EXPECT_NEAR(legL.x, -3, 1e-4f);
    EXPECT_NEAR(std::fabs(legL.z - legR.z), 0.2f, 1e-4f);
    EXPECT_TRUE(world.raycast({-3, 0.4f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), legL.z < legR.z ? "LegL" : "LegR") << "the front leg";
    EXPECT_TRUE(world.raycast({-10, 0.4f, legR.z}, {1, 0, 0}, hit, 100));
    EXPECT_EQ(nameOf(hit), "LegR");
    frames(1);
    EXPECT_TRUE(world.raycast({0.5f, 1.0f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "wall") << "the head went with the character";
}

/// Walks a character into a mine on the ground, away, back, lifts a leg out of it and puts it back; returns
/// what the mine and the character's root heard at each stage.
std::vector<Lines> walkOverAMine(bool grouped) {
    Runtime rt;
    PhysicsWorld world(rt);
    Lines heard;
    GameObject* mine = rt.createObject("mine");
    mine->transform().setPosition({0, 0.25f, 5});
    auto* zone = mine->addComponent<BoxCollider>();
    zone->setSize({1, 0.5f, 1});
    zone->setIsTrigger(true);
    mine->addComponent<TriggerLog>()->lines = &heard;
    GameObject* walker = makeCharacter(rt, "walker", {0, 0, 0}, grouped);
    walker->addComponent<TriggerLog>()->lines = &heard;
    std::vector<Lines> stages;
    auto stage = [&](auto&& act) {
        act();
        for (int i = 0; i < 3; ++i)
            rt.step(1.0f / 60);
        stages.push_back(heard);
        heard.clear();
    };
    stage([] {});
    stage([&] { walker->transform().setPosition({0, 0, 5}); });
    stage([&] { walker->transform().setPosition({0, 0, 5.1f}); });
    stage([&] { walker->transform().setPosition({0, 0, 10}); });
    stage([&] { walker->transform().setPosition({0, 0, 5}); });
    stage([&] { walker->transform().find("LegL")->setLocalPosition({-0.1f, 1.5f, 0}); });
    stage([&] { walker->transform().find("LegL")->setLocalPosition({-0.1f, 0.44f, 0}); });
    return stages;
}

TEST(ColliderGroupTriggers, AMineHearsEachPartEnterAndLeaveAsItDidOnItsOwn) {
    const std::vector<Lines> grouped = walkOverAMine(true);
    const Lines enter{"mine<-walker", "walker<-mine", "mine<-LegL", "mine<-LegR"};
    const std::vector<Lines> expected{{}, enter, {}, {}, enter, {}, {"mine<-LegL"}};
    EXPECT_EQ(grouped, expected);
    EXPECT_EQ(grouped, walkOverAMine(false));
}

TEST_F(ColliderGroupTest, SwitchingTheGroupOffAndOnKeepsEveryPartInTheWorld) {
    auto* group = grouped->getComponent<ColliderGroup>();
    EXPECT_EQ(group->members().size(), 5u) << "the capsule and the four parts";
    EXPECT_EQ(grouped->transform().find("Head")->gameObject().getComponent<Collider>()->group(), group);
    RaycastHit hit;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on again" : "off");
        group->setEnabled(on);
        EXPECT_EQ(group->members().size(), on ? 5u : 0u);
        EXPECT_TRUE(world.raycast({0, 1.68f, -10}, {0, 0, 1}, hit, 100));
        EXPECT_EQ(nameOf(hit), "Head");
        frames(1);
    }
    // A part taken off the character (a dropped helmet) stands on its own.
    Transform& head = *grouped->transform().find("Head");
    head.setParent(nullptr);
    frames(1);
    EXPECT_EQ(head.gameObject().getComponent<Collider>()->group(), nullptr);
    EXPECT_EQ(group->members().size(), 4u);
    EXPECT_TRUE(world.raycast({0, 1.68f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "Head");
    // Removing parts and the group leaves nothing behind to hit.
    rt.destroy(grouped);
    frames(1);
    EXPECT_TRUE(world.raycast({0, 1.23f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "wall");
    EXPECT_TRUE(world.raycast({kLoneX, 1.23f, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "Torso") << "the other character is untouched";
}

TEST_F(ColliderGroupTest, ControllersPassTheirOwnPartsAndBodiesLandOnOthers) {
    // A controller carrying a group of its own walks through its parts but not through another character's.
    CharacterController* cc = character("runner", {0, 0, -5});
    cc->gameObject().addComponent<ColliderGroup>();
    GameObject* shield = rt.createObject("shield", &cc->transform());
    shield->transform().setLocalPosition({0, 1, 0.8f});
    shield->addComponent<BoxCollider>()->setSize({1, 1, 0.2f});
    frames(1);
    cc->move({0, 0, 2});
    EXPECT_NEAR(cc->transform().position().z, -3, 1e-3f) << "its own shield does not block it";
    cc->move({0, 0, 5});
    EXPECT_LT(cc->transform().position().z, -0.5f) << "the grouped character ahead stops it";
    EXPECT_GT(cc->transform().position().z, -1.5f);

    // A ball dropped on the grouped character's head rests on it.
    GameObject* ball = rt.createObject("ball");
    ball->transform().setPosition({0, 3, 0});
    ball->addComponent<SphereCollider>()->setRadius(0.1f);
    auto* rb = ball->addComponent<Rigidbody>();
    rb->setIsKinematic(false);
    frames(90);
    EXPECT_NEAR(ball->transform().position().y, 1.68f + 0.13f + 0.1f, 0.05f);
}

TEST_F(ColliderGroupTest, AnotherCharactersBodyCapsuleStandsForItsParts) {
    // A walking character meets another capsule to capsule: a part sticking out of the one ahead (a raised
    // rifle) does not stop it, the capsule ahead does, whether that is a controller (standing on its own) or
    // a capsule collider (a member of the group). Switched off, the capsule hands the parts back.
    for (const bool controller : {true, false}) {
        SCOPED_TRACE(controller ? "a controller ahead" : "a capsule collider ahead");
        const float x = controller ? 20 : 30;
        CharacterController* runner = character("runner", {x, 0, -5});
        GameObject* ahead = object("ahead", {x, 0, 0});
        ahead->addComponent<ColliderGroup>();
        Collider* body = nullptr;
        if (controller) {
            auto* cc = ahead->addComponent<CharacterController>();
            cc->setCenter({0, 1, 0});
            body = cc;
        } else {
            auto* capsule = ahead->addComponent<CapsuleCollider>();
            capsule->setRadius(runner->radius());
            capsule->setHeight(runner->height());
            capsule->setCenter({0, 1, 0});
            body = capsule;
        }
        GameObject* rifle = rt.createObject("rifle", &ahead->transform());
        rifle->transform().setLocalPosition({0, 1, -1});
        rifle->addComponent<BoxCollider>()->setSize({0.2f, 0.2f, 1});
        frames(1);
        RaycastHit hit;
        ASSERT_TRUE(world.raycast({x, 1, -3}, {0, 0, 1}, hit, 5));
        EXPECT_EQ(nameOf(hit), "rifle") << "rays still meet the part";
        runner->move({0, 0, 5});
        EXPECT_NEAR(runner->transform().position().z, -2 * runner->radius(), 0.05f)
            << "stopped by the capsule ahead";

        runner->transform().setPosition({x, 0, -5});
        body->setEnabled(false);
        frames(1);
        runner->move({0, 0, 5});
        EXPECT_NEAR(runner->transform().position().z, -1.5f - runner->radius(), 0.05f)
            << "stopped by the rifle";
    }
}

TEST_F(ColliderGroupTest, ACharacterThatFallsLeavesItsGroupAndComesBackWhenItStops) {
    // The fall switch of a patrol: the root's kinematic body turns dynamic and simulates the parts.
    auto* rb = grouped->addComponent<Rigidbody>();
    rb->setIsKinematic(true);
    frames(1);
    auto* group = grouped->getComponent<ColliderGroup>();
    Collider* head = grouped->transform().find("Head")->gameObject().getComponent<Collider>();
    ASSERT_EQ(head->group(), group);
    rb->setIsKinematic(false);
    frames(20);
    EXPECT_EQ(head->group(), nullptr);
    EXPECT_EQ(head->attachedRigidbody(), rb);
    EXPECT_EQ(group->members().size(), 0u);
    const Vec3 at = head->transform().position();
    EXPECT_LT(at.y, 1.5f) << "it falls";
    RaycastHit hit;
    EXPECT_TRUE(world.raycast({at.x, at.y, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "Head");
    rb->setIsKinematic(true);
    frames(1);
    EXPECT_EQ(head->group(), group);
    EXPECT_EQ(group->members().size(), 5u);
    EXPECT_TRUE(world.raycast({at.x, at.y, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(nameOf(hit), "Head");
}

} // namespace
