// The generic single-instance base: found or created on demand, later copies remove themselves.

#include "state/Singleton.h"

#include "core/Runtime.h"

#include <gtest/gtest.h>

namespace {

class ApiClient : public Singleton<ApiClient> {
public:
    int calls = 0;
};

// Asks for the instance while the scene is still being built, the earliest moment at which a
// component can need it.
class Grabber : public qs::Behaviour {
public:
    void awake() override { seenAtAwake = ApiClient::Instance(); }
    static inline ApiClient* seenAtAwake = nullptr;
};

struct SingletonTest : ::testing::Test {
    qs::Runtime rt;
    // The static reference is shared by all tests of this binary, so one left by an earlier test
    // is dropped first.
    void SetUp() override { ApiClient::instance.reset(); }
};

TEST_F(SingletonTest, FirstAskCreatesOneObjectNamedAfterTheType) {
    ApiClient* a = ApiClient::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name(), "ApiClient");
    EXPECT_EQ(a->gameObject().getComponents<ApiClient>().size(), 1u);
    EXPECT_EQ(ApiClient::Instance(), a);
    EXPECT_EQ(rt.findObjectsOfType<ApiClient>().size(), 1u);
}

TEST_F(SingletonTest, FindsAnActiveCopyInTheLoadedScenes) {
    rt.defineScene("s", [](qs::Runtime& r) {
        r.createObject("Placed")->addComponent<ApiClient>();
        // Placed comes first, so the asker must find that copy; a count of two below would mean
        // that it created another.
        r.createObject("Asker")->addComponent<Grabber>();
        return true;
    });
    ASSERT_TRUE(rt.loadSceneNow("s"));
    EXPECT_EQ(Grabber::seenAtAwake, rt.find("Placed")->getComponent<ApiClient>());
    EXPECT_EQ(rt.findObjectsOfType<ApiClient>().size(), 1u);
}

TEST_F(SingletonTest, SecondCopyDestroysItsOwnObjectAndTheFirstStays) {
    ApiClient* first = rt.createObject("First")->addComponent<ApiClient>();
    qs::GameObject* second = rt.createObject("Second");
    second->addComponent<ApiClient>();
    EXPECT_EQ(ApiClient::instance.get(), first);
    // Destruction is deferred: the object is only marked at once, and find stops returning it
    // after the next frame.
    EXPECT_TRUE(second->isBeingDestroyed());
    rt.step(0.1f);
    EXPECT_EQ(rt.find("Second"), nullptr);
    EXPECT_EQ(ApiClient::Instance(), first);
}

TEST_F(SingletonTest, AfterItsSceneIsUnloadedANewCopyIsFoundOrCreated) {
    rt.defineScene("a", [](qs::Runtime& r) {
        r.createObject("Placed")->addComponent<ApiClient>();
        return true;
    });
    rt.defineScene("empty", [](qs::Runtime&) { return true; });
    ASSERT_TRUE(rt.loadSceneNow("a"));
    ApiClient* old = ApiClient::Instance();
    old->calls = 5;
    ASSERT_TRUE(rt.loadSceneNow("empty"));
    // Nothing resets the reference here. It turns false by itself once the scene's object is gone,
    // which makes the next ask search again.
    EXPECT_FALSE(ApiClient::instance);
    ApiClient* fresh = ApiClient::Instance();
    ASSERT_NE(fresh, nullptr);
    // The old copy had 5 calls, so zero proves that this is a new component.
    EXPECT_EQ(fresh->calls, 0);
    EXPECT_EQ(fresh->gameObject().name(), "ApiClient");
}

} // namespace
