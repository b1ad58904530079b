// The MS-NRBF writer and reader: graphs survive a round trip, streams laid out the ways .NET lays them out
// are read, and damaged or hostile streams fail cleanly within the limits.

#include "serial/NrbfReader.h"
#include "serial/NrbfWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace qs::nrbf;

namespace {

/// A stream built by hand, byte by byte.
struct Bytes {
    // The stream so far. Each helper appends here and returns the object, so a chain of calls
    // reads in stream order and nothing checks that the records make sense together.
    std::vector<std::uint8_t> b;
    // Keeps the low eight bits, then the comma operator returns the object for chaining.
    Bytes& u8(int v) { return b.push_back(static_cast<std::uint8_t>(v)), *this; }
    // Low byte first. The wide parameter takes sizes as well as negative numbers: -1 becomes ff ff
    // ff ff.
    Bytes& i32(std::int64_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<int>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xff));
        return *this;
    }
    // The byte length goes first, seven bits at a time from the low end, with the top bit set
    // while more follow: 300 gives ac 02. The test for the end comes after the write, so an empty
    // string still gets its single zero byte.
    Bytes& str(std::string_view s) {
        for (std::size_t n = s.size();; n >>= 7) {
            u8(static_cast<int>((n & 0x7f) | (n >= 0x80 ? 0x80 : 0)));
            if (n < 0x80) break;
        }
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Record type 0, the root's id, a header id of -1, then major version 1 and minor version 0.
    // The reader refuses another major version.
    Bytes& header(int root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    // Class records refer to the library by this id, so the record has to come before the first
    // class that uses it.
    Bytes& library(int id, std::string_view name) { return u8(12).i32(id).str(name); }
    /// ClassWithMembersAndTypes with Int32 members.
    Bytes& intClass(int id, std::string_view name, std::vector<std::string_view> members, int library) {
        // The format puts all names first, then one kind byte per member (0 for a primitive), then
        // the extra type information (8 for Int32), hence three loops. The caller must append one
        // `i32` value per member straight after.
        u8(5).i32(id).str(name).i32(static_cast<std::int64_t>(members.size()));
        for (auto m : members)
            str(m);
        for (std::size_t i = 0; i < members.size(); ++i)
            u8(0);
        for (std::size_t i = 0; i < members.size(); ++i)
            u8(8);
        return i32(library);
    }
    // The end record. Without it the reader reports that the stream ends inside a record.
    Bytes& end() { return u8(11); }
};

// Without explicit limits a test runs under the reader's defaults.
ReadResult readBytes(const std::vector<std::uint8_t>& b, const ReadLimits& limits = {}) {
    return read(std::span<const std::uint8_t>(b), limits);
}

// A refused graph fails the calling test with the writer's reason, but the test goes on with
// whatever is in `out`.
std::vector<std::uint8_t> writeOrFail(const Graph& g) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(write(g, out, &error)) << error;
    return out;
}

/// A canonical text of everything reachable from the root; objects are numbered in the order first reached,
/// so two graphs with the same shape read the same whatever their object order.
std::string canonical(const Graph& g) {
    std::ostringstream out;
    std::map<ObjectIndex, int> seen;
    std::vector<ObjectIndex> todo;
    // Writes one value in place. An object appears only as its number and is queued the first time
    // it is met, so shared objects are written once and a cycle comes to an end. Primitives are
    // written as type and raw bits, which compares floats exactly.
    auto value = [&](const Value& v) {
        switch (v.kind) {
        case Value::Kind::Null:
            out << "null";
            break;
        case Value::Kind::String:
            out << '"' << g.text(v) << '"';
            break;
        case Value::Kind::Primitive:
            if (v.isPrimitive(PrimitiveType::Decimal))
                out << "decimal:" << g.text(v);
            else
                out << static_cast<int>(v.primitive) << ':' << v.bits;
            break;
        case Value::Kind::Object:
            if (!seen.count(v.object())) {
                // The size is taken before the insertion, so the first object gets 0.
                seen.emplace(v.object(), static_cast<int>(seen.size()));
                todo.push_back(v.object());
            }
            out << '#' << seen[v.object()];
            break;
        }
    };
    // All four parts are written, so two graphs with equal values but different declared types
    // give different texts.
    auto type = [&](const MemberType& t) {
        out << static_cast<int>(t.kind) << '/' << static_cast<int>(t.primitive) << '/' << t.className << '/'
            << t.library;
    };
    value(g.root);
    out << '\n';
    for (std::size_t i = 0; i < todo.size(); ++i) {
        // `at` throws for a reference beyond the object list, where indexing would read out of
        // bounds.
        const Object& o = g.objects.at(todo[i]);
        out << '#' << i << ' ';
        if (auto* c = std::get_if<ClassObject>(&o)) {
            out << c->layout->name << " @" << c->layout->library << " {";
            for (std::size_t m = 0; m < c->values.size(); ++m) {
                out << c->layout->memberNames[m] << ':';
                type(c->layout->memberTypes[m]);
                out << '=';
                value(c->values[m]);
                out << "; ";
            }
            out << "}\n";
        } else {
            // An object is either a class or an array, so `std::get` cannot throw here as long as
            // the variant has just these two.
            auto& a = std::get<ArrayObject>(o);
            out << "array of ";
            type(a.element);
            out << " [";
            for (const Value& v : a.items) {
                value(v);
                out << ", ";
            }
            out << "]\n";
        }
    }
    return out.str();
}

