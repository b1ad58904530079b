/*
 * Creates widgets as child objects with a layout rectangle and puts texts on them. The object
 * addWidget returns can be passed straight to addText.
 */
#include "ui/UiBuild.h"

#include "core/GameObject.h"
#include "core/Runtime.h"
#include "ui/RectTransform.h"
#include "ui/Text.h"

namespace qs {

GameObject* addWidget(Runtime& runtime, GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                      Vec2 anchorMin, Vec2 anchorMax) {
    GameObject* obj = runtime.createObject(name, &parent.transform());
    // The pivot keeps its default of {0.5, 0.5}, so `position` places the widget's centre.
    auto* rect = obj->addComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return obj;
}

Text* addText(GameObject& obj, std::string text, int size, Color color) {
    auto* t = obj.addComponent<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    return t;
}

} // namespace qs
