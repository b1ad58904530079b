// The type registry: names, fields with defaults, operations with arguments, base classes.

#include "Recorder.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace qs::test;

namespace {

struct Level {
    int TotalEnemyForKilled = 3;
    std::vector<Vec3> spots;
    static void describe(TypeBuilder<Level>& t) {
        t.field("TotalEnemyForKilled", &Level::TotalEnemyForKilled).field("spots", &Level::spots);
    }
};

class Base : public Behaviour {
public:
    float speed = 2.5f;
    // Starting with one element lets the failed read below be told apart from one that cleared the
    // list or stored part of the new one.
    std::vector<Level> Levels{Level{}};
    std::string last;
    void say(std::string s) { last = s; }
    static void describe(TypeBuilder<Base>& t) {
        t.field("speed", &Base::speed).field("Levels", &Base::Levels).operation("say", &Base::say);
    }
};

class Derived : public Base {
public:
    bool on = true;
    static void describe(TypeBuilder<Derived>& t) { t.base<Base>().field("on", &Derived::on); }
};

TEST(RegistryTest, FieldsDefaultsAndBases) {
    const TypeInfo& info = TypeRegistry::global().add<Derived>();
    EXPECT_EQ(info.name(), "Derived");
    EXPECT_EQ(TypeRegistry::global().find("Derived"), &info);
    // Derived's own fields come before the inherited ones, although describe names the base first.
    EXPECT_EQ(info.fieldNames(), (std::vector<std::string>{"on", "speed", "Levels"}));

    Runtime rt;
    // Adding a component by name relies on the registration at the top of this test.
    auto* d = static_cast<Derived*>(rt.createObject("D")->addComponent("Derived"));
    ASSERT_NE(d, nullptr);
    void* self = nullptr;
    // The search starts from the Derived object and hands back in self the pointer that the
    // field's own calls take. This matters for speed, which is declared in Base.
    const FieldInfo* speed = info.findField("speed", info.self(d), self);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->defaultValue(), Json(2.5));
    ReadError err;
    EXPECT_TRUE(speed->fromJson(self, Json(4.0), nullptr, err));
    EXPECT_EQ(d->speed, 4.0f);

    const FieldInfo* levels = info.findField("Levels", info.self(d), self);
    ASSERT_NE(levels, nullptr);
    // The first element is valid, but the second holds a spot with two numbers instead of three.
    // The error path names the spot by indices from zero: element 1, its spots, entry 0. One bad
    // entry rejects the whole list.
    EXPECT_FALSE(levels->fromJson(self, Json::parse(R"([{"TotalEnemyForKilled": 2}, {"spots": [[1, 2]]}])"),
                                  nullptr, err));
    EXPECT_EQ(err.path, "/1/spots/0");
    EXPECT_EQ(err.expected, "an array of three numbers");
    EXPECT_EQ(d->Levels.size(), 1u); // unchanged on failure
    EXPECT_TRUE(levels->fromJson(self, Json::parse(R"([{"TotalEnemyForKilled": 2}, {"spots": [[1, 2, 3]]}])"),
                                 nullptr, err));
    ASSERT_EQ(d->Levels.size(), 2u);
    // The second element left this field out, so it gets the default of a new Level, which is 3.
    EXPECT_EQ(d->Levels[1].TotalEnemyForKilled, 3);
    EXPECT_EQ(levels->toJson(self, nullptr)[1]["spots"][0], Json::parse("[1.0, 2.0, 3.0]"));
}

TEST(RegistryTest, OperationsCheckTheirArgument) {
    const TypeInfo& info = TypeRegistry::global().add<Derived>();
    Runtime rt;
    auto* d = rt.createObject("D")->addComponent<Derived>();
    std::string err;
    EXPECT_TRUE(info.call(info.self(d), "say", Json("hello"), err));
    EXPECT_EQ(d->last, "hello");
    // An argument of the wrong type and an unknown name are both reported through the return value
    // and err, not by an exception.
    EXPECT_FALSE(info.call(info.self(d), "say", Json(3), err));
    EXPECT_EQ(err, "argument must be a string");
    EXPECT_FALSE(info.call(info.self(d), "shout", Json(), err));
    EXPECT_EQ(err, "Derived has no operation 'shout'");
}

TEST(RegistryTest, UpdateListOnlyHoldsTypesThatOverrideIt) {
    // Recorder overrides update, while neither Derived nor its Base does, so only Recorder counts
    // as having one.
    EXPECT_TRUE(TypeRegistry::global().of<Recorder>().hasUpdate());
    EXPECT_FALSE(TypeRegistry::global().of<Derived>().hasUpdate());
    EXPECT_FALSE(TypeRegistry::global().of<Transform>().hasLateUpdate());
}

} // namespace
