/*
 * Implements the lookups and floating-point conversions for a graph whose values refer to objects
 * by index. Reading a member starts with Graph::classAt, which turns a value into a class object;
 * its shared layout then maps the member name to a position in the object's values. A wrong kind,
 * a bad index or an unknown name gives nullptr instead of an error. The pointers lead into the
 * graph's vectors, so adding objects can invalidate them.
 */
#include "serial/NrbfGraph.h"

#include <bit>

namespace qs::nrbf {

bool isValuePrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::Char:
    case PrimitiveType::Decimal:
    case PrimitiveType::Double:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::SByte:
    case PrimitiveType::Single:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
        return true;
    case PrimitiveType::Null:
    case PrimitiveType::String:
        return false;
    }
    // Reached by numbers outside the enumeration, such as 4, when a raw byte was cast to the type.
    return false;
}

Value Value::float64(double v) {
    return ofPrimitive(PrimitiveType::Double, std::bit_cast<std::uint64_t>(v));
}

Value Value::float32(float v) {
    // The 32-bit pattern is widened with zeros: 1.0f is stored as 0x3F800000, and asDouble narrows
    // it again before converting.
    return ofPrimitive(PrimitiveType::Single, std::bit_cast<std::uint32_t>(v));
}

double Value::asDouble() const {
    if (primitive == PrimitiveType::Double) return std::bit_cast<double>(bits);
    if (primitive == PrimitiveType::Single) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return static_cast<double>(asInt64());
}

int ClassLayout::find(std::string_view member) const {
    for (std::size_t i = 0; i < memberNames.size(); ++i)
        if (memberNames[i] == member) return static_cast<int>(i);
    return -1;
}

const Value* ClassObject::member(std::string_view name) const {
    if (!layout) return nullptr;
    int i = layout->find(name);
    // `values` may be shorter than the layout, so the position is checked against it too.
    if (i < 0 || static_cast<std::size_t>(i) >= values.size()) return nullptr;
    return &values[static_cast<std::size_t>(i)];
}

const ClassObject* Graph::classAt(const Value& v) const {
    if (!v.isObject() || v.object() >= objects.size()) return nullptr;
    return std::get_if<ClassObject>(&objects[v.object()]);
}

const ArrayObject* Graph::arrayAt(const Value& v) const {
    if (!v.isObject() || v.object() >= objects.size()) return nullptr;
    return std::get_if<ArrayObject>(&objects[v.object()]);
}

std::string_view plainClassName(std::string_view fullName) {
    std::size_t dot = fullName.rfind('.');
    return dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
}

} // namespace qs::nrbf
