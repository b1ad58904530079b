// Skinned models from glTF: the committed characters, sampling and blending their clips, hit boxes that
// follow joints, and files that must be refused cleanly.

#include "AnimFixture.h"

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "anim/FollowJoint.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Transform.h"
#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace qs {
namespace {

using test::AnimFixture;

// The string is built during static initialisation. It is read inside test bodies and the
// CharacterTest constructor, which run later from main, so it is ready by then.
const std::string kData = std::string(QS_SOURCE_DIR) + "/data";

// Takes a bare file name without folder or extension. A numbered look is part of that name, so
// "target_3" gives <data>/meshes/characters/target_3.glb.
std::string characterPath(const char* outfit) {
    return kData + "/meshes/characters/" + outfit + ".glb";
}

// Reads the translation, which lies in column 3 of the matrix (row first, then column). Rotation
// and scale in the other columns are left out.
Vec3 jointPosition(const Mat4& m) {
    return {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
}

TEST(SkinnedModel, EveryOutfitHasTheSkeletonAndClipsOfAHuman) {
    for (const char* outfit : {"target", "civilian_coat", "civilian_dress"}) {
        anim::SkinnedModel m;
        std::string err;
        ASSERT_TRUE(anim::loadSkinnedModel(characterPath(outfit), m, err)) << err;
        EXPECT_GE(m.joints.size(), 15u) << outfit;
        // A root has a negative parent, so joint 0 passes only as a root (-1 < 0). This order lets
        // a single forward pass build model matrices, because a parent's matrix is finished before
        // a child needs it; the plain loop in the walk test relies on it too.
        for (std::size_t i = 0; i < m.joints.size(); ++i)
            EXPECT_LT(m.joints[i].parent, static_cast<int>(i)) << "parents come first";
        // An assertion that stops the test, because the lines below dereference the clips and a
        // missing name gives null.
        for (const char* clip : {"Idle", "Walk", "Run", "Death"})
            ASSERT_NE(m.clip(clip), nullptr) << outfit << " " << clip;
        EXPECT_TRUE(m.clip("Walk")->loop);
        EXPECT_FALSE(m.clip("Death")->loop);
        EXPECT_GT(m.clip("Run")->length, 0.3f);

        // In the rest pose the skinning matrices are identity, and the left hand is on the engine's left
        // (−X).
        std::vector<anim::JointPose> rest = m.restPose();
        std::vector<Mat4> model(m.joints.size()), skin(m.joints.size());
        anim::modelSpace(m, rest, model);
        // Needs the matrices that modelSpace has just filled. Skinning multiplies a joint's model
        // matrix by its inverse bind matrix, so in the rest pose the two cancel out; a wrong joint
        // order or bind matrix shows up here as something other than identity.
        anim::skinMatrices(m, model, skin);
        for (const Mat4& s : skin)
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(s.m[k], Mat4::identity().m[k], 1e-5f);
        EXPECT_LT(jointPosition(model[static_cast<std::size_t>(m.jointIndex("HandL"))]).x, -0.1f);
        EXPECT_GT(jointPosition(model[static_cast<std::size_t>(m.jointIndex("Head"))]).y, 1.5f);
        // An index equal to the joint count would already read one past the end of the skin
        // matrices.
        for (const anim::SkinVertex& v : m.vertices)
            EXPECT_LT(v.joints[0], m.joints.size());
    }
}

TEST(SkinnedModel, WalkMovesTheFeetAndABlendLiesBetweenItsClips) {
    anim::SkinnedModel m;
    std::string err;
    ASSERT_TRUE(anim::loadSkinnedModel(characterPath("target"), m, err)) << err;
    const std::size_t foot = static_cast<std::size_t>(m.jointIndex("FootL"));
    // Samples over a fresh rest pose, so a joint the clip does not move keeps its rest value and
    // nothing carries over from the previous call. The result is in model space, which includes
    // the swing of the parent joints above the foot.
    auto footAt = [&](const char* clip, float t) {
        std::vector<anim::JointPose> pose = m.restPose();
        anim::sampleClip(*m.clip(clip), t, pose);
        std::vector<Mat4> model(m.joints.size());
        anim::modelSpace(m, pose, model);
        return jointPosition(model[foot]);
    };
    const float walk = m.clip("Walk")->length;
    // A quarter and three quarters of the clip are half a cycle apart, so the same foot is caught
    // in opposite halves of the stride.
    Vec3 a = footAt("Walk", 0.25f * walk), b = footAt("Walk", 0.75f * walk);
    EXPECT_GT(std::abs(a.z - b.z), 0.2f) << "a stride moves the foot forward and back";
    EXPECT_NEAR(footAt("Walk", 0).z, footAt("Walk", walk).z, 1e-4f) << "the cycle closes";

    // The fast joint matrices agree with the plain matrix algebra of the renderer's Mat4.
    {
        std::vector<anim::JointPose> pose = m.restPose();
        anim::sampleClip(*m.clip("Run"), 0.27f, pose);
        std::vector<Mat4> fast(m.joints.size()), plain(m.joints.size());
        anim::modelSpace(m, pose, fast);
        // Walks the joints in index order, so plain[parent] is already filled when a child uses
        // it. The parent stands on the left of the product: a point goes through the joint's local
        // transform first and then through the parent's.
        for (std::size_t j = 0; j < pose.size(); ++j) {
            Mat4 local = Mat4::trs(pose[j].translation, pose[j].rotation, pose[j].scale);
            int parent = m.joints[j].parent;
            plain[j] = parent >= 0 ? plain[static_cast<std::size_t>(parent)] * local : local;
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(fast[j].m[k], plain[j].m[k], 1e-5f) << m.joints[j].name << " " << k;
        }
    }

    // Half-way between two poses, every joint's translation is half-way and its rotation is unit.
    std::vector<anim::JointPose> p0 = m.restPose(), p1 = m.restPose();
    anim::sampleClip(*m.clip("Idle"), 0.3f, p0);
    anim::sampleClip(*m.clip("Run"), 0.2f, p1);
    // blendPose writes its result into its first argument, so it works on a copy and p0 stays
    // intact for the comparison below.
    std::vector<anim::JointPose> mid = p0;
    anim::blendPose(mid, p1, 0.5f);
    for (std::size_t j = 0; j < mid.size(); ++j) {
        EXPECT_TRUE(approxEqual(mid[j].translation, (p0[j].translation + p1[j].translation) * 0.5f, 1e-5f));
        Quat q = mid[j].rotation;
        // Averaging two unit quaternions without normalising gives a shorter one. For rotations 90
        // degrees apart the average has length cos 22.5° = 0.924, so this sum would be about 0.85
        // and fail.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
    }
}

// A character as the prefabs build it: the skinned mesh on a child, the controller on the root, a hit box
// pinned to the head and one that stays.
struct CharacterTest : AnimFixture {
    GameObject* root = nullptr;
    GameObject* head = nullptr;
    GameObject* still = nullptr;
    Animator* animator = nullptr;
    CharacterTest() {
        // The base constructor has already pointed the data folder at the temporary one. This
        // replaces it so that the committed mesh and the "Human" controller are found; the base
        // destructor puts the earlier path back.
        folders::setApplicationDataPath(kData);
        root = rt.createObject("Guard");
        // Held inactive while children and components are added, so that nothing starts before its
        // mesh, controller and joint names are filled in. The activation at the end starts the
        // whole character together.
        root->setActive(false);
        GameObject* look = rt.createObject("Look", &root->transform());
        // Mesh names are relative to the data folder's "meshes" and have no extension.
        look->addComponent<SkinnedMeshRenderer>()->mesh = "characters/target";
        animator = root->addComponent<Animator>();
        animator->controller = "Human";
        head = rt.createObject("Head", &root->transform());
        head->transform().setLocalPosition({0, 1.65f, 0});
        // This names a joint of the model. The object happens to have the same name, and that
        // object name is what the ray test compares its hits with.
        head->addComponent<FollowJoint>()->joint = "Head";
        // The control: same local position as the head but no FollowJoint, so it shows that a hit
        // box moves because of the joint and not because of the animation as such.
        still = rt.createObject("Marker", &root->transform());
        still->transform().setLocalPosition({0, 1.65f, 0});
        // Away from the origin, so that a joint position left in model space instead of being
        // carried into the world would miss the expected {10, 1.65, 5}.
        root->transform().setPosition({10, 0, 5});
        root->setActive(true);
    }
};

TEST(FollowJoint, HitBoxesFollowTheBonesAndOthersStayOnTheCharacter) {
    CharacterTest t;
    t.frames(1);
    EXPECT_TRUE(t.head->getComponent<FollowJoint>()->bound());
    EXPECT_NEAR(distance(t.head->transform().position(), {10, 1.65f, 5}), 0, 0.05f)
        << "idle: near where it was put";

    t.animator->setTrigger("Dead");
    // 90 frames of 1/60 s are 1.5 s, which leaves half a second for entering the state and for the
    // pose to settle.
    t.frames(90); // the fall lasts a second
    EXPECT_EQ(t.animator->currentState(), "Death");
    EXPECT_LT(t.head->transform().position().y, 0.6f) << "the head hit box lies on the ground with the body";
    EXPECT_NEAR(distance(t.still->transform().position(), {10, 1.65f, 5}), 0, 1e-4f);

    // The body and its hit boxes move with the character's object; time scale 0 holds them.
    t.root->transform().setPosition({20, 0, 5});
    t.frames(1);
    Vec3 moved = t.head->transform().position();
    // The lying head may be a body's length away from the root, so the bound is loose: 15 lies
    // between the old root at x = 10 and the new one at x = 20, too far from the old place for a
    // head left behind.
    EXPECT_GT(moved.x, 15);
    // Frames are still stepped with the usual time, so the pose must hold because of the scale and
    // not because nothing runs.
    t.rt.setTimeScale(0);
    t.frames(10);
    EXPECT_TRUE(approxEqual(t.head->transform().position(), moved, 1e-6f));
}

// Rays cast from per-frame calls (as bullets are) against a body whose hit boxes follow its bones.
struct RayProbe : Behaviour {
    Vec3 origin, direction;
    std::string hit;
    // Needs a PhysicsWorld to exist for this runtime, since the result of of() is used directly.
    // The name is overwritten on each update and is empty on a miss, so an old hit never lingers.
    void update() override {
        RaycastHit h;
        hit = PhysicsWorld::of(gameObject().runtime())->raycast(origin, direction, h, 100)
                  ? h.gameObject()->name()
                  : "";
    }
};

TEST(FollowJoint, ARayOfTheFrameFindsTheHitBoxWhereTheAnimatedBodyIs) {
    CharacterTest t;
    // Declared after the fixture, so it is destroyed before the runtime it was built on.
    PhysicsWorld world(t.rt);
    // The one collider this test adds, so a hit can only come from the head.
    t.head->addComponent<SphereCollider>()->setRadius(0.13f);
    auto* probe = t.rt.createObject("Probe")->addComponent<RayProbe>();
    // Level with the standing head and 10 units in front of it in z (-5 to 5), well within the
    // ray's reach of 100.
    probe->origin = {10, 1.65f, -5};
    probe->direction = {0, 0, 1};
    t.frames(2);
    EXPECT_EQ(probe->hit, "Head") << "standing: the head is where it was put";

    // Fallen: a ray through where the head stood misses, one through where the body put it hits, in the
    // very frame the pose was sampled.
    t.animator->setTrigger("Dead");
    t.frames(90);
    // The ray still passes at a height of 1.65, while the fallen head is below 0.6 and its sphere
    // reaches only 0.13 higher.
    EXPECT_EQ(probe->hit, "");
    // Stays valid for the next frame because the Death clip does not loop and the body has come to
    // rest. The new ray starts 5 units above this point and goes straight down.
    Vec3 lying = t.head->transform().position();
    probe->origin = lying + Vec3{0, 5, 0};
    probe->direction = {0, -1, 0};
    t.frames(1);
    EXPECT_EQ(probe->hit, "Head");
}

TEST(FollowJoint, AMissingJointOrModelLeavesTheObjectWhereItIs) {
    CharacterTest t;
    // Its parent is the root, so its world position is {10, 0.5, 4.7} and must stay so although
    // the body around it changes to running.
    GameObject* part = t.rt.createObject("Tail", &t.root->transform());
    part->transform().setLocalPosition({0, 0.5f, -0.3f});
    part->addComponent<FollowJoint>()->joint = "Tail";
    Vec3 before = part->transform().position();
    t.animator->setBool("IsRun", true);
    t.frames(20);
    EXPECT_FALSE(part->getComponent<FollowJoint>()->bound());
    EXPECT_TRUE(approxEqual(part->transform().position(), before));
}

// A small valid skinned glTF (two joints, one triangle, one clip) written as text with its buffer beside
// it, so that a test can break one thing at a time.
struct TinyModel {
    // The document and the buffer stay editable until write(). Tests reach into both by fixed
    // index and byte offset, so reordering anything in the constructor changes what those tests
    // alter.
    Json doc;
    std::vector<unsigned char> bin;

    TinyModel() {
        // Appends the raw bytes as they lie in memory. glTF buffers are little-endian, so this
        // matches on a little-endian machine.
        auto put = [this](const void* data, std::size_t n) {
            const auto* p = static_cast<const unsigned char*>(data);
            bin.insert(bin.end(), p, p + n);
        };
        const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // Four joint slots per vertex: the first vertex hangs on joint 0, the other two on joint
        // 1, with their full weight in the first slot.
        const std::uint16_t joints[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // The fourth index is padding and is not counted by its accessor. Three indices take 6
        // bytes; the padded 8 let the matrices start at 116, a multiple of 4 as glTF asks for
        // floats.
        const std::uint16_t indices[] = {0, 1, 2, 0};
        // Two column-major matrices. The second moves by -1 in y, which undoes the "Tip" node's
        // translation of {0, 1, 0}, so the rest pose leaves the triangle where it is.
        const float ibm[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
        const float times[] = {0, 1};
        // Quaternions as x, y, z, w: no turn at time 0 and 90 degrees about z at time 1.
        const float rotations[] = {0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f};
        // The notes give offset and length of each block. They must agree with the buffer views
        // below, and the last block ends at 252 + 32 = 284, the declared buffer length.
        put(positions, sizeof positions); // 0, 36
        put(joints, sizeof joints);       // 36, 24
        put(weights, sizeof weights);     // 60, 48
        put(indices, sizeof indices);     // 108, 8
        put(ibm, sizeof ibm);             // 116, 128
        put(times, sizeof times);         // 244, 8
        put(rotations, sizeof rotations); // 252, 32
        auto view = [](int offset, int length) {
            return Json{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
        };
        // In glTF, component type 5126 is a float and 5123 an unsigned 16-bit integer. No byte
        // offset is given, so an accessor begins at the start of its view.
        auto acc = [](int v, int type, int count, const char* kind) {
            return Json{{"bufferView", v}, {"componentType", type}, {"count", count}, {"type", kind}};
        };
        // References are positions in these lists. Nodes 0 and 1 are the joints, with 1 the child
        // of 0; node 2 draws the mesh and is a scene root beside node 0. Accessors 0 to 6 match
        // the buffer views one to one.
        doc = {
            {"asset", {{"version", "2.0"}}},
            {"buffers", {{{"uri", "tiny.bin"}, {"byteLength", 284}}}},
            {"bufferViews",
             {view(0, 36), view(36, 24), view(60, 48), view(108, 8), view(116, 128), view(244, 8),
              view(252, 32)}},
            {"accessors",
             {acc(0, 5126, 3, "VEC3"), acc(1, 5123, 3, "VEC4"), acc(2, 5126, 3, "VEC4"),
              acc(3, 5123, 3, "SCALAR"), acc(4, 5126, 2, "MAT4"), acc(5, 5126, 2, "SCALAR"),
              acc(6, 5126, 2, "VEC4")}},
            {"nodes",
             {{{"name", "Base"}, {"children", {1}}},
              {{"name", "Tip"}, {"translation", {0, 1, 0}}},
              {{"mesh", 0}, {"skin", 0}}}},
            {"meshes",
             {{{"primitives",
                {{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 1}, {"WEIGHTS_0", 2}}}, {"indices", 3}}}}}}},
            {"skins", {{{"joints", {0, 1}}, {"inverseBindMatrices", 4}}}},
            {"animations",
             {{{"name", "Bend"},
               {"samplers", {{{"input", 5}, {"output", 6}}}},
               {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}}}}},
            {"scenes", {{{"nodes", {0, 2}}}}},
        };
        // glTF requires bounds on vertex positions and on animation key times, so without these
        // the undamaged file would not be valid.
        doc["accessors"][0]["min"] = {0, 0, 0};
        doc["accessors"][0]["max"] = {1, 1, 0};
        doc["accessors"][5]["min"] = {0};
        doc["accessors"][5]["max"] = {1};
    }
    // Writes the buffer under the name that the document's uri gives, then returns what the folder
    // gives for the .gltf file. The buffer goes out at its current size, so a shortened one
    // disagrees with the declared 284 bytes.
    std::string write(const test::TempFolder& folder) const {
        folder.write("tiny.bin", std::string(bin.begin(), bin.end()));
        return folder.write("tiny.gltf", doc.dump());
    }
};

TEST(SkinnedModel, ASmallValidFileLoads) {
    test::TempFolder folder;
    TinyModel tiny;
    anim::SkinnedModel m;
    std::string err;
    ASSERT_TRUE(anim::loadSkinnedModel(tiny.write(folder), m, err)) << err;
    ASSERT_EQ(m.joints.size(), 2u);
    EXPECT_EQ(m.joints[1].parent, 0);
    ASSERT_NE(m.clip("Bend"), nullptr);
    // The length comes from the last key time.
    EXPECT_FLOAT_EQ(m.clip("Bend")->length, 1);
    EXPECT_EQ(m.indices.size(), 3u);
}

TEST(SkinnedModel, AMeshNodeWithALodDistanceIsACoarserLevelOfTheSameSkin) {
    test::TempFolder folder;
    TinyModel tiny;
    // A second node draws the same triangle from 50 m on.
    tiny.doc["nodes"].push_back({{"mesh", 0}, {"skin", 0}, {"extras", {{"lodDistance", 50}}}});
    // The new node has index 3, after nodes 0 to 2, and is listed in the scene as a root like the
    // first mesh node.
    tiny.doc["scenes"][0]["nodes"].push_back(3);
    anim::SkinnedModel m;
    std::string err;
    ASSERT_TRUE(anim::loadSkinnedModel(tiny.write(folder), m, err)) << err;
    EXPECT_EQ(m.indices.size(), 3u);
    ASSERT_EQ(m.lods.size(), 1u);
    EXPECT_FLOAT_EQ(m.lods[0].distance, 50);
    ASSERT_EQ(m.lods[0].indices.size(), 3u);
    // Both nodes use mesh 0, yet its three vertices are stored once per level: 0 to 2 for the near
    // one and 3 to 5 for the coarser one.
    EXPECT_EQ(m.vertices.size(), 6u) << "each level has vertices of its own";
    for (std::uint32_t i : m.lods[0].indices)
        EXPECT_GE(i, 3u) << "the coarser level's triangles name its own vertices";
    EXPECT_EQ(m.levelAt(0), 0u);
    EXPECT_EQ(m.levelAt(49.9f), 0u);
    // The switch distance itself already belongs to the coarser level, and past the last distance
    // that level stays in use.
    EXPECT_EQ(m.levelAt(50), 1u);
    EXPECT_EQ(m.levelAt(1e5f), 1u);
    // Compares addresses: levelIndices must hand out the model's own arrays, not copies.
    EXPECT_EQ(&m.levelIndices(0), &m.indices);
    EXPECT_EQ(&m.levelIndices(1), &m.lods[0].indices);
}

// Every look of every outfit: up close it has the shape of a person (face, hands, boots, gear), from afar a
// level of a few hundred triangles; each within its budget.
TEST(SkinnedModel, EveryLookOfEveryOutfitStaysWithinItsTriangleBudgets) {
    struct Budget {
        const char* outfit;
        // Counts of triangles. The far level has an upper limit only.
        std::size_t nearLeast, nearMost, farMost;
    };
    const Budget budgets[] = {
        {"target", 1500, 2400, 600}, {"civilian_coat", 1500, 2400, 600}, {"civilian_dress", 1400, 2400, 600}};
    for (const Budget& b : budgets) {
        for (int look = 0; look < 6; ++look) {
            // Look 0 is the outfit's plain name; the others add a number, so look 3 of "target" is
            // "target_3". Three outfits with six looks make 18 files.
            const std::string name =
                look == 0 ? b.outfit : std::string(b.outfit) + "_" + std::to_string(look);
            SCOPED_TRACE(name);
            anim::SkinnedModel m;
            std::string err;
            ASSERT_TRUE(anim::loadSkinnedModel(characterPath(name.c_str()), m, err)) << err;
            const std::size_t near = m.indices.size() / 3;
            EXPECT_GE(near, b.nearLeast);
            EXPECT_LE(near, b.nearMost);
            ASSERT_EQ(m.lods.size(), 1u);
            const std::size_t far = m.lods[0].indices.size() / 3;
            EXPECT_LE(far, b.farMost);
            // For a near level of 1500 triangles this allows 500, tighter than the budget of 600;
            // from 1800 on, the budget is the stricter limit.
            EXPECT_LE(far * 3, near) << "the far level is at most a third of the near";
            EXPECT_GE(m.lods[0].distance, 20);
            EXPECT_LE(m.lods[0].distance, 80);
        }
    }
}

TEST(SkinnedModel, DamagedAndHostileFilesAreRefusedCleanly) {
    struct Case {
        const char* what;
        // Gets a freshly built valid model and changes one thing, so a refusal can be put down to
        // that change.
        std::function<void(TinyModel&)> damage;
    };
    // Byte positions follow the layout in TinyModel. Joints start at 36 with 8 bytes per vertex,
    // so 36 + 8 is the second vertex's first joint, set to 9 where two joints exist. 108 + 2 is
    // the second index, set to 200 where three vertices exist. The huge offset tests the
    // arithmetic: 4294967290 plus the 48 bytes of weights would wrap to 42 in 32 bits and seem to
    // fit.
    const Case cases[] = {
        {"accessor past its view", [](TinyModel& t) { t.doc["accessors"][0]["count"] = 1000; }},
        {"huge accessor offset", [](TinyModel& t) { t.doc["accessors"][2]["byteOffset"] = 4294967290u; }},
        {"view past its buffer", [](TinyModel& t) { t.doc["bufferViews"][4]["byteLength"] = 100000; }},
        {"short buffer file", [](TinyModel& t) { t.bin.resize(100); }},
        {"missing accessor", [](TinyModel& t) { t.doc["skins"][0]["inverseBindMatrices"] = 42; }},
        {"joint index past the skin", [](TinyModel& t) { t.bin[36 + 8] = 9; }},
        {"index past the vertices", [](TinyModel& t) { t.bin[108 + 2] = 200; }},
        {"joint node missing",
         [](TinyModel& t) {
             t.doc["skins"][0]["joints"] = {0, 17};
         }},
        {"joint repeated",
         [](TinyModel& t) {
             t.doc["skins"][0]["joints"] = {0, 0};
         }},
        {"key times out of order",
         [](TinyModel& t) {
             // The first key time becomes 2 while the second stays 1.
             float late = 2;
             // Copies bytes because the buffer is an array of unsigned char, not of floats.
             std::memcpy(&t.bin[244], &late, 4);
         }},
        {"key value not finite",
         [](TinyModel& t) {
             float nan = std::nanf("");
             std::memcpy(&t.bin[252], &nan, 4);
         }},
        {"key values do not fit the times", [](TinyModel& t) { t.doc["accessors"][6]["count"] = 1; }},
        {"weights as the wrong type", [](TinyModel& t) { t.doc["accessors"][2]["type"] = "VEC2"; }},
        {"no skin",
         [](TinyModel& t) {
             // Takes away the node's reference as well, so the file is consistent and fails for
             // having no skin, not for a dangling index.
             t.doc.erase("skins");
             t.doc["nodes"][2].erase("skin");
         }},
        {"buffer outside the folder", [](TinyModel& t) { t.doc["buffers"][0]["uri"] = "../../etc/passwd"; }},
        {"a node tree with a cycle", [](TinyModel& t) { t.doc["nodes"][1]["children"] = {0}; }},
        {"a level of detail at no distance",
         [](TinyModel& t) {
             t.doc["nodes"][2]["extras"] = {{"lodDistance", -5}};
         }},
        {"a level of detail at a distance that is not a number",
         [](TinyModel& t) {
             t.doc["nodes"][2]["extras"] = {{"lodDistance", "far"}};
         }},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        TinyModel tiny;
        c.damage(tiny);
        anim::SkinnedModel m;
        std::string err;
        EXPECT_FALSE(anim::loadSkinnedModel(tiny.write(folder), m, err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        // A refused load must leave the model empty as well as give a reason, so a caller never
        // sees a half-filled one.
        EXPECT_TRUE(m.joints.empty() && m.vertices.empty()) << c.what;
    }

    // Truncated and garbled binaries of the real character.
    test::TempFolder folder;
    std::ifstream in(characterPath("target"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the real file was read. An empty string would make the cuts below meaningless,
    // and size() - 1 would wrap round.
    ASSERT_GT(whole.size(), 1000u);
    // Nothing at all, one byte less than the 12-byte GLB header, a cut early in the first chunk,
    // half the file, and all but the last byte.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{11}, std::size_t{40}, whole.size() / 2, whole.size() - 1}) {
        std::string path = folder.write("cut.glb", whole.substr(0, cut));
        anim::SkinnedModel m;
        std::string err;
        EXPECT_FALSE(anim::loadSkinnedModel(path, m, err)) << "cut at " << cut;
    }
}

TEST(SkinnedModel, ABadModelIsLoggedOnceAndTheBodyStillRunsItsStateMachine) {
    AnimFixture t;
    // Begins with the four letters that mark a binary glTF, so the loader cannot turn it away on
    // those alone.
    t.folder.write("meshes/broken.glb", "glTF not really");
    t.writeController("Two", R"({"states": [{"name": "A"}, {"name": "B"}],
        "parameters": [{"name": "Go"}], "transitions": [{"from": "A", "to": "B", "when": [{"param": "Go", "is": true}]}]})");
    // Set up before the body is activated, so that a message from the first attempt to load is
    // caught.
    LogCapture log;
    GameObject* obj = t.rt.createObject("Body");
    obj->setActive(false);
    obj->addComponent<SkinnedMeshRenderer>()->mesh = "broken";
    obj->addComponent<Animator>()->controller = "Two";
    obj->setActive(true);
    obj->getComponent<Animator>()->setBool("Go", true);
    // Several frames, so that a load retried and logged in every frame would give more than one
    // line.
    t.frames(3);
    EXPECT_EQ(obj->getComponent<Animator>()->currentState(), "B");
    EXPECT_EQ(obj->getComponent<SkinnedMeshRenderer>()->model(), nullptr);
    int lines = 0;
    // Counts lines that contain the mesh's name, so unrelated messages do not disturb the result.
    for (const auto& line : log.lines())
        if (line.text.find("broken") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

} // namespace
} // namespace qs
