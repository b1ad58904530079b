#pragma once
// A slider with a value from 0 to 1. A change says who made it (ui/ChangeBy.h): only one from outside the
// game is told to `changeObserver`.

#include "core/Component.h"
#include "ui/ChangeBy.h"
#include "ui/Event.h"

#include <functional>

namespace qs {

class Slider : public Component {
public:
    bool interactable = true;
    /// Listeners called with the new value whenever it changes.
    Event<float> onValueChanged;

    float value() const { return clamp01(value_); }
    using By = ChangeBy;
    /// Told of every change from outside the game, with the new value, before the listeners (a recording of
    /// the player's moves); empty when nothing listens.
    static inline std::function<void(Slider&, float)> changeObserver;

    /// Sets the value (clamped to 0..1) and tells the listeners if it changed.
    void setValue(float v, By by = By::Game);
    /// Sets the value without telling anyone (restoring a stored setting).
    void setValueWithoutNotify(float v) { value_ = clamp01(v); }

    static void describe(TypeBuilder<Slider>& t) {
        t.field("interactable", &Slider::interactable)
            .field("value", &Slider::value_)
            .operation("setValue", &Slider::setValueOperation);
    }

private:
    float value_ = 0;
    void setValueOperation(float v) { setValue(v); }
};

} // namespace qs
