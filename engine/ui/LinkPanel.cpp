/*
 * Builds the link dialog in code as a tree of widgets and keeps a reference to its root between
 * calls, so that a new call can remove the dialog before it. The button handlers run after the
 * building function has returned, so they hold their own copy of the address and references that
 * are tested before use.
 */
#include "ui/LinkPanel.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "platform/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"
#include "ui/UiBuild.h"
#include "ui/UiTypes.h"

namespace qs::ui {

namespace {

Button* button(Runtime& runtime, const char* name, GameObject& parent, Vec2 position, const char* text,
               Color color) {
    GameObject* obj = addWidget(runtime, parent, name, position, {220, 76});
    obj->addComponent<Image>()->color = color;
    auto* b = obj->addComponent<Button>();
    // Anchors from {0, 0} to {1, 1} make the label follow the button's whole rectangle.
    addText(*addWidget(runtime, *obj, "Label", {}, {}, {0, 0}, {1, 1}), text, 32, {1, 1, 1, 1});
    return b;
}

} // namespace

void showLinkPanel(Runtime& runtime, const std::string& url) {
    registerTypes();
    static Ref<GameObject> shown;
    if (GameObject* old = shown.get()) {
        // Hidden first, so that the old and new dialogs never show together even if the
        // destruction is carried out later.
        old->setActive(false);
        runtime.destroy(old);
    }
    GameObject* root = runtime.createObject(kLinkPanelName);
    runtime.dontDestroyOnLoad(root);
    root->addComponent<Canvas>()->sortingOrder = 900000; // over every screen
    GameObject* box = addWidget(runtime, *root, "Box", {0, 0}, {1000, 420});
    box->addComponent<Image>()->color = {0.12f, 0.14f, 0.18f, 1};
    auto* modal = box->addComponent<ModalPanel>();
    // Can be set after the component is added, because ModalPanel::top compares layers afresh on
    // each call.
    modal->layer = 1; // above the game's own dialogs, whenever they open
    const Color white{1, 1, 1, 1}, grey{0.75f, 0.78f, 0.85f, 1};
    addText(*addWidget(runtime, *box, "Title", {0, 150}, {940, 56}), "This link could not be opened", 40,
            white);
    addText(*addWidget(runtime, *box, "Hint", {0, 90}, {940, 40}), "Copy the address into your browser:", 28,
            grey);
    addText(*addWidget(runtime, *box, "Address", {0, 10}, {940, 100}), url, 26, {0.55f, 0.75f, 1, 1});
    Button* copy = button(runtime, "Copy", *box, {-130, -140}, "Copy", {0.2f, 0.45f, 0.8f, 1});
    // Depends on the child name "Label" given in button(); the two must stay the same.
    Ref<Text> copyLabel(copy->transform().find("Label")->gameObject().getComponent<Text>());
    copy->onClick.addListener(*copy, [url, copyLabel] {
        application::copyToClipboard(url);
        if (Text* t = copyLabel.get()) t->text = "Copied";
    });
    Button* close = button(runtime, "Close", *box, {130, -140}, "Close", {0.35f, 0.35f, 0.4f, 1});
    close->onClick.addListener(*close, [panel = Ref<GameObject>(root)] {
        if (GameObject* p = panel.get()) {
            p->setActive(false);
            p->runtime().destroy(p);
        }
    });
    modal->cancel = Ref<Button>(close);
    shown = Ref<GameObject>(root);
}

} // namespace qs::ui
