#include "ui/UiTypes.h"

#include "data/SceneBuilder.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/LinkText.h"
#include "ui/RectTransform.h"
#include "ui/Slider.h"
#include "ui/Text.h"

namespace qs::ui {

void registerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = TypeRegistry::global();
    registry.add<RectTransform>();
    registry.add<Canvas>();
    registry.add<Text>();
    registry.add<Image>();
    registry.add<Slider>();
    registry.add<LinkText>();
    registry.add<ClickBinding>();
    // A binding must name an operation the target has, so that a typo fails the load instead of a click.
    data::addBuildCheck(registry.add<Button>(), [](Component& c, ReadError& e) {
        auto& button = static_cast<Button&>(c);
        for (std::size_t i = 0; i < button.bindings.size(); ++i) {
            const ClickBinding& b = button.bindings[i];
            std::string why;
            if (!b.target) {
                e.path = "/onClick/" + std::to_string(i) + "/target";
                e.expected = "a reference to the object to call";
                return false;
            }
            if (!Button::bindingTarget(b, why)) {
                e.path = "/onClick/" + std::to_string(i) + "/operation";
                e.expected = "an operation of the target (" + why + ")";
                return false;
            }
        }
        return true;
    });
}

} // namespace qs::ui
