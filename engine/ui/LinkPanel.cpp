#include "ui/LinkPanel.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "platform/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ModalPanel.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"
#include "ui/UiTypes.h"

namespace qs::ui {

namespace {

GameObject* widget(Runtime& runtime, const char* name, GameObject& parent, Vec2 position, Vec2 size) {
    GameObject* obj = runtime.createObject(name, &parent.transform());
    auto* rect = obj->addComponent<RectTransform>();
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return obj;
}

Text* label(GameObject& obj, std::string text, int size, Color color) {
    auto* t = obj.addComponent<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    return t;
}

Button* button(Runtime& runtime, const char* name, GameObject& parent, Vec2 position, const char* text,
               Color color) {
    GameObject* obj = widget(runtime, name, parent, position, {220, 76});
    obj->addComponent<Image>()->color = color;
    auto* b = obj->addComponent<Button>();
    GameObject* l = runtime.createObject("Label", &obj->transform());
    auto* rect = l->addComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    label(*l, text, 32, {1, 1, 1, 1});
    return b;
}

} // namespace

void showLinkPanel(Runtime& runtime, const std::string& url) {
    registerTypes();
    static Ref<GameObject> shown;
    if (GameObject* old = shown.get()) {
        old->setActive(false);
        runtime.destroy(old);
    }
    GameObject* root = runtime.createObject(kLinkPanelName);
    runtime.dontDestroyOnLoad(root);
    root->addComponent<Canvas>()->sortingOrder = 900000; // over every screen
    GameObject* box = widget(runtime, "Box", *root, {0, 0}, {1000, 420});
    box->addComponent<Image>()->color = {0.12f, 0.14f, 0.18f, 1};
    auto* modal = box->addComponent<ModalPanel>();
    modal->layer = 1; // above the game's own dialogs, whenever they open
    const Color white{1, 1, 1, 1}, grey{0.75f, 0.78f, 0.85f, 1};
    label(*widget(runtime, "Title", *box, {0, 150}, {940, 56}), "This link could not be opened", 40, white);
    label(*widget(runtime, "Hint", *box, {0, 90}, {940, 40}), "Copy the address into your browser:", 28,
          grey);
    label(*widget(runtime, "Address", *box, {0, 10}, {940, 100}), url, 26, {0.55f, 0.75f, 1, 1});
    Button* copy = button(runtime, "Copy", *box, {-130, -140}, "Copy", {0.2f, 0.45f, 0.8f, 1});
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