// Builds one layout to be shared by all objects of a class. The order of the pairs is the member
// order, and the values of each object must follow it.
std::shared_ptr<ClassLayout> layout(std::string name, std::string library,
                                    std::vector<std::pair<std::string, MemberType>> members) {
    auto l = std::make_shared<ClassLayout>();
    l->name = std::move(name);
    l->library = std::move(library);
    for (auto& [n, t] : members) {
        l->memberNames.push_back(n);
        l->memberTypes.push_back(t);
    }
    return l;
}

/// Every kind the writer knows: each primitive, strings, nulls and runs of them, typed primitives in Object
/// members, shared objects, a cycle, two libraries, a system class, and each kind of array.
Graph richGraph() {
    const std::string lib = "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    const std::string other = "Other, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";
    // `next` has the class's own type, so points can be chained: p1 leads to p2 and p2 to null.
    auto point = layout("Geometry.Point", other,
                        {{"x", MemberType::of(PrimitiveType::Single)},
                         {"next", MemberType::ofClass("Geometry.Point", other)}});
    // The 29 members stand in the same order as the 29 values given to `objects[0]` below. Adding
    // one means adding to both lists at the same place.
    auto all = layout("Everything", lib,
                      {{"b", MemberType::of(PrimitiveType::Boolean)},
                       {"u8", MemberType::of(PrimitiveType::Byte)},
                       {"ch", MemberType::of(PrimitiveType::Char)},
                       {"ch3", MemberType::of(PrimitiveType::Char)},
                       {"dec", MemberType::of(PrimitiveType::Decimal)},
                       {"d", MemberType::of(PrimitiveType::Double)},
                       {"i16", MemberType::of(PrimitiveType::Int16)},
                       {"i32", MemberType::of(PrimitiveType::Int32)},
                       {"i64", MemberType::of(PrimitiveType::Int64)},
                       {"s8", MemberType::of(PrimitiveType::SByte)},
                       {"f", MemberType::of(PrimitiveType::Single)},
                       {"span", MemberType::of(PrimitiveType::TimeSpan)},
                       {"when", MemberType::of(PrimitiveType::DateTime)},
                       {"u16", MemberType::of(PrimitiveType::UInt16)},
                       {"u32", MemberType::of(PrimitiveType::UInt32)},
                       {"u64", MemberType::of(PrimitiveType::UInt64)},
                       {"name", MemberType::string()},
                       {"empty", MemberType::string()},
                       {"long", MemberType::string()},
                       {"none", MemberType::string()},
                       {"boxed", MemberType::object()},
                       {"p", MemberType::ofClass("Geometry.Point", other)},
                       {"samePoint", MemberType::ofClass("Geometry.Point", other)},
                       {"self", MemberType::ofClass("Everything", lib)},
                       {"version", MemberType::ofSystemClass("System.Version")},
                       {"ints", MemberType::arrayOf(PrimitiveType::Int32)},
                       {"names", MemberType::stringArray()},
                       {"things", MemberType::objectArray()},
                       {"points", MemberType::ofClass("Geometry.Point[]", other)}});
    // The empty library name goes with the system class; the member `version` is declared with
    // `ofSystemClass` to match.
    auto version = layout("System.Version", "", {{"_Major", MemberType::of(PrimitiveType::Int32)}});

    Graph g;
    // Reserves index 0 for the root before anything is added. The root can then refer to itself as
    // `Value::ref(0)`, and it is filled in last, once the values it needs exist.
    g.objects.resize(1);
    // Added before p1, because p1 holds the value that refers to it.
    Value p2 = g.add(ClassObject{point, {Value::float32(-0.5f), Value::null()}});
    Value p1 = g.add(ClassObject{point, {Value::float32(1.25f), p2}});
    Value ver = g.add(ClassObject{version, {Value::int32(4)}});
    Value ints =
        g.add(ArrayObject{MemberType::of(PrimitiveType::Int32), {Value::int32(-1), Value::int32(7)}});
    // Mixes a null with an empty string, which must come back as two different things.
    std::vector<Value> names{g.string("a"), Value::null(), g.string("")};
    names.resize(names.size() + 2);   // a run of two nulls
    names.resize(names.size() + 300); // and one longer than a byte can count
    // The array now has 306 items: "a", null, "", 302 nulls in a row from the two resizes, and
    // "z". The last text shows that reading goes on at the right element after the run.
    names.push_back(g.string("z"));
    Value nameArray = g.add(ArrayObject{MemberType::string(), names});
    // Elements declared as Object may hold anything, so a number, a string, a shared point and a
    // null stand side by side; the number needs its own type in the stream.
    Value things =
        g.add(ArrayObject{MemberType::object(), {Value::int32(3), g.string("s"), p1, Value::null()}});
    Value points = g.add(ArrayObject{MemberType::ofClass("Geometry.Point", other), {p1, Value::null(), p2}});
    // Negative small integers are passed sign-extended to 64 bits, so -5 as an SByte is
    // 0xfffffffffffffffb. The boxed member holds a Double, 2.0 given by its bits, although it is
    // declared as Object. p1 appears twice here and again in two arrays, which tests sharing.
    g.objects[0] = ClassObject{all,
                               {Value::boolean(true),
                                Value::ofPrimitive(PrimitiveType::Byte, 200),
                                Value::ofPrimitive(PrimitiveType::Char, 'Q'),
                                Value::ofPrimitive(PrimitiveType::Char, 0x20ac), // the euro sign
                                g.decimal("-12.50"),
                                Value::float64(3.5),
                                Value::ofPrimitive(PrimitiveType::Int16, static_cast<std::uint64_t>(-300)),
                                Value::int32(INT32_MIN),
                                Value::int64(INT64_MAX),
                                Value::ofPrimitive(PrimitiveType::SByte, static_cast<std::uint64_t>(-5)),
                                Value::float32(2.5f),
                                Value::ofPrimitive(PrimitiveType::TimeSpan, 10000000),
                                Value::ofPrimitive(PrimitiveType::DateTime, 0x48d7a6e2c0000000ull),
                                Value::ofPrimitive(PrimitiveType::UInt16, 65535),
                                Value::ofPrimitive(PrimitiveType::UInt32, 0xffffffffu),
                                Value::ofPrimitive(PrimitiveType::UInt64, ~0ull),
                                g.string("Zoë"),
                                g.string(""),
                                g.string(std::string(300, 'x')), // a two-byte length
                                Value::null(),
                                Value::ofPrimitive(PrimitiveType::Double, 0x4000000000000000ull),
                                p1,
                                p1,
                                Value::ref(0),
                                ver,
                                ints,
                                nameArray,
                                things,
                                points}};
    g.root = Value::ref(0);
    return g;
}

