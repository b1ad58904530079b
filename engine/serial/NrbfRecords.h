/*
 * Gives the reader its vocabulary of record and array types, and the byte sizes used to test a
 * primitive array's length against the input. The enumerators are compared with raw stream bytes,
 * so their values must not change.
 */
#pragma once
// The record kinds of the format and the sizes of its primitives, shared by the reader and the writer.

#include "serial/NrbfGraph.h"

#include <cstdint>
#include <string_view>

namespace qs::nrbf {

/// RecordTypeEnumeration; the numbers are those of the format.
enum class RecordType : std::uint8_t {
    // A byte cast to this type may hold a number not listed here, so switches over it need a
    // default.
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    // Its count is a single byte, so a run has at most 255 nulls; ObjectNullMultiple takes an
    // Int32.
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

/// BinaryArrayTypeEnumeration.
enum class BinaryArrayType : std::uint8_t {
    Single = 0,
    Jagged = 1,
    // The reader refuses both rectangular kinds.
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

/// Bytes of a fixed-size primitive; 0 for Char and Decimal, whose size varies, and for the non-values.
inline int primitiveSize(PrimitiveType type) {
    // Must agree with the bytes Reader::primitive takes: too large a size here would make it
    // refuse valid arrays.
    switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    // Callers must handle 0 before dividing by the size.
    default:
        return 0;
    }
}

// The views point at string literals, so they stay valid for the whole run.
inline std::string_view primitiveName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
        return "Boolean";
    case PrimitiveType::Byte:
        return "Byte";
    case PrimitiveType::Char:
        return "Char";
    case PrimitiveType::Decimal:
        return "Decimal";
    case PrimitiveType::Double:
        return "Double";
    case PrimitiveType::Int16:
        return "Int16";
    case PrimitiveType::Int32:
        return "Int32";
    case PrimitiveType::Int64:
        return "Int64";
    case PrimitiveType::SByte:
        return "SByte";
    case PrimitiveType::Single:
        return "Single";
    case PrimitiveType::TimeSpan:
        return "TimeSpan";
    case PrimitiveType::DateTime:
        return "DateTime";
    case PrimitiveType::UInt16:
        return "UInt16";
    case PrimitiveType::UInt32:
        return "UInt32";
    case PrimitiveType::UInt64:
        return "UInt64";
    case PrimitiveType::Null:
        return "Null";
    case PrimitiveType::String:
        return "String";
    }
    // Reached by values outside the listed ones, such as an unchecked byte cast to the type.
    return "unknown primitive";
}

} // namespace qs::nrbf
