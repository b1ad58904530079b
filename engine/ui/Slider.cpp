/*
 * Stores the clamped value before calling the listeners, so one that reads value() sees the new
 * value, and setting that same value again ends at once.
 */
#include "ui/Slider.h"

namespace qs {

void Slider::setValue(float v) {
    float next = clamp01(v);
    if (next == value()) return;
    value_ = next;
    onValueChanged.invoke(next);
}

} // namespace qs