TEST(NrbfTest, RichGraphSurvivesARoundTripAndRewritesToTheSameBytes) {
    Graph g = richGraph();
    std::vector<std::uint8_t> bytes = writeOrFail(g);
    ReadResult back = readBytes(bytes);
    ASSERT_TRUE(back) << back.error;
    // Compares shape and content and ignores the order of the objects, which the reader may number
    // differently.
    EXPECT_EQ(canonical(*back.graph), canonical(g));

    // Shared objects stay shared, and the cycle is a cycle.
    const ClassObject* root = back.graph->classAt(back.graph->root);
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(root, nullptr);
    // Equal object indexes mean one object reached twice; two equal copies would have different
    // ones.
    EXPECT_EQ(root->member("p")->object(), root->member("samePoint")->object());
    EXPECT_EQ(root->member("self")->object(), back.graph->root.object());
    // Objects of one class share one layout, as ClassWithId names it.
    const ClassObject* p = back.graph->classAt(*root->member("p"));
    // `values[1]` is `next`, so this compares the layout pointers of p1 and p2.
    EXPECT_EQ(p->layout, back.graph->classAt(p->values[1])->layout);

    // Stricter than the canonical text: the graph that was read must also lead the writer to the
    // same record order and ids.
    EXPECT_EQ(writeOrFail(*back.graph), bytes);
}

