/*
 * Adds the widget types to the global type registry, guarded by a flag so that repeated calls
 * return early.
 */
#include "ui/UiTypes.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LinkText.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/WorldMarker.h"

namespace qs::ui {

void registerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = TypeRegistry::global();
    // A new widget type needs its own entry here before scene files can use it.
    registry.add<RectTransform>();
    registry.add<Canvas>();
    registry.add<Text>();
    registry.add<Image>();
    registry.add<Slider>();
    registry.add<LinkText>();
    registry.add<Button>();
    registry.add<ModalPanel>();
    registry.add<WorldMarker>();
}

} // namespace qs::ui
