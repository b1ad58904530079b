/*
 * Reaches the transform through the owning object and tells the runtime when the enabled flag
 * really changes.
 */
#include "core/Component.h"

#include "core/GameObject.h"
#include "core/Runtime.h"

namespace qs {

Transform& Component::transform() const {
    return gameObject_->transform();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before the component is attached there is no runtime to tell, so only the flag is kept.
    if (gameObject_) gameObject_->runtime().refreshComponent(*this);
}

} // namespace qs