TEST(NrbfTest, AStringRootAndTrailingBytes) {
    Graph g;
    // The root need not be an object. Here it is a plain string value and the object list stays
    // empty.
    g.root = g.string("only me");
    std::vector<std::uint8_t> bytes = writeOrFail(g);
    bytes.push_back(0x42); // after the end record: not read
    ReadResult back = readBytes(bytes);
    ASSERT_TRUE(back) << back.error;
    EXPECT_TRUE(back.graph->root.isString());
    EXPECT_EQ(back.graph->text(back.graph->root), "only me");
}

TEST(NrbfTest, WriterRefusesValuesThatDoNotFitTheirType) {
    auto l = layout("C", "L", {{"n", MemberType::of(PrimitiveType::Int32)}, {"s", MemberType::string()}});
    // Index 0 is valid in every case because each graph below starts with one text. The first case
    // therefore fails over the type and not over a missing text.
    const Value text0{Value::Kind::String, PrimitiveType::Null, 0}; // the graph's first text
    struct Case {
        const char* name;
        std::vector<Value> values;
        const char* error;
    } cases[] = {
        {"string in an Int32", {text0, Value::null()}, "member n of C is not a Int32"},
        {"string naming no text",
         {Value::int32(1), {Value::Kind::String, PrimitiveType::Null, 5}},
         "names no text"},
        {"Int64 in an Int32", {Value::int64(1), Value::null()}, "member n of C is not a Int32"},
        {"primitive in a String", {Value::int32(1), Value::int32(2)}, "not declared as Object"},
        {"dangling reference", {Value::int32(1), Value::ref(9)}, "refers to no object"},
        {"too few values", {Value::int32(1)}, "1 values for 2 members"},
    };
    for (const Case& c : cases) {
        Graph g;
        // Gives `text0` something to name, while index 5 in the second case still names nothing.
        g.texts = {"1"};
        g.root = g.add(ClassObject{l, c.values});
        // Filled beforehand to show that a refused write leaves the caller's bytes untouched.
        std::vector<std::uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(write(g, out, &error)) << c.name;
        // The table holds only the telling part of each message, so it is searched for and not
        // compared whole.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3})) << c.name;
    }
    Graph none;
    std::vector<std::uint8_t> out;
    // A graph without a root is refused too, and the error argument may be left out.
    EXPECT_FALSE(write(none, out));
}

