/*
 * Turns a controller's JSON into a ControllerDef, checking it on the way and replacing names with
 * list indices. Parameters are read first, then states, then the entry and the transitions,
 * because the later parts look up names in the earlier ones. The first problem ends the parse with
 * a pointer to the place, what was expected and what was found. The result is then only partly
 * filled, so callers must use it only when the parse returns true.
 */
#include "anim/ControllerDef.h"

#include <cmath>
#include <initializer_list>

namespace qs::anim {

namespace {

// Keeps error messages short: a dump of 61 or more bytes is cut to 57 plus three dots, 60 in all.
std::string shortened(const Json& j) {
    std::string s = j.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

struct Reader {
    data::DataError& err;
    // Returns false in every case, so a check can record the error and leave in one statement.
    // Without `found`, as for a missing key, the found text is empty.
    bool fail(std::string pointer, std::string expected, const Json* found = nullptr) {
        err.pointer = std::move(pointer);
        err.expected = std::move(expected);
        err.found = found ? shortened(*found) : "";
        return false;
    }
    // A missing key is not an error: `out` keeps the value the caller put there, which is how
    // defaults work. Callers that need the key must check for it themselves.
    bool number(const Json& obj, const char* key, float& out, const std::string& at) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number()) return fail(at + "/" + key, "a number", &*it);
        out = it->get<float>();
        // A number such as 1e39 is valid JSON but too large for a float, and would otherwise enter
        // the definition as infinity.
        if (!std::isfinite(out)) return fail(at + "/" + key, "a finite number", &*it);
        return true;
    }
    // A typo ("whne") must not silently drop a condition: only the keys of the format are allowed.
    bool onlyKeys(const Json& obj, std::initializer_list<const char*> keys, const std::string& at) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == k;
            if (!known) {
                std::string list;
                for (const char* k : keys)
                    list += std::string(list.empty() ? "" : ", ") + "\"" + k + "\"";
                return fail(at + "/" + it.key(), "one of " + list, &it.value());
            }
        }
        return true;
    }
    // A missing optional key leaves `out` as the caller preset it. An empty string is refused even
    // for an optional key, so a name that was read is never empty.
    bool text(const Json& obj, const char* key, std::string& out, const std::string& at, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) return required ? fail(at + "/" + key, "a string") : true;
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return fail(at + "/" + key, "a non-empty string", &*it);
        out = it->get<std::string>();
        return true;
    }
};

} // namespace

// Returns -1 for an unknown name. The parser also calls it on the half-built list to find
// duplicates, so it must work before the definition is complete.
int ControllerDef::paramIndex(std::string_view name) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    return -1;
}

int ControllerDef::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

