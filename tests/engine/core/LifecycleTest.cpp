// The order of lifecycle calls: scene loads, copies, activation, removal.

#include "Recorder.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;
using Lines = std::vector<std::string>;

namespace {

// Compares the journal of lifecycle calls with the exact lines expected. The recorded() helper
// makes an object whose Recorder writes lines such as "A.awake", and takeJournal() returns the
// lines so far and empties the journal, so a comparison covers what happened since the last take.
// SetUp takes it once to drop lines left by an earlier test. Nothing starts or updates until
// step() runs a frame, so the tests alternate between changes, steps and takes.
struct LifecycleTest : ::testing::Test {
    Runtime rt;
    void SetUp() override { takeJournal(); }
};

// Waking belongs to the load and starting to the first frame. All starts come before any update,
// and the second step shows that start is not repeated.
TEST_F(LifecycleTest, SceneLoadWakesEveryObjectBeforeAnyStart) {
    rt.defineScene("two", [](Runtime& r) {
        recorded(r, "A");
        recorded(r, "B");
        return true;
    });
    ASSERT_TRUE(rt.loadSceneNow("two"));
    EXPECT_EQ(takeJournal(), (Lines{"A.awake", "A.enable", "B.awake", "B.enable"}));
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"A.start", "B.start", "A.update", "B.update", "A.late", "B.late"}));
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"A.update", "B.update", "A.late", "B.late"}));
}

TEST_F(LifecycleTest, PostedEventsRunAfterSceneStartsAndBeforePerFrameCalls) {
    recorded(rt, "A");
    // Drops A's awake and enable lines, so the comparison below holds the frame alone.
    takeJournal();
    rt.post([] { journal().push_back("click"); });
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"A.start", "click", "A.update", "A.late"}));
}

// Copies `original` in its first update. The reference in `made` keeps later frames from making
// another copy while that one exists.
class Spawner : public Behaviour {
public:
    Ref<GameObject> original;
    Ref<GameObject> made;
    void update() override {
        if (!made) made = gameObject().runtime().instantiate(*original);
    }
};

TEST_F(LifecycleTest, CopyMadeDuringAFrameWakesAtOnceAndStartsNextFrame) {
    auto* tmpl = recorded(rt, "T");
    tmpl->gameObject().setActive(false); // templates wait inactive; a copy keeps the flag, so activate it
    takeJournal();
    // The spawner is no Recorder and writes nothing, so the journal shows the copy's calls alone.
    auto* spawner = rt.createObject("S")->addComponent<Spawner>();
    spawner->original = &tmpl->gameObject();
    rt.step(0.1f);
    ASSERT_TRUE(spawner->made);
    EXPECT_FALSE(spawner->made->activeSelf());
    // The copy is inactive like its template, so it has not even woken yet.
    EXPECT_EQ(takeJournal(), Lines{});
    spawner->made->setActive(true);
    EXPECT_EQ(takeJournal(), (Lines{"T(Clone).awake", "T(Clone).enable"}));
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"T(Clone).start", "T(Clone).update", "T(Clone).late"}));
}

TEST_F(LifecycleTest, CopyIsDeepAndRemapsReferencesInsideIt) {
    // Holds references to an object and a component inside the copied tree and to a transform
    // outside it, which a copy has to treat differently.
    class Linker : public Behaviour {
    public:
        Ref<GameObject> inside;
        Ref<Recorder> insideComponent;
        Ref<Transform> outside;
        static void describe(TypeBuilder<Linker>& t) {
            t.field("inside", &Linker::inside)
                .field("insideComponent", &Linker::insideComponent)
                .field("outside", &Linker::outside);
        }
    };
    GameObject* world = rt.createObject("World");
    GameObject* root = rt.createObject("Root");
    root->setTag("Enemy");
    Recorder* head = recorded(rt, "Head", &root->transform());
    head->label = "head";
    head->hits = 3;
    head->gameObject().transform().setLocalPosition({0, 1.7f, 0});
    auto* link = root->addComponent<Linker>();
    link->inside = &head->gameObject();
    link->insideComponent = head;
    link->outside = &world->transform();

    GameObject* copy = rt.instantiate(*root, Vec3{5, 0, 0}, Quat::identity());
    // The suffix goes on the root alone; the child below is still "Head".
    EXPECT_EQ(copy->name(), "Root(Clone)");
    EXPECT_EQ(copy->tag(), "Enemy");
    ASSERT_EQ(copy->transform().childCount(), 1u);
    GameObject& headCopy = copy->transform().child(0)->gameObject();
    EXPECT_EQ(headCopy.name(), "Head");
    // The root is placed at (5, 0, 0) and the head keeps its local (0, 1.7, 0), which gives (5,
    // 1.7, 0).
    EXPECT_TRUE(approxEqual(headCopy.transform().position(), Vec3{5, 1.7f, 0}));
    auto* linkCopy = copy->getComponent<Linker>();
    ASSERT_NE(linkCopy, nullptr);
    // References into the copied tree now point to the matching parts of the copy, while the one
    // to World still points to the original.
    EXPECT_EQ(linkCopy->inside.get(), &headCopy);
    EXPECT_EQ(linkCopy->insideComponent.get(), headCopy.getComponent<Recorder>());
    EXPECT_EQ(linkCopy->outside.get(), &world->transform());
    EXPECT_EQ(headCopy.getComponent<Recorder>()->hits, 3);
    EXPECT_EQ(headCopy.getComponent<Recorder>()->label, "head");
}