// .NET writers may put objects in place of references, name libraries just before the object that needs
// them, refer forward, and send classes without member types.
TEST(NrbfTest, ReadsInlineObjectsForwardReferencesAndUntypedClasses) {
    Bytes s;
    // Holder's kind bytes are 4, 4 and 2: two classes and an Object. Extra type information
    // follows for the two classes only, each a name and library id 2. Then come the three values
    // in member order. Object 4 appears only after Holder is complete, and since its class gives
    // no member types, its value carries its own: record 8, type 8, then 20.
    s.header(1)
        .library(2, "Lib")
        // Holder { Item first (inline); Item second (forward reference); object boxed }
        .u8(5)
        .i32(1)
        .str("Holder")
        .i32(3)
        .str("first")
        .str("second")
        .str("boxed")
        .u8(4)
        .u8(4)
        .u8(2)
        .str("Item")
        .i32(2)
        .str("Item")
        .i32(2)
        .i32(2)
        .intClass(3, "Item", {"n"}, 2)
        .i32(10) // first, in place
        .u8(9)
        .i32(4) // second, written later
        .u8(8)
        .u8(8)
        .i32(-7) // boxed Int32
        .library(5, "Lib2")
        .u8(3)
        .i32(4)
        .str("Ns.Item")
        .i32(1)
        .str("n")
        .i32(5) // untyped members, library 5
        .u8(8)
        .u8(8)
        .i32(20)
        .end();
    ReadResult r = readBytes(s.b);
    ASSERT_TRUE(r) << r.error;
    const Graph& g = *r.graph;
    const ClassObject* holder = g.classAt(g.root);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->layout->name, "Holder");
    const ClassObject* first = g.classAt(*holder->member("first"));
    // Resolved although object 4 was not yet known when the reference to it was read.
    const ClassObject* second = g.classAt(*holder->member("second"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->member("n")->asInt64(), 10);
    EXPECT_EQ(second->member("n")->asInt64(), 20);
    // Taken from library 5, whose record comes between the end of Holder and this object.
    EXPECT_EQ(second->layout->library, "Lib2");
    // The full name is "Ns.Item"; the helper drops the namespace.
    EXPECT_EQ(plainClassName(second->layout->name), "Item");
    EXPECT_EQ(holder->member("boxed")->asInt64(), -7);
    // The stream gives only id 2 here; the reader must have turned it into the library's name.
    EXPECT_EQ(holder->layout->memberTypes[0].library, "Lib");
}

TEST(NrbfTest, ReadsArraysInEveryForm) {
    Bytes s;
    // Five records fill the six elements of the outer array: an array in place, one record for two
    // nulls, a string, a reference to that string and a reference to array 4, which is written
    // only after the outer one.
    s.header(1)
        .u8(16)
        .i32(1)
        .i32(6) // ArraySingleObject of 6
        .u8(15)
        .i32(2)
        .i32(3)
        .u8(7) //   ArraySinglePrimitive Int16 in place
        .u8(1)
        .u8(0)
        .u8(0xff)
        .u8(0xff)
        .u8(0)
        .u8(0x80)
        .u8(13)
        .u8(2) //   two nulls
        .u8(6)
        .i32(3)
        .str("hi") //   a string
        .u8(9)
        .i32(3) //   the same string again
        .u8(9)
        .i32(4) //   a later array
        .u8(17)
        .i32(4)
        .i32(2)
        .u8(14)
        .i32(2) // ArraySingleString: ObjectNullMultiple of two
        .end();
    ReadResult r = readBytes(s.b);
    ASSERT_TRUE(r) << r.error;
    const Graph& g = *r.graph;
    const ArrayObject* top = g.arrayAt(g.root);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->items.size(), 6u);
    const ArrayObject* shorts = g.arrayAt(top->items[0]);
    ASSERT_NE(shorts, nullptr);
    ASSERT_EQ(shorts->items.size(), 3u);
    // The element bytes are 01 00, ff ff and 00 80, low byte first, so as signed 16-bit numbers
    // they are 1, -1 and -32768.
    EXPECT_EQ(shorts->items[0].asInt64(), 1);
    EXPECT_EQ(shorts->items[1].asInt64(), -1);
    EXPECT_EQ(shorts->items[2].asInt64(), -32768);
    EXPECT_TRUE(top->items[1].isNull());
    EXPECT_TRUE(top->items[2].isNull());
    EXPECT_EQ(g.text(top->items[3]), "hi");
    // The reference to id 3 must give the very same value as the string record, not a second text
    // with equal content.
    EXPECT_EQ(top->items[4], top->items[3]); // one string, referred to twice
    const ArrayObject* strings = g.arrayAt(top->items[5]);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->element.kind, BinaryType::String);
    // A single record with a four-byte count of 2 fills the whole array.
    EXPECT_EQ(strings->items, (std::vector<Value>{Value::null(), Value::null()}));
}

