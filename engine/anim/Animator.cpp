/*
 * Drives a state machine over the clip mixer. Game code writes parameter values; each advance
 * moves the mixer on, tests the definition's transitions against those values and the state's
 * time, and starts a play or fade for the one taken. Loading comes before all of this, because it
 * finds the definition, fills the values and builds the slots. Parameter, state and slot indices
 * are positions in the definition's lists, so values_ and slots_ must keep the same order as the
 * definition.
 */
#include "anim/Animator.h"

#include "anim/AnimAssets.h"
#include "anim/SkinnedMeshRenderer.h"
#include "core/GameObject.h"
#include "core/Log.h"

namespace qs {

using anim::ParamType;

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller).field("speed", &Animator::speed_);
}

void Animator::awake() {
    load();
}

// Returns at once while the controller name is unchanged, so callers may use it freely. A new name
// drops the old state and parameter values and starts at the new entry state.
void Animator::load() {
    if (loaded_ && loadedName_ == controller) return;
    // First use, or code named another definition after adding the component.
    loaded_ = true;
    // Recorded before the lookup, so a name that is not found is not looked up again until
    // `controller` changes.
    loadedName_ = controller;
    def_.reset();
    state_ = -1;
    slotsBuilt_ = false;
    if (!controller.empty()) def_ = anim::controller(controller);
    if (!def_) {
        if (!controller.empty()) warnOnce("", "the animation controller '" + controller + "' is not loaded");
        return;
    }
    // One float per parameter, in definition order: bools and triggers are stored as 0 or 1.
    // Values set under an earlier definition are lost here.
    values_.clear();
    for (const anim::ControllerParam& p : def_->params)
        values_.push_back(p.defaultValue);
    ensureSlots();
    state_ = def_->entry;
    mixer_.play(state_);
}

const anim::ControllerDef* Animator::definition() {
    load();
    return def_.get();
}

void Animator::buildSlots() {
    if (!def_) return;
    const anim::SkinnedModel* m = model();
    for (const anim::ControllerState& st : def_->states) {
        // A negative st.loop counts as looping here, but gives way to the clip's own setting when
        // the model has the clip. A value of 0 or 1 from the definition stands in both cases. The
        // length, in contrast, is replaced by the model clip's whenever there is one.
        anim::ClipSlot s{st.clip, nullptr, st.length, st.loop != 0, st.speed};
        if (m) {
            s.clip = m->clip(st.clip);
            if (s.clip) {
                s.length = s.clip->length;
                if (st.loop < 0) s.loop = s.clip->loop;
            } else {
                warnOnce("clip:" + st.clip,
                         "the model has no clip '" + st.clip + "' for state '" + st.name + "'");
            }
        }
        // Pushed even when the model lacks the clip, so that slot i stays state i. Skipping one
        // would make later states play the wrong clip.
        slots_.push_back(std::move(s));
    }
}

// Gives an index only if both name and type match, else -1, on which setters do nothing and
// getters return false or 0. With no definition and an empty controller name it stays silent.
int Animator::param(std::string_view name, ParamType type) const {
    int i = def_ ? def_->paramIndex(name) : -1;
    if (i < 0 || def_->params[static_cast<std::size_t>(i)].type != type) {
        if (def_ || !controller.empty())
            warnOnce("param:" + std::string(name), "the animation controller '" + controller + "' has no " +
                                                       (type == ParamType::Bool    ? "boolean"
                                                        : type == ParamType::Float ? "float"
                                                                                   : "trigger") +
                                                       " parameter '" + std::string(name) + "'");
        return -1;
    }
    return i;
}

