#pragma once
// An animation controller's definition, read from `<application data>/animation/<name>.json`: parameters,
// states with their clips, and transitions on parameter conditions with a blend time. The file format is in
// docs/scene-format.md.

#include "core/TypeRegistry.h"
#include "data/DataError.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::anim {

enum class ParamType { Bool, Float, Trigger };

struct ControllerParam {
    std::string name;
    ParamType type = ParamType::Bool;
    float defaultValue = 0;
};

struct Condition {
    enum class Op { IsTrue, IsFalse, Above, Below, Trigger };
    int param = 0;
    Op op = Op::IsTrue;
    float threshold = 0;
};

struct ControllerState {
    std::string name;
    /// The clip's name in the body's model (or only a name, headless without one).
    std::string clip;
    /// -1: as the clip says (looping unless the model marks it once); 0 once; 1 loop.
    int loop = -1;
    float speed = 1;
    /// Seconds, for bodies without a model; a model's clip has its own length.
    float length = 1;
};

struct Transition {
    /// The state it leaves, or -1 for any state.
    int from = -1;
    int to = 0;
    std::vector<Condition> when;
    /// Cross-fade seconds.
    float blend = 0.25f;
    /// If ≥ 0: only once the state's normalised time reached it (with no conditions: at the end of a pass).
    float exitTime = -1;
};

struct ControllerDef {
    std::string name;
    std::vector<ControllerParam> params;
    std::vector<ControllerState> states;
    std::vector<Transition> transitions;
    int entry = 0;

    int paramIndex(std::string_view name) const;
    int stateIndex(std::string_view name) const;
};

/// Reads a definition; false with `outError` (JSON pointer, what was expected) if it does not fit.
bool parseController(const Json& json, ControllerDef& out, data::DataError& outError);

} // namespace qs::anim
