// World values of transforms: cached, and worked out again whenever the object, a parent or its place in the
// tree changes; and the list of watched transforms that moved.

#include "core/GameObject.h"
#include "core/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

using namespace qs;

namespace {

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

/// The world pose worked out from the local values up the parent chain, with nothing cached.
Pose fromLocals(const Transform& t) {
    // A root has no parent to combine with, so its local values are its world values and the
    // recursion ends here.
    if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    Pose p = fromLocals(*t.parent());
    // The local position is scaled by the parent, then turned, then moved. With a parent at (10,
    // 0, 0), yaw 90 and scale 2, a child at local (0, 0, 2) becomes (0, 0, 4), then (4, 0, 0), and
    // ends at (14, 0, 0). Scales multiply per axis, so skew from turned children under uneven
    // scales is not represented.
    return {p.position + p.rotation * qs::scale(p.scale, t.localPosition()), p.rotation * t.localRotation(),
            qs::scale(p.scale, t.localScale())};
}

/// A → B → C, A → D, and a second root E; every object placed, turned and scaled a little.
struct Tree {
    // The runtime holds the objects that the five pointers refer to, so they are good only as long
    // as this Tree lives.
    Runtime rt;
    Transform *a, *b, *c, *d, *e;
    Tree() {
        a = &rt.createObject("A")->transform();
        b = &rt.createObject("B", a)->transform();
        c = &rt.createObject("C", b)->transform();
        d = &rt.createObject("D", a)->transform();
        e = &rt.createObject("E")->transform();
        // A different k for each object gives each a pose of its own, so a value taken from the
        // wrong object shows. A is at (1, 2, -1) with scale (1.1, 1, 0.95), and E, with k at 5, is
        // at (5, 10, -5) with scale (1.5, 1, 0.75).
        float k = 1;
        for (Transform* t : {a, b, c, d, e}) {
            t->setLocalPosition({k, 2 * k, -k});
            t->setLocalEulerAngles({10 * k, 25 * k, 5 * k});
            t->setLocalScale({1 + 0.1f * k, 1, 1 - 0.05f * k});
            k += 1;
        }
    }
    std::vector<Transform*> all() const { return {a, b, c, d, e}; }
    /// Reads every world value, so that every cache is fresh before a change.
    void readAll() const {
        for (Transform* t : all())
            (void)t->position(), (void)t->rotation(), (void)t->lossyScale();
    }
};

TEST(TransformCache, WorldValuesFollowEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"root moved",
         [](Tree& t) {
             t.a->setPosition({5, -3, 7});
         }},
        {"root turned",
         [](Tree& t) {
             t.a->setRotation(Quat::euler({0, 90, 30}));
         }},
        {"root scaled",
         [](Tree& t) {
             t.a->setLocalScale({2, 0.5f, 3});
         }},
        {"middle moved, its child follows",
         [](Tree& t) {
             t.b->setLocalPosition({0, 0, 9});
         }},
        {"reparented keeping the world pose", [](Tree& t) { t.c->setParent(t.d); }},
        {"reparented keeping the local values", [](Tree& t) { t.c->setParent(t.d, false); }},
        {"moved to the root", [](Tree& t) { t.b->setParent(nullptr); }},
        {"moved under another root which then moves",
         [](Tree& t) {
             t.b->setParent(t.e);
             t.e->setLocalEulerAngles({0, -45, 0});
         }},
        {"child set while its parent is stale",
         [](Tree& t) {
             t.a->setPosition({1, 1, 1});
             // Nothing is read between the two calls, so the child is changed while its own world
             // values are already out of date from the root's move.
             t.c->setLocalPosition({0, 3, 0});
         }},
        {"parent set after its child, both stale",
         [](Tree& t) {
             t.c->setLocalRotation(Quat::euler({45, 0, 0}));
             t.b->setLocalScale({3, 3, 3});
         }},
        {"child placed in world values under a stale parent",
         [](Tree& t) {
             t.a->setRotation(Quat::euler({0, 180, 0}));
             // World values have to be turned into local ones through the parent's pose. If that
             // used the cached pose from before the root's turn, the stored locals would not lead
             // back to the place asked for.
             t.c->setPositionAndRotation({4, 5, 6}, Quat::euler({0, 0, 90}));
         }},
        {"parent turned after reading the child in between",
         [](Tree& t) {
             t.b->rotate({0, 30, 0});
             (void)t.c->position();
             // The read in between made the child's cache fresh again, so this second change has
             // to mark it out of date once more. Marking it only on the first change would leave
             // an old position behind.
             t.b->translate({1, 0, 0});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets a new tree with full caches, so that no case depends on another and a
        // missed refresh shows up as an old value.
        Tree t;
        t.readAll();
        k.change(t);
        for (Transform* x : t.all()) {
            SCOPED_TRACE(x->gameObject().name());
            // The expected pose comes from the local values as they are now, so the cases need no
            // figures of their own. This checks that world and local values agree, not that a
            // setter put the object where it was told to; the next test covers that.
            Pose want = fromLocals(*x);
            EXPECT_TRUE(approxEqual(x->position(), want.position, 1e-4f));
            EXPECT_TRUE(approxEqual(x->rotation(), want.rotation, 1e-5f));
            EXPECT_TRUE(approxEqual(x->lossyScale(), want.scale, 1e-5f));
        }
    }
}

TEST(TransformCache, WorldSettersLandWhereAsked) {
    Tree t;
    t.readAll();
    t.a->setRotation(Quat::euler({0, 90, 0}));
    t.c->setPosition({4, 5, 6}); // its parent chain is stale here
    EXPECT_TRUE(approxEqual(t.c->position(), {4, 5, 6}, 1e-4f));
    // Reparenting keeps B's world pose and leaves C's local values alone, so C stays where it was
    // although its root has changed.
    t.b->setParent(t.e);
    EXPECT_TRUE(approxEqual(t.c->position(), {4, 5, 6}, 1e-4f));
    // A copy of a moved child stands where its original would under the same parent.
    GameObject* copy = t.rt.instantiate(t.c->gameObject(), t.b);
    // The copy takes over C's local values, so under the same parent it comes out at the same
    // world position.
    EXPECT_TRUE(approxEqual(copy->transform().position(), {4, 5, 6}, 1e-4f));
}

TEST(TransformCache, WatchedTransformsAreListedOnceWhenTheyOrAParentMove) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        std::set<std::string> listed;
    };
    const Case cases[] = {
        {"nothing changed", [](Tree&) {}, {}},
        {"root moved",
         [](Tree& t) {
             // A is not watched itself, but its move carries B and C along, so those two are
             // listed.
             t.a->translate({1, 0, 0});
         },
         {"B", "C"}},
        {"child moved twice",
         [](Tree& t) {
             t.c->setLocalPosition({1, 0, 0});
             t.c->setLocalPosition({2, 0, 0});
         },
         {"C"}},
        {"unwatched sibling moved",
         [](Tree& t) {
             t.d->setLocalScale({2, 2, 2});
         },
         {}},
        {"other root moved",
         [](Tree& t) {
             t.e->setPosition({0, 9, 0});
         },
         {}},
        {"reparented", [](Tree& t) { t.b->setParent(t.d, false); }, {"B", "C"}},
        {"parent and child both set",
         [](Tree& t) {
             t.c->rotate({0, 10, 0});
             // C has already been listed for its own change when its parent changes too, and must
             // not be entered a second time.
             t.b->setLocalScale({1, 2, 1});
         },
         {"B", "C"}},
        {"read between two changes",
         [](Tree& t) {
             t.b->translate({0, 1, 0});
             (void)t.c->position();
             // Reading C made its cache fresh while it was still on the list. The next change
             // marks it out of date again, and that must not add a second entry.
             t.a->translate({0, 1, 0});
         },
         {"B", "C"}},
        {"watched child removed after moving",
         [](Tree& t) {
             t.c->translate({0, 1, 0});
             // A removed object must also leave the list, or the caller would be handed a pointer
             // to a transform that is gone.
             t.rt.destroy(&t.c->gameObject());
             t.rt.step(0.01f);
         },
         {}},
        {"after watching stopped (the system that took them went)",
         [](Tree& t) {
             // This overrides the watchMoves calls made on B and C, so later moves are no longer
             // collected.
             t.rt.stopWatchingMoves();
             t.a->translate({0, 1, 0});
         },
         {}},
    };
    // One vector serves all the cases, because taking the list replaces what the vector held
    // instead of adding to it. The last check of each case relies on that.
    std::vector<Transform*> moved;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Tree t;
        t.b->watchMoves();
        t.c->watchMoves();
        // Drops whatever building the tree and starting to watch may have listed, so that only the
        // case's own change is counted.
        t.rt.takeMovedTransforms(moved);
        k.change(t);
        t.rt.takeMovedTransforms(moved);
        std::set<std::string> names;
        for (Transform* x : moved)
            names.insert(x->gameObject().name());
        EXPECT_EQ(names, k.listed);
        // The set of names hides repeats, so a larger vector means that some transform was listed
        // twice. This works because each name in the tree is used once.
        EXPECT_EQ(moved.size(), names.size()) << "listed twice";
        t.rt.takeMovedTransforms(moved);
        EXPECT_TRUE(moved.empty()) << "the list starts afresh after it is taken";
    }
}

} // namespace
