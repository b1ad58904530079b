#pragma once
// A picture, optionally filled only in part (a progress bar, a timer ring).

#include "core/Color.h"
#include "core/Component.h"

#include <string>

namespace qs {

class Image : public Component {
public:
    /// The sprite's asset name; empty draws a plain rectangle of `color`.
    std::string sprite;
    Color color = Color::white();

    /// The filled part, 0 to 1.
    float fillAmount() const { return clamp01(fillAmount_); }
    void setFillAmount(float amount) { fillAmount_ = clamp01(amount); }

    static void describe(TypeBuilder<Image>& t) {
        t.field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fillAmount", &Image::fillAmount_);
    }

private:
    float fillAmount_ = 1;
};

} // namespace qs