// Builds arrays of length 1 inside each other, with ids from 1 to `depth`, so the root is the
// outermost.
Bytes nested(int depth) {
    Bytes s;
    s.header(1);
    for (int i = 1; i <= depth; ++i)
        s.u8(16).i32(i).i32(1); // an array holding the next array in place
    // The innermost array holds a null, which completes all the arrays around it at once.
    s.u8(10);
    return s.end(), s;
}

TEST(NrbfTest, DamagedAndHostileStreamsFailWithAReason) {
    // A valid stream as the control. It shows that the helpers build what the reader accepts, and
    // with its last byte cut off it also serves as the case without an end record.
    Bytes ok;
    ok.header(1).library(2, "L").intClass(1, "C", {"n"}, 2).i32(5).end();
    ASSERT_TRUE(readBytes(ok.b));

    // Four bytes of seven set bits and a fifth of 7 make 0x7fffffff, the largest length allowed,
    // with almost nothing behind it.
    auto hugeLength = Bytes().header(1).u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x07).end();
    // The fifth byte, 8f, still has its top bit set and so announces a sixth, more than a 31-bit
    // length can use.
    auto sixByteLength =
        Bytes().header(1).u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x8f).u8(1).end();
    // The count is a valid Int32, but the stream ends long before that many members could follow.
    auto hugeMembers = Bytes().header(1).library(2, "L").u8(5).i32(1).str("C").i32(0x7fffffff).end();
    // Here the bytes left prove nothing, as one short record may stand for any number of nulls.
    // The limit on elements has to stop it.
    auto hugeNullRun = Bytes().header(1).u8(16).i32(1).i32(0x7fffffff).u8(14).i32(0x7fffffff).end();
    // Primitives do take up space, four bytes each here, so this length can be checked against the
    // rest of the stream.
    auto hugePrimitives = Bytes().header(1).u8(15).i32(1).i32(0x7fffffff).u8(8).i32(1).end();
    auto negativeLength = Bytes().header(1).u8(17).i32(1).i32(-1).end();
    // Array type 0 with rank 2 and two lengths of 1; only the rank is at fault.
    auto rankTwo = Bytes().header(1).u8(7).i32(1).u8(0).i32(2).i32(1).i32(1).u8(0).u8(8).i32(1).end();
    // The reverse of the case above: rank 1, but array type 2.
    auto rectangular = Bytes().header(1).u8(7).i32(1).u8(2).i32(1).i32(1).u8(0).u8(8).i32(1).end();
    auto twice = Bytes().header(1).u8(6).i32(1).str("a").u8(6).i32(1).str("b").end();
    auto missing = Bytes().header(1).u8(16).i32(1).i32(1).u8(9).i32(77).end();
    auto noRoot = Bytes().header(9).u8(6).i32(1).str("a").end();
    // Record 1 takes its layout from an earlier object, and no object 50 exists.
    auto unknownMetadata = Bytes().header(1).u8(1).i32(1).i32(50).end();
    auto unknownLibrary = Bytes().header(1).intClass(1, "C", {"n"}, 3).i32(5).end();
    // The array has two elements and the run covers three.
    auto runPastEnd = Bytes().header(1).u8(16).i32(1).i32(2).u8(13).u8(3).end();
    // The class is valid and its one member is declared as Object, so a single null would fit. A
    // run of nulls belongs to arrays only.
    auto runInClass = Bytes()
                          .header(1)
                          .library(2, "L")
                          .u8(5)
                          .i32(1)
                          .str("C")
                          .i32(1)
                          .str("o")
                          .u8(2)
                          .i32(2)
                          .u8(13)
                          .u8(2)
                          .end();
    auto unknownRecord = Bytes().header(1).u8(0x20).end();
    auto nullAtTop = Bytes().header(1).u8(10).end();
    // Type 18 is String, which has its own records and cannot be the element type of a primitive
    // array.
    auto badPrimitive = Bytes().header(1).u8(15).i32(1).i32(1).u8(18).end();
    // A four-byte UTF-8 sequence stands for a character above U+FFFF, which takes two UTF-16
    // units, while a Char holds one.
    auto badChar = Bytes().header(1).u8(15).i32(1).i32(1).u8(3).u8(0xf0).u8(0x9f).u8(0x98).u8(0x80).end();
    auto badBinaryType =
        Bytes().header(1).library(2, "L").u8(5).i32(1).str("C").i32(1).str("o").u8(9).i32(2).end();
    // Written out by hand because `header` always gives major version 1.
    auto version2 = Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).end();
    auto noHeader = Bytes().u8(6).i32(1).str("a").end();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "ends inside a record"},
        {"no header", noHeader.b, "does not start with a header"},
        {"version 2.0", version2.b, "is not 1.0"},
        {"no end record", std::vector<std::uint8_t>(ok.b.begin(), ok.b.end() - 1), "ends inside a record"},
        {"string length 2^31", hugeLength.b, "runs past the end"},
        {"string length of six bytes", sixByteLength.b, "does not fit 31 bits"},
        {"member count 2^31", hugeMembers.b, "member count 2147483647 runs past the end"},
        {"null run of 2^31", hugeNullRun.b, "more members and elements than the limit"},
        {"primitive array of 2^31", hugePrimitives.b, "runs past the end"},
        {"negative length", negativeLength.b, "negative array length"},
        {"rank two", rankTwo.b, "rank 2"},
        {"rectangular", rectangular.b, "array type 2 is not a single-dimension array"},
        {"id twice", twice.b, "object 1 is defined twice"},
        {"missing reference", missing.b, "reference to object 77"},
        {"missing root", noRoot.b, "root object 9 is missing"},
        {"unknown metadata", unknownMetadata.b, "class metadata 50 is not defined"},
        {"unknown library", unknownLibrary.b, "library 3 is not defined"},
        {"null run past its array", runPastEnd.b, "runs past the end of its array"},
        {"null run in a class", runInClass.b, "run of nulls outside an array"},
        {"unknown record type", unknownRecord.b, "record type 32 out of place"},
        {"null at the top", nullAtTop.b, "record type 10 out of place"},
        {"String as a primitive", badPrimitive.b, "primitive type 18 is not a value"},
        {"char outside UTF-16", badChar.b, "not one UTF-16 unit"},
        {"unknown binary type", badBinaryType.b, "binary type 9 is unknown"},
        {"nested too deep", nested(100).b, "nested deeper than the limit"},
    };
    // Each stream must fail for its own reason; the part of the message shows that it was not
    // refused earlier over something else.
    for (const Case& c : cases) {
        ReadResult r = readBytes(c.bytes);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // Together with the case of 100 above, this places the default depth limit at 60 or more and
    // below 100.
    EXPECT_TRUE(readBytes(nested(60).b)) << "nesting within the limit is fine";
}

