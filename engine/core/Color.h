#pragma once
// Two-component vectors and colours, with their scene-file forms:
// a vector2 is [x, y]; a colour is [r, g, b], [r, g, b, a] (0 to 1) or "#RRGGBB" / "#RRGGBBAA".

#include "core/TypeRegistry.h"

namespace qs {

struct Vec2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vec2&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};

/// Reads "#RRGGBB" or "#RRGGBBAA"; false if `text` is not one of those.
bool parseHexColor(std::string_view text, Color& out);

template <>
struct FieldCodec<Vec2> {
    static std::string name() { return "vector2"; }
    static Json toJson(const Vec2& v, RefWriter*) { return Json::array({v.x, v.y}); }
    static bool fromJson(Vec2& v, const Json& j, RefReader*, ReadError& e) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            return e.expected = "an array of two numbers", false;
        v = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    static void remap(Vec2&, const RefMap&) {}
};

template <>
struct FieldCodec<Color> {
    static std::string name() { return "color"; }
    static Json toJson(const Color& c, RefWriter*) { return Json::array({c.r, c.g, c.b, c.a}); }
    static bool fromJson(Color& c, const Json& j, RefReader*, ReadError& e) {
        const char* expected = "a colour: [r, g, b], [r, g, b, a] from 0 to 1, or \"#RRGGBB\"";
        if (j.is_string()) {
            if (!parseHexColor(j.get<std::string>(), c)) return e.expected = expected, false;
            return true;
        }
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return e.expected = expected, false;
        float v[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number() || j[i].get<float>() < 0 || j[i].get<float>() > 1)
                return e.expected = expected, false;
            v[i] = j[i].get<float>();
        }
        c = {v[0], v[1], v[2], v[3]};
        return true;
    }
    static void remap(Color&, const RefMap&) {}
};

} // namespace qs
