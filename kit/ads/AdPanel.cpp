/*
 * Builds a full-screen ad face out of widgets, keeps its countdown current and takes it down
 * again. `open` creates the object tree and keeps handles to the parts touched later: the root,
 * the countdown text and the close button's object. `update` works through those handles to change
 * the text and reveal the button, and `remove` destroys the root and clears them. The close button
 * itself only runs the caller's callback; taking the panel down is left to `remove`.
 */
#include "ads/AdPanel.h"

#include "ads/AdDisplay.h"
#include "core/GameObject.h"
#include "core/Runtime.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"
#include "ui/UiBuild.h"
#include "ui/UiTypes.h"

#include <cmath>

namespace qs::kit {

void AdPanel::open(const ShownAd& ad, std::function<void()> onClose) {
    remove();
    Runtime* runtime = Runtime::currentOrNull();
    // Without a runtime the panel stays closed: `remove` has already cleared the handles, so
    // `isOpen` is false and `update` does nothing.
    if (!runtime) return;
    ui::registerTypes();
    const Vec2 centre{0.5f, 0.5f};
    GameObject* root = runtime->createObject(kName);
    runtime->dontDestroyOnLoad(root);
    auto* canvas = root->addComponent<Canvas>();
    canvas->sortingOrder = 1000000; // above every screen's canvas
    GameObject* face = addWidget(*runtime, *root, "Ad", {}, {0, 0}, {0, 0}, {1, 1});
    face->addComponent<Image>()->color = {0.10f, 0.14f, 0.22f, 1};
    auto* modal = face->addComponent<ModalPanel>();
    modal->backdrop = {0.05f, 0.07f, 0.11f, 1}; // an ad covers the whole screen, notch and all
    modal->layer = 2;                           // above the game's own dialogs and the link dialog
    const Color white{1, 1, 1, 1}, grey{0.7f, 0.75f, 0.85f, 1};
    addText(*addWidget(*runtime, *face, "Label", {150, -40}, {260, 50}, {0, 1}, {0, 1}), "Advertisement", 26,
            grey);
    const bool admob = ad.sdk == AdSdk::AdMob;
    addText(*addWidget(*runtime, *face, "From", {0, 90}, {1100, 90}, centre, centre),
            admob ? "An ad from AdMob" : "An ad from the video ad network", 60, white);
    addText(*addWidget(*runtime, *face, "Id", {0, 10}, {1100, 50}, centre, centre),
            (ad.format == AdFormat::Rewarded ? "Rewarded video "
             : admob                         ? "Interstitial "
                                             : "Video ") +
                ad.id,
            28, grey);
    countdown_ = Ref<Text>(addText(
        *addWidget(*runtime, *face, "Countdown", {0, -90}, {900, 60}, centre, centre), "", 40, white));
    GameObject* close = addWidget(*runtime, *face, "Close", {-130, -60}, {200, 80}, {1, 1}, {1, 1});
    close->addComponent<Image>()->color = {0.85f, 0.3f, 0.25f, 1};
    auto* button = close->addComponent<Button>();
    button->onClick.addListener(*button, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    addText(*addWidget(*runtime, *close, "Label", {}, {0, 0}, {0, 0}, {1, 1}), "Close", 36, white);
    modal->cancel = Ref<Button>(button);
    // Hidden until `update` is told that the time has run out.
    close->setActive(false);
    close_ = Ref<GameObject>(close);
    root_ = Ref<GameObject>(root);
}

void AdPanel::update(double secondsLeft, bool rewarded) {
    Text* countdown = countdown_.get();
    GameObject* close = close_.get();
    if (!countdown || !close) return;
    const bool done = secondsLeft <= 0;
    // Rounded up, so the count doesn't read 0 while the ad is still held: 2.1 seconds left shows
    // 3, 0.4 shows 1.
    const int seconds = done ? 0 : static_cast<int>(std::ceil(secondsLeft));
    if (rewarded)
        countdown->text = done ? "Reward earned" : "Reward in " + std::to_string(seconds);
    else
        countdown->text = done ? "" : "Close in " + std::to_string(seconds);
    // Switches the button only on a change; a later call with time left hides it again.
    if (close->activeSelf() != done) close->setActive(done);
}

void AdPanel::remove() {
    if (GameObject* root = root_.get()) {
        // Out of the way at once (no more clicks, no dialog on top), gone at the frame's end.
        root->setActive(false);
        root->runtime().destroy(root);
    }
    // The root may last until the frame ends, so the handles are dropped here: `isOpen` turns
    // false at once.
    root_.reset();
    countdown_.reset();
    close_.reset();
}

} // namespace qs::kit
