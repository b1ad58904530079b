#pragma once
// Small pieces the screens share: a rich text whose links open the privacy-policy document, a button that
// loads a scene named in the scene data, and buttons bound to an action with a fixed argument. The record of
// the ad-availability document is in CheckAdsHide.h.

#include "core/Behaviour.h"
#include "ui/Button.h"
#include "ui/Event.h"

#include <functional>
#include <string>
#include <vector>

/// One entry of a link list.
struct HyperLinkDetails {
    std::string hyperlinkName;
    std::string hyperlinkDescription;

    static void describe(qs::TypeBuilder<HyperLinkDetails>& t);
};

/// Opens the privacy-policy document (the `privacy-policy-url` setting) whenever a link of the rich text on
/// the same object is tapped, whatever its name.
class HrefManager : public qs::Behaviour {
public:
    /// Filled by the scene; the click handler does not consult it.
    std::vector<HyperLinkDetails> hyperLinkDetails;

    /// Subscribes to the rich text once, when the scene starts: after the text's object was switched off and
    /// on again, taps open nothing until the scene is loaded anew.
    void start() override;
    void onDisable() override;
    void OnHrefClick(std::string hrefName);

    static void describe(qs::TypeBuilder<HrefManager>& t);

private:
    qs::ListenerId listener_ = 0;
};

/// Lets a button load the scene named by the binding's argument.
class SceneButton : public qs::Behaviour {
public:
    void loadscene(std::string scenename);

    static void describe(qs::TypeBuilder<SceneButton>& t);
};

/// Binds buttons to actions with a fixed argument.
class ButtonExtention {
public:
    /// Adds to `button`'s click event a listener that calls `Onclick(param)`; `param` is captured now, so
    /// each button keeps its own value. Listeners already on the button stay.
    template <class T>
    static void AddEventListener(qs::Button& button, T param, std::function<void(T)> Onclick) {
        button.onClick.addListener(button,
                                   [param = std::move(param), fn = std::move(Onclick)] { fn(param); });
    }
};
