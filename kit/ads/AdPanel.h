#pragma once
// The full-screen face of a stand-in ad that waits for the player: who the ad is from, a countdown and,
// once the ad may go, a close button. It is built of the engine's widgets (a canvas above every screen,
// holding a modal panel with an opaque backdrop), so the window draws it over the scene and it takes every
// click and key while it is up; it lives through scene loads with its ad.
//
//   AdPanel (canvas)
//     Ad (the modal panel)
//       Label "Advertisement", From "An ad from AdMob", Id (ad unit or placement), Countdown, Close/Label

#include "core/Handle.h"

#include <functional>
#include <string>

namespace qs {
class GameObject;
class Text;
class Button;
} // namespace qs

namespace qs::kit {

struct ShownAd;

class AdPanel {
public:
    /// The name of the panel's root object (`press AdPanel/Ad/Close` in a scenario).
    static constexpr const char* kName = "AdPanel";

    /// Builds the panel for `ad` in the current runtime (nothing without one); `onClose` runs when its close
    /// button is clicked. A panel already up is removed first.
    void open(const ShownAd& ad, std::function<void()> onClose);
    /// Shows the seconds left until the ad may close, or once they have run out the close button (and, for
    /// a rewarded ad, that the reward is earned).
    void update(double secondsLeft, bool rewarded);
    /// Removes the panel, if it is up.
    void remove();
    bool isOpen() const { return static_cast<bool>(root_); }

private:
    Ref<GameObject> root_;
    Ref<Text> countdown_;
    Ref<GameObject> close_;
};

} // namespace qs::kit
