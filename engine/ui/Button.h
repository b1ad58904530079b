#pragma once
// A button. A click (from the player, or a scenario's `press`) raises `onClick`: first the listeners bound in
// the scene file (an operation of a component with an argument), then those added in code, in order. A button
// that is not interactable, disabled, not active in the hierarchy or behind an open modal panel cannot be
// clicked. A click says who made it: one from outside the game (the player's pointer or keys, a scenario, the
// bot) is told to `clickObserver` (a recording keeps it); one that game code makes (a listener that clicks
// another button, a behaviour) is not, as it happens again by itself when the recording is played back.

#include "core/Component.h"
#include "core/GameEvent.h"
#include "core/GameObject.h"

#include <functional>

namespace qs {

/// True while a modal panel other than one around `object` is on top (engine/ui/ModalPanel.h).
bool behindModalPanel(const GameObject& object);

class Button : public Component {
public:
    bool interactable = true;
    /// Bound in scene files as [{"target": {"ref": id}, "operation": name, "argument": value}]; listeners
    /// added in code keep whatever they captured (their own argument).
    GameEvent onClick;

    /// True if a player could click it now.
    bool clickable() const {
        return interactable && enabled() && gameObject().activeInHierarchy() &&
               !behindModalPanel(gameObject());
    }
    /// Who makes a click.
    enum class By { Game, Outside };
    /// Told of every click from outside the game before the button's listeners run (a recording of the
    /// player's clicks); empty when nothing listens.
    static inline std::function<void(Button&)> clickObserver;

    /// Clicks the button as a player would; false (nothing called) if it is not clickable.
    bool click(By by = By::Game) {
        if (!clickable()) return false;
        if (by == By::Outside && clickObserver) clickObserver(*this);
        onClick.invoke();
        return true;
    }

    static void describe(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
        t.operation("click", &Button::clickOperation);
    }

private:
    void clickOperation() { click(); }
};

} // namespace qs