void Animator::setBool(std::string_view name, bool value) {
    const_cast<Animator*>(this)->load();
    if (int i = param(name, ParamType::Bool); i >= 0)
        values_[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    // A getter may be the first call made, so it loads too and can return the definition's
    // default.
    const_cast<Animator*>(this)->load();
    int i = param(name, ParamType::Bool);
    return i >= 0 && values_[static_cast<std::size_t>(i)] != 0;
}

void Animator::setFloat(std::string_view name, float value) {
    load();
    if (int i = param(name, ParamType::Float); i >= 0) values_[static_cast<std::size_t>(i)] = value;
}

float Animator::getFloat(std::string_view name) const {
    const_cast<Animator*>(this)->load();
    int i = param(name, ParamType::Float);
    return i >= 0 ? values_[static_cast<std::size_t>(i)] : 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    load();
    if (int i = param(name, ParamType::Trigger); i >= 0) values_[static_cast<std::size_t>(i)] = 1;
}

void Animator::resetTrigger(std::string_view name) {
    load();
    if (int i = param(name, ParamType::Trigger); i >= 0) values_[static_cast<std::size_t>(i)] = 0;
}

std::string_view Animator::currentState() const {
    if (!def_ || state_ < 0) return {};
    return def_->states[static_cast<std::size_t>(state_)].name;
}

std::string_view Animator::currentClip() const {
    if (!def_ || state_ < 0) return {};
    return def_->states[static_cast<std::size_t>(state_)].clip;
}

float Animator::normalizedTime() const {
    return mixer_.normalizedTime(slots_);
}

Json Animator::parameters() const {
    Json out = Json::object();
    if (!def_) return out;
    for (std::size_t i = 0; i < def_->params.size(); ++i) {
        const anim::ControllerParam& p = def_->params[i];
        if (p.type == ParamType::Float)
            out[p.name] = values_[i];
        else
            out[p.name] = values_[i] != 0;
    }
    return out;
}

// All conditions must hold, and Above and Below are strict: with a threshold of 0.5, a value of
// 0.5 meets neither.
bool Animator::holds(const anim::Transition& t) const {
    for (const anim::Condition& c : t.when) {
        float v = values_[static_cast<std::size_t>(c.param)];
        switch (c.op) {
        case anim::Condition::Op::IsTrue:
        case anim::Condition::Op::Trigger:
            if (v == 0) return false;
            break;
        case anim::Condition::Op::IsFalse:
            if (v != 0) return false;
            break;
        case anim::Condition::Op::Above:
            if (!(v > c.threshold)) return false;
            break;
        case anim::Condition::Op::Below:
            if (!(v < c.threshold)) return false;
            break;
        }
    }
    if (t.exitTime >= 0) {
        // Passes add up here, so a looping state at 1.25 has met an exitTime of 0.9 and keeps
        // meeting it. With no conditions an exitTime of 0 is raised to 0.000001, so a state still
        // at time 0 is not left.
        float n = normalizedTime();
        // With conditions, exit time is a threshold within the pass; without, the state's pass must end.
        if (t.when.empty() ? n < std::max(t.exitTime, 1e-6f) : n < t.exitTime) return false;
    }
    return true;
}

void Animator::advance(float dt) {
    load();
    if (!def_) return;
    // A negative speed counts as 0. Transitions are still tested when the step is 0, but a fade
    // they start waits until time moves again.
    float step = dt * std::max(speed_, 0.0f);
    if (step > 0) mixer_.advance(step, slots_);
    // One transition per frame, the first whose conditions hold; "any state" transitions never lead back to
    // the state they would leave.
    for (const anim::Transition& t : def_->transitions) {
        if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
        // Triggers are cleared only after the whole transition holds, so one whose other
        // conditions fail leaves them set for later frames.
        if (!holds(t)) continue;
        for (const anim::Condition& c : t.when)
            if (c.op == anim::Condition::Op::Trigger) values_[static_cast<std::size_t>(c.param)] = 0;
        // A state entered again from itself starts over at once; another fades in from its start.
        if (t.to == state_)
            mixer_.play(state_);
        else
            mixer_.crossFade(t.to, t.blend, /*keepTime=*/false);
        state_ = t.to;
        break;
    }
}

} // namespace qs
