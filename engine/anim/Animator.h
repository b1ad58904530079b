#pragma once
// The animation controller: named boolean, float and trigger parameters and a playback speed drive a state
// machine read from a controller definition (`<application data>/animation/<controller>.json`, see
// docs/scene-format.md). Each state plays a clip; a transition whose conditions hold cross-fades to its
// state over its blend time. Headless it runs the same state machine.

#include "anim/Animated.h"
#include "anim/ControllerDef.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class Animator : public Animated {
public:
    /// The controller definition's name.
    std::string controller;
    static void describe(TypeBuilder<Animator>& t);

    void awake() override;

    /// Parameters. Setting or reading an unknown name is harmless (logged once, reads false / 0).
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    /// Sets a trigger: it stays set until a transition uses it.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    /// Playback speed (field "speed", default 1): multiplies clip time and blend time; 0 holds the pose.
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }

    /// The state it is in (or fading to); "" without a definition.
    std::string_view currentState() const;
    /// The state's clip name.
    std::string_view currentClip() const;
    /// The state's time over its clip's length; passes of a looping clip add up.
    float normalizedTime() const;
    /// True while a transition's cross-fade runs.
    bool inTransition() const { return mixer_.fading(); }
    /// The definition, or nullptr if it is missing or bad.
    const anim::ControllerDef* definition();
    /// Every parameter with its value (bools and triggers as true/false).
    Json parameters() const;

protected:
    void buildSlots() override;
    void advance(float dt) override;

private:
    void load();
    int param(std::string_view name, anim::ParamType type) const;
    bool holds(const anim::Transition& t) const;
    float speed_ = 1;
    std::shared_ptr<const anim::ControllerDef> def_;
    bool loaded_ = false;
    std::string loadedName_;
    std::vector<float> values_;
    int state_ = -1;
};

} // namespace qs