TEST(NrbfTest, EveryTruncationOfAValidStreamFails) {
    std::vector<std::uint8_t> bytes = writeOrFail(richGraph());
    // Stops one short of the full length, the only one that is valid. Even the longest cut fails,
    // because it lacks the end record.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(readBytes(cut)) << "cut at " << n;
    }
}

TEST(NrbfTest, LimitsBoundObjectsElementsAndText) {
    std::vector<std::uint8_t> bytes = writeOrFail(richGraph());
    ReadLimits few;
    // The graph has eight class and array objects, so five are too few even before strings are
    // counted.
    few.maxObjects = 5;
    EXPECT_NE(readBytes(bytes, few).error.find("more objects than the limit"), std::string::npos);
    ReadLimits small;
    // The array of names alone has 306 elements. The one-record run of nulls has to count in full
    // for such a limit to mean anything.
    small.maxElements = 100;
    EXPECT_NE(readBytes(bytes, small).error.find("more members and elements"), std::string::npos);

    Bytes s;
    // Declares 1000 strings as object 1, so the strings below take the ids from 2 upwards.
    s.header(1).u8(17).i32(1).i32(1000);
    // Each string is a record with its own id and 200 bytes of text, 200000 in all, twice the
    // limit set below.
    for (int i = 0; i < 1000; ++i)
        s.u8(6).i32(i + 2).str(std::string(200, 'x'));
    s.end();
    ReadLimits text;
    text.maxTextBytes = 100000;
    EXPECT_NE(readBytes(s.b, text).error.find("more string text than the limit"), std::string::npos);
    // The same stream passes under the default limits, so the refusal above came from the text
    // limit alone.
    EXPECT_TRUE(readBytes(s.b));
}

} // namespace
