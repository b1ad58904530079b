#pragma once
// A modal panel: while its object is active it is a dialog over everything else. The one opened last is on
// top (within its `layer`): the renderer draws it above every other widget and the HUD, over a dimming
// backdrop, and gives it all pointer, keyboard and pad input; nothing behind it can be clicked and the game
// sees no presses. Panels opened earlier stay open beneath it and come back on top when it closes. `cancel`
// is the button that Escape (or a pad's back button) clicks, such as a dialog's Close or No.

#include "core/Color.h"
#include "core/Component.h"
#include "ui/Button.h"

#include <cstdint>
#include <vector>

namespace qs {

class Runtime;

class ModalPanel : public Component {
public:
    /// Drawn over the whole window beneath the panel; a clear colour leaves the view behind undimmed.
    Color backdrop{0.0f, 0.0f, 0.0f, 0.55f};
    Ref<Button> cancel;
    /// A panel of a higher layer stays above those of a lower one, whenever they opened (an ad's face above
    /// the game's dialogs).
    int layer = 0;

    void onEnable() override;
    void onDisable() override;
    /// The order in which panels opened (later is higher).
    std::uint64_t openedAt() const { return openedAt_; }

    /// The panel on top among the running ones of `runtime`, or null when no dialog is open.
    static ModalPanel* top(const Runtime& runtime);
    /// True if a modal panel is open in the object's runtime and the object is not inside the one on top:
    /// a player cannot reach it.
    static bool blocks(const GameObject& object);
    /// The nearest modal panel at or above `object`, or null.
    static ModalPanel* enclosing(const GameObject& object);

    /// Closes the panel (deactivates its object): an OK button's binding.
    void close();

    static void describe(TypeBuilder<ModalPanel>& t) {
        t.field("backdrop", &ModalPanel::backdrop)
            .field("cancel", &ModalPanel::cancel)
            .field("layer", &ModalPanel::layer);
        t.operation("close", &ModalPanel::close);
    }

private:
    std::uint64_t openedAt_ = 0;
    static inline std::uint64_t openings_ = 0;
    // The running panels of every runtime: few, so the lookups stay cheap in a scene of thousands of objects.
    // Weak references: a runtime torn down without disabling its panels leaves only empty ones behind.
    static inline std::vector<Ref<ModalPanel>> open_;
};

} // namespace qs
