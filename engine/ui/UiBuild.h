#pragma once
// Widgets built in code, for the panels the engine and the kits put up without a scene file of their own.

#include "core/Color.h"

#include <string>

namespace qs {

class GameObject;
class Runtime;
class Text;

/// A child of `parent` with a rect: `size` at `position` from its anchors (the parent's centre by default).
GameObject* addWidget(Runtime& runtime, GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                      Vec2 anchorMin = {0.5f, 0.5f}, Vec2 anchorMax = {0.5f, 0.5f});

/// A text on `obj`, in its rect.
Text* addText(GameObject& obj, std::string text, int size, Color color);

} // namespace qs