bool parseController(const Json& json, ControllerDef& out, data::DataError& outError) {
    Reader r{outError};
    // Clears what an earlier parse left, since old names would count as duplicates and shift the
    // new indices.
    out = {};
    if (!json.is_object()) return r.fail("", "an object with \"states\"", &json);
    if (!r.onlyKeys(json, {"format", "parameters", "states", "entry", "transitions"}, "")) return false;
    if (auto f = json.find("format"); f != json.end() && *f != 1) return r.fail("/format", "1", &*f);

    if (auto ps = json.find("parameters"); ps != json.end()) {
        if (!ps->is_array()) return r.fail("/parameters", "an array", &*ps);
        for (std::size_t i = 0; i < ps->size(); ++i) {
            const Json& p = (*ps)[i];
            std::string at = "/parameters/" + std::to_string(i);
            if (!p.is_object()) return r.fail(at, "an object", &p);
            if (!r.onlyKeys(p, {"name", "type", "default"}, at)) return false;
            ControllerParam param;
            // Preset for parameters that give no type. The error for an unknown type can therefore
            // read p["type"], as it is reached only when the key was present.
            std::string type = "bool";
            if (!r.text(p, "name", param.name, at, true) || !r.text(p, "type", type, at, false)) return false;
            if (out.paramIndex(param.name) >= 0)
                return r.fail(at + "/name", "a name not used before", &p["name"]);
            if (type == "bool")
                param.type = ParamType::Bool;
            else if (type == "float")
                param.type = ParamType::Float;
            else if (type == "trigger")
                param.type = ParamType::Trigger;
            else
                return r.fail(at + "/type", "\"bool\", \"float\" or \"trigger\"", &p["type"]);
            // Bools and triggers both take a boolean, stored as 1 or 0 like the running values. A
            // trigger with a default of true therefore starts out set, until a transition uses it
            // or it is reset.
            if (auto d = p.find("default"); d != p.end()) {
                if (param.type == ParamType::Float) {
                    if (!r.number(p, "default", param.defaultValue, at)) return false;
                } else if (d->is_boolean()) {
                    param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
                } else {
                    return r.fail(at + "/default", "true or false", &*d);
                }
            }
            out.params.push_back(std::move(param));
        }
    }

    // Unlike parameters and transitions, states are required: a state machine needs at least one
    // to be in.
    auto ss = json.find("states");
    if (ss == json.end() || !ss->is_array() || ss->empty())
        return r.fail("/states", "an array of at least one state", ss == json.end() ? nullptr : &*ss);
    for (std::size_t i = 0; i < ss->size(); ++i) {
        const Json& s = (*ss)[i];
        std::string at = "/states/" + std::to_string(i);
        if (!s.is_object()) return r.fail(at, "an object", &s);
        if (!r.onlyKeys(s, {"name", "clip", "loop", "speed", "length"}, at)) return false;
        ControllerState state;
        if (!r.text(s, "name", state.name, at, true)) return false;
        if (out.stateIndex(state.name) >= 0)
            return r.fail(at + "/name", "a name not used before", &s["name"]);
        // Preset before the optional read, so a state without "clip" plays the clip that has its
        // own name.
        state.clip = state.name;
        if (!r.text(s, "clip", state.clip, at, false) || !r.number(s, "speed", state.speed, at) ||
            !r.number(s, "length", state.length, at))
            return false;
        if (state.length <= 0) return r.fail(at + "/length", "a positive number", &s["length"]);
        if (auto l = s.find("loop"); l != s.end()) {
            if (!l->is_boolean()) return r.fail(at + "/loop", "true or false", &*l);
            // Stored as a number because Animator::buildSlots knows a third case: a negative value
            // lets the model's clip decide. An explicit true or false overrides the clip.
            state.loop = l->get<bool>() ? 1 : 0;
        }
        out.states.push_back(std::move(state));
    }
    if (auto e = json.find("entry"); e != json.end()) {
        if (!e->is_string() || out.stateIndex(e->get_ref<const std::string&>()) < 0)
            return r.fail("/entry", "the name of a state", &*e);
        // Looked up after all states are read, so the entry may be any of them, not just the
        // first.
        out.entry = out.stateIndex(e->get_ref<const std::string&>());
    }

    if (auto ts = json.find("transitions"); ts != json.end()) {
        if (!ts->is_array()) return r.fail("/transitions", "an array", &*ts);
        for (std::size_t i = 0; i < ts->size(); ++i) {
            const Json& t = (*ts)[i];
            std::string at = "/transitions/" + std::to_string(i);
            if (!t.is_object()) return r.fail(at, "an object", &t);
            if (!r.onlyKeys(t, {"from", "to", "when", "blend", "exitTime"}, at)) return false;
            Transition tr;
            // "*" is the preset source, so a transition without "from" may start in any state. It
            // becomes index -1, which Animator::advance reads as "any state"; a state that is
            // itself named "*" cannot be picked as a source.
            std::string from = "*", to;
            if (!r.text(t, "from", from, at, false) || !r.text(t, "to", to, at, true)) return false;
            tr.from = from == "*" ? -1 : out.stateIndex(from);
            if (from != "*" && tr.from < 0)
                return r.fail(at + "/from", "the name of a state or \"*\"", &t["from"]);
            // All states are known by now, so transitions may lead to states listed in any order.
            tr.to = out.stateIndex(to);
            if (tr.to < 0) return r.fail(at + "/to", "the name of a state", &t["to"]);
            if (!r.number(t, "blend", tr.blend, at) || !r.number(t, "exitTime", tr.exitTime, at))
                return false;
            // Zero is allowed and makes the mixer switch to the new clip at once.
            if (tr.blend < 0) return r.fail(at + "/blend", "seconds, not negative", &t["blend"]);
            if (auto ws = t.find("when"); ws != t.end()) {
                if (!ws->is_array()) return r.fail(at + "/when", "an array of conditions", &*ws);
                for (std::size_t k = 0; k < ws->size(); ++k) {
                    const Json& w = (*ws)[k];
                    std::string wat = at + "/when/" + std::to_string(k);
                    std::string name;
                    if (!w.is_object()) return r.fail(wat, "an object", &w);
                    if (!r.onlyKeys(w, {"param", "is", "above", "below"}, wat)) return false;
                    if (!r.text(w, "param", name, wat, true)) return false;
                    Condition c;
                    c.param = out.paramIndex(name);
                    if (c.param < 0) return r.fail(wat + "/param", "the name of a parameter", &w["param"]);
                    // The parameter's type decides which keys are needed: none for a trigger, "is"
                    // for a bool, "above" or "below" for a float.
                    ParamType type = out.params[static_cast<std::size_t>(c.param)].type;
                    if (type == ParamType::Trigger) {
                        c.op = Condition::Op::Trigger;
                    } else if (type == ParamType::Bool) {
                        auto is = w.find("is");
                        if (is == w.end() || !is->is_boolean())
                            return r.fail(wat + "/is", "true or false", is == w.end() ? nullptr : &*is);
                        c.op = is->get<bool>() ? Condition::Op::IsTrue : Condition::Op::IsFalse;
                    } else if (w.contains("above")) {
                        c.op = Condition::Op::Above;
                        if (!r.number(w, "above", c.threshold, wat)) return false;
                    } else if (w.contains("below")) {
                        c.op = Condition::Op::Below;
                        if (!r.number(w, "below", c.threshold, wat)) return false;
                    } else {
                        return r.fail(wat, "\"above\" or \"below\" for a float parameter", &w);
                    }
                    tr.when.push_back(c);
                }
            }
            // A negative exitTime means none. Without this check such a transition would hold on
            // every frame, because Animator::holds finds nothing to refuse it.
            if (tr.when.empty() && tr.exitTime < 0)
                return r.fail(at, "conditions (\"when\") or an \"exitTime\"", &t);
            // The order of the file is kept and matters: Animator::advance takes the first
            // transition that holds, so earlier entries have priority.
            out.transitions.push_back(std::move(tr));
        }
    }
    return true;
}

} // namespace qs::anim
