#pragma once
// The object graph of the .NET remoting binary format (MS-NRBF), as the reader builds it and the writer
// writes it: class objects (a shared layout plus one value per member) and single-dimension arrays, reached
// from a root value. References between objects are positions in the graph, so shared objects and cycles need
// nothing special.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qs::nrbf {

/// The primitive kinds of the format (PrimitiveTypeEnumeration); the numbers are those of the format.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

/// How a member's type is described (BinaryTypeEnumeration); the numbers are those of the format.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

/// True for the primitive kinds that may stand in a record (every kind but Null and String).
bool isValuePrimitive(PrimitiveType type);

/// The declared type of a member or of an array's elements.
struct MemberType {
    BinaryType kind = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null; ///< Primitive and PrimitiveArray only
    std::string className;                         ///< SystemClass and Class: "CarData", "CarData[]"
    std::string library;                           ///< Class only: the assembly that defines the class

    static MemberType of(PrimitiveType type) { return {BinaryType::Primitive, type, {}, {}}; }
    static MemberType string() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static MemberType object() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
    static MemberType ofClass(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(library)};
    }
    static MemberType ofSystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
    }
    static MemberType arrayOf(PrimitiveType type) { return {BinaryType::PrimitiveArray, type, {}, {}}; }
    static MemberType stringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
    static MemberType objectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
    bool operator==(const MemberType&) const = default;
};

/// Where an object sits in its graph's object list.
using ObjectIndex = std::uint32_t;

/// A member's or an array element's value: null, a primitive, a string, or an object of the graph. Values are
/// small and plain; the text of strings and Decimals lives in the graph (`Graph::text`).
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, String, Object };

    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::Null;
    /// Primitives: integers (two's complement), booleans (0 or 1), chars (the code point), TimeSpan and
    /// DateTime (their 64-bit word), Single and Double (their bit pattern). Objects: the object's index.
    /// Strings and Decimals: the index of their text in the graph.
    std::uint64_t bits = 0;

    static Value null() { return {}; }
    static Value boolean(bool b) { return {Kind::Primitive, PrimitiveType::Boolean, b ? 1u : 0u}; }
    static Value int32(std::int32_t v) {
        return {Kind::Primitive, PrimitiveType::Int32,
                static_cast<std::uint64_t>(static_cast<std::int64_t>(v))};
    }
    static Value int64(std::int64_t v) {
        return {Kind::Primitive, PrimitiveType::Int64, static_cast<std::uint64_t>(v)};
    }
    static Value float64(double v);
    static Value float32(float v);
    /// A primitive of any kind but Decimal from its 64-bit word (see `bits`); Decimals come from
    /// `Graph::decimal`.
    static Value ofPrimitive(PrimitiveType type, std::uint64_t bits) { return {Kind::Primitive, type, bits}; }
    static Value ref(ObjectIndex index) { return {Kind::Object, PrimitiveType::Null, index}; }

    bool isNull() const { return kind == Kind::Null; }
    bool isPrimitive(PrimitiveType type) const { return kind == Kind::Primitive && primitive == type; }
    bool isObject() const { return kind == Kind::Object; }
    bool isString() const { return kind == Kind::String; }
    ObjectIndex object() const { return static_cast<ObjectIndex>(bits); }
    /// The value as a signed integer (meaningful for the integer kinds).
    std::int64_t asInt64() const { return static_cast<std::int64_t>(bits); }
    double asDouble() const;
    bool operator==(const Value&) const = default;
};

/// The shape of a class: its name, its library and its members. Objects of one class share one layout, which
/// the writer sends once; later objects of that class only name it.
struct ClassLayout {
    std::string name;    ///< the full type name, "GameData" or "Game.State.GameData"
    std::string library; ///< the assembly's name; empty for system classes
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;

    /// The position of the member called `member`, or -1.
    int find(std::string_view member) const;
    bool operator==(const ClassLayout&) const = default;
};

struct ClassObject {
    std::shared_ptr<const ClassLayout> layout;
    std::vector<Value> values; ///< one per member, in the layout's order

    /// The value of the member called `name`, or nullptr.
    const Value* member(std::string_view name) const;
};

/// A single-dimension array with a lower bound of zero.
struct ArrayObject {
    MemberType element;
    std::vector<Value> items;
};

using Object = std::variant<ClassObject, ArrayObject>;

/// A whole serialised graph: its objects and the root value (an object, or a string).
struct Graph {
    Value root;
    std::vector<Object> objects;
    /// The text of string and Decimal values; a string shared by several members is kept once.
    std::vector<std::string> texts;

    /// Adds an object and returns a value that refers to it.
    Value add(Object object) {
        objects.push_back(std::move(object));
        return Value::ref(static_cast<ObjectIndex>(objects.size() - 1));
    }
    /// A string value with this text.
    Value string(std::string text) {
        texts.push_back(std::move(text));
        return {Value::Kind::String, PrimitiveType::Null, texts.size() - 1};
    }
    /// A Decimal value written as `digits` ("-12.50").
    Value decimal(std::string digits) {
        texts.push_back(std::move(digits));
        return {Value::Kind::Primitive, PrimitiveType::Decimal, texts.size() - 1};
    }
    /// The text of a string or Decimal value; empty for other values.
    std::string_view text(const Value& v) const {
        bool hasText = v.isString() || v.isPrimitive(PrimitiveType::Decimal);
        return hasText && v.bits < texts.size() ? std::string_view(texts[v.bits]) : std::string_view();
    }
    /// The class object `v` refers to, or nullptr if it refers to no class object.
    const ClassObject* classAt(const Value& v) const;
    /// The array `v` refers to, or nullptr if it refers to no array.
    const ArrayObject* arrayAt(const Value& v) const;
};

/// A class name without its namespace: "Game.State.GameData" → "GameData".
std::string_view plainClassName(std::string_view fullName);

} // namespace qs::nrbf
