// Look-ups by type, name, tag and path.

#include "Recorder.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// Builds Root/Mid/Deep and checks that inactive objects are left out unless the caller passes
// true.
TEST(LookupTest, ComponentsOnObjectInChildrenAndInScenes) {
    Runtime rt;
    GameObject* root = rt.createObject("Root");
    GameObject* mid = rt.createObject("Mid", &root->transform());
    Recorder* deep = recorded(rt, "Deep", &mid->transform());
    // getComponent looks at the object alone; the recorder two levels down is found only by the
    // search through children.
    EXPECT_EQ(root->getComponent<Recorder>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Recorder>(), deep);
    // The search through parents starts at the object itself, so Deep's own transform comes before
    // those of Mid and Root.
    EXPECT_EQ(deep->gameObject().getComponentInParent<Transform>(), &deep->transform());

    // Only Mid is switched off. Deep keeps its own flag but is inactive through its parent, and
    // that is enough to hide it.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Recorder>(true), deep);
    EXPECT_EQ(rt.findObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(rt.findObjectOfType<Recorder>(true), deep);
    Recorder* other = recorded(rt, "Other");
    EXPECT_EQ(rt.findObjectOfType<Recorder>(), other);
    EXPECT_EQ(rt.findByPath("Root/Mid/Deep"), nullptr);
    EXPECT_EQ(rt.findByPath("Root/Mid/Deep", true), &deep->gameObject());
    mid->setActive(true);
    EXPECT_EQ(rt.findByPath("Root/Mid/Deep"), &deep->gameObject());
    EXPECT_EQ(rt.findObjectsOfType<Recorder>().size(), 2u);
}

TEST(LookupTest, ObjectsOfATypeFollowEveryObjectAndComponentThatComesOrGoes) {
    // The look-up keeps the components of a type between changes: each kind of change must show at once.
    Runtime rt;
    Recorder* a = recorded(rt, "a");
    GameObject* parent = rt.createObject("parent");
    Recorder* b = recorded(rt, "b", &parent->transform());
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, b}));
    EXPECT_EQ(rt.findObjectsOfType<Transform>().size(), 3u); // asked for a second type in between
    Recorder* second = a->gameObject().addComponent<Recorder>();
    // Results follow the objects, not the order of creation: the recorder added last stands second
    // because it sits on the first object.
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, second, b}));
    parent->setActive(false);
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, second}));
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(true), (std::vector<Recorder*>{a, second, b}));
    parent->setActive(true);
    rt.destroy(second);
    // The removed component goes at the next step, so the list is compared only after one.
    rt.step(0.1f);
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, b}));
    rt.destroy(parent); // gone from the look-up as soon as it is queued, and its child with it
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a}));
    rt.step(0.1f);
    Recorder* c = recorded(rt, "c");
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(), (std::vector<Recorder*>{a, c}));
    EXPECT_EQ(rt.findObjectsOfType<Recorder>(true), (std::vector<Recorder*>{a, c}));
}

// Each change of tag, activity or life must show in the next query. After the retagging b still
// carries Enemy but is inactive, so only c is returned.
TEST(LookupTest, TagIndexFollowsTagChangesActivityAndRemoval) {
    Runtime rt;
    GameObject* a = rt.createObject("a");
    GameObject* b = rt.createObject("b");
    GameObject* c = rt.createObject("c");
    a->setTag("Enemy");
    b->setTag("Enemy");
    c->setTag("Civilian");
    EXPECT_EQ(rt.findGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, b}));
    b->setActive(false);
    EXPECT_EQ(rt.findGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a}));
    c->setTag("Enemy");
    a->setTag("Dead");
    EXPECT_EQ(rt.findGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{c}));
    rt.destroy(c);
    rt.step(0.1f);
    EXPECT_TRUE(rt.findGameObjectsWithTag("Enemy").empty());
    EXPECT_EQ(rt.findWithTag("Dead"), a);
    EXPECT_EQ(rt.find("b"), nullptr); // inactive
}

TEST(LookupTest, TransformHierarchyKeepsWorldPoseWhenReparented) {
    Runtime rt;
    GameObject* parent = rt.createObject("P");
    // A yaw of 90 degrees turns the parent's forward to +X, so the local offset (0, 0, 2) becomes
    // (2, 0, 0) in the world and the child stands at x = 12.
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setRotation(Quat::euler({0, 90, 0}));
    GameObject* child = rt.createObject("C", &parent->transform());
    child->transform().setLocalPosition({0, 0, 2}); // 2 m ahead of a parent facing +X
    EXPECT_TRUE(approxEqual(child->transform().position(), Vec3{12, 0, 0}));
    EXPECT_TRUE(approxEqual(child->transform().forward(), Vec3{1, 0, 0}));
    child->transform().setParent(nullptr);
    EXPECT_TRUE(approxEqual(child->transform().position(), Vec3{12, 0, 0}));
    EXPECT_TRUE(approxEqual(child->transform().localPosition(), Vec3{12, 0, 0}));
    // The two swap roles, which makes no cycle because the child was detached first. The old
    // parent must stay at x = 10 although its new parent is at 12.
    parent->transform().setParent(&child->transform());
    EXPECT_TRUE(approxEqual(parent->transform().position(), Vec3{10, 0, 0}));
}

} // namespace
