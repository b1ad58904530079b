// Events: listeners in order, bound operations with their argument, owners that are gone, scene-file form.

#include "Recorder.h"

#include "core/GameEvent.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

// Checks events whose listeners are added in code or read from scene-file JSON. Sink offers take()
// as a named operation and keeps each argument, so its list shows which listeners ran and in what
// order. ById turns the ids in the JSON into objects.
class Sink : public Behaviour {
public:
    std::vector<std::string> got;
    void take(std::string s) { got.push_back(s); }
    static void describe(TypeBuilder<Sink>& t) { t.operation("take", &Sink::take); }
};

// Resolves ids from a map that the test fills. An id that is not a string fails like an unknown
// one: `expected` is set and null returned.
struct ById : RefReader {
    std::map<std::string, Object*> ids;
    Object* read(const Json& id, std::string& expected) override {
        auto it = id.is_string() ? ids.find(id.get<std::string>()) : ids.end();
        if (it == ids.end()) return expected = "a known id", nullptr;
        return it->second;
    }
};

TEST(GameEventTest, ListenersRunInOrderAndGoneOwnersAreSkipped) {
    TypeRegistry::global().add<Sink>();
    Runtime rt;
    auto* sink = rt.createObject("sink")->addComponent<Sink>();
    auto* other = rt.createObject("other")->addComponent<Sink>();
    GameEvent e;
    e.addListener(*sink, "take", "first");
    // `other` owns this listener although it writes to `sink`, so removing `other` must silence it
    // while `sink` lives on.
    e.addListener(*other, [sink] { sink->got.push_back("code"); });
    e.addListener(*sink, "take", "last");
    e.invoke();
    EXPECT_EQ(sink->got, (std::vector<std::string>{"first", "code", "last"}));
    rt.destroy(&other->gameObject());
    // Removal happens at the end of a frame, so a step is needed before the owner is gone.
    rt.step(0.1f);
    sink->got.clear();
    e.invoke();
    EXPECT_EQ(sink->got, (std::vector<std::string>{"first", "last"}));
}

TEST(GameEventTest, SceneFileFormChecksTargetsAndOperations) {
    Runtime rt;
    auto* sink = rt.createObject("sink")->addComponent<Sink>();
    ById ids;
    ids.ids["s"] = sink;
    GameEvent e;
    ReadError err;
    ASSERT_TRUE(FieldCodec<GameEvent>::fromJson(
        e, Json::parse(R"([{"target": "s", "operation": "take", "argument": "bound"}])"), &ids, err));
    e.invoke();
    EXPECT_EQ(sink->got, std::vector<std::string>{"bound"});
    EXPECT_EQ(FieldCodec<GameEvent>::toJson(e, nullptr)[0]["argument"], "bound");

    // `path` points to the offending value by array index and key; it is empty when the whole
    // value has the wrong shape.
    struct Case {
        const char* json;
        const char* path;
        const char* expected;
    } bad[] = {
        {R"([{"target": "s", "operation": "nope"}])", "/0/operation", "an operation of Sink"},
        {R"([{"target": "x", "operation": "take"}])", "/0/target", "a known id"},
        {R"([{"target": "s"}])", "/0/operation", "the name of an operation"},
        {R"([{"target": "s", "operation": "take", "extra": 1}])", "/0/extra",
         "one of target, operation, argument"},
        {R"({"target": "s"})", "", "an array of listeners"},
    };
    for (const Case& c : bad) {
        ReadError e2;
        GameEvent ev;
        EXPECT_FALSE(FieldCodec<GameEvent>::fromJson(ev, Json::parse(c.json), &ids, e2)) << c.json;
        EXPECT_EQ(e2.path, c.path) << c.json;
        EXPECT_EQ(e2.expected, c.expected) << c.json;
    }
}

} // namespace
