#pragma once
// A slider with a value from 0 to 1.

#include "core/Component.h"
#include "ui/Event.h"

namespace qs {

class Slider : public Component {
public:
    bool interactable = true;
    /// Listeners called with the new value whenever it changes.
    Event<float> onValueChanged;

    float value() const { return clamp01(value_); }
    /// Sets the value (clamped to 0..1) and tells the listeners if it changed.
    void setValue(float v);
    /// Sets the value without telling anyone (restoring a stored setting).
    void setValueWithoutNotify(float v) { value_ = clamp01(v); }

    static void describe(TypeBuilder<Slider>& t) {
        t.field("interactable", &Slider::interactable)
            .field("value", &Slider::value_)
            .operation("setValue", &Slider::setValue);
    }

private:
    float value_ = 0;
};

} // namespace qs
