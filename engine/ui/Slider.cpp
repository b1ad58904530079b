/*
 * Sets a slider's value, dropping repeats after clamping; the observer runs before it is stored.
 */
#include "ui/Slider.h"

namespace qs {

void Slider::setValue(float v, By by) {
    float next = clamp01(v);
    if (next == value()) return;
    if (by == By::Outside && changeObserver) changeObserver(*this, next);
    value_ = next;
    onValueChanged.invoke(next);
}

} // namespace qs