TEST_F(LifecycleTest, DeactivationAndReactivation) {
    Recorder* parent = recorded(rt, "P");
    Recorder* child = recorded(rt, "C", &parent->transform());
    rt.step(0.1f);
    takeJournal();

    parent->gameObject().setActive(false);
    EXPECT_EQ(takeJournal(), (Lines{"P.disable", "C.disable"}));
    // The child keeps its own flag and is inactive through its parent, which is why it comes back
    // when the parent does.
    EXPECT_TRUE(child->gameObject().activeSelf());
    EXPECT_FALSE(child->gameObject().activeInHierarchy());
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), Lines{});

    parent->gameObject().setActive(true);
    EXPECT_EQ(takeJournal(), (Lines{"P.enable", "C.enable"})); // no second awake or start
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"P.update", "C.update", "P.late", "C.late"}));

    // Disabling the component silences the child's Recorder alone; its object stays active and the
    // parent runs on.
    child->setEnabled(false);
    EXPECT_EQ(takeJournal(), (Lines{"C.disable"}));
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"P.update", "P.late"}));
}

// Awake follows the object's activation, while enable and start wait for the component to be
// enabled as well.
TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationEvenWithDisabledComponent) {
    GameObject* obj = rt.createObject("I");
    obj->setActive(false);
    auto* r = obj->addComponent<Recorder>();
    r->setEnabled(false);
    EXPECT_EQ(takeJournal(), Lines{});
    obj->setActive(true);
    EXPECT_EQ(takeJournal(), (Lines{"I.awake"}));
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), Lines{});
    r->setEnabled(true);
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"I.enable", "I.start", "I.update", "I.late"}));
}

TEST_F(LifecycleTest, RemovalAtEndOfFrameAndAfterDelay) {
    Recorder* now = recorded(rt, "Now");
    Recorder* later = recorded(rt, "Later");
    Ref<Recorder> nowRef = now;
    Ref<GameObject> laterRef = &later->gameObject();
    rt.step(0.1f);
    takeJournal();

    rt.destroy(&now->gameObject());
    // With steps of 0.1 s, the delay of 0.25 s is not over after 0.1 or 0.2, so the object goes in
    // the third step.
    rt.destroy(&later->gameObject(), 0.25);
    EXPECT_TRUE(nowRef); // exists until the end of the frame
    rt.step(0.1f);
    Lines frame = takeJournal();
    // An object queued for removal still gets its update and late calls in that frame; disable and
    // destroy come after everyone's late calls.
    EXPECT_EQ(frame,
              (Lines{"Now.update", "Later.update", "Now.late", "Later.late", "Now.disable", "Now.destroy"}));
    // The reference notices the removal and reads as null instead of pointing to a dead component.
    EXPECT_FALSE(nowRef);
    EXPECT_EQ(nowRef.get(), nullptr);
    rt.step(0.1f);
    EXPECT_TRUE(laterRef);
    rt.step(0.1f); // 0.3 s after the request
    EXPECT_FALSE(laterRef);
    EXPECT_EQ(takeJournal().back(), "Later.destroy");
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    Recorder* r = recorded(rt, "X");
    rt.step(0.1f);
    takeJournal();
    // Destroying a component follows the same end-of-frame order as destroying an object, but the
    // object can still be found afterwards.
    rt.destroy(r);
    rt.step(0.1f);
    EXPECT_EQ(takeJournal(), (Lines{"X.update", "X.late", "X.disable", "X.destroy"}));
    GameObject* obj = rt.find("X");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->getComponent<Recorder>(), nullptr);
}

// Lets one instance live: the first to wake stores itself in `first`, and a later one queues its
// own object for removal while that one exists.
class Once : public Behaviour {
public:
    static inline Ref<Once> first;
    void awake() override {
        if (first)
            gameObject().runtime().destroy(&gameObject());
        else
            first = this;
    }
    void start() override { journal().push_back(gameObject().name() + ".start"); }
};

TEST_F(LifecycleTest, SecondCopyDestroyedInAwakeNeverStarts) {
    // `first` is static and outlives a test run, so it is cleared before the first object wakes.
    Once::first.reset();
    rt.createObject("one")->addComponent<Once>();
    rt.createObject("two")->addComponent<Once>();
    rt.step(0.1f);
    EXPECT_EQ(rt.find("two"), nullptr);
    // Removal waits for the frame's end, but an object already queued for removal never starts.
    EXPECT_EQ(takeJournal(), (Lines{"one.start"}));
}

} // namespace
