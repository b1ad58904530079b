#pragma once
// Fields that hold any JSON value (a button binding's argument): stored and copied as they are.

#include "core/TypeRegistry.h"

namespace qs {

template <>
struct FieldCodec<Json> {
    static std::string name() { return "any value"; }
    static Json toJson(const Json& v, RefWriter*) { return v; }
    static bool fromJson(Json& v, const Json& j, RefReader*, ReadError&) {
        v = j;
        return true;
    }
    static void remap(Json&, const RefMap&) {}
};

} // namespace qs
