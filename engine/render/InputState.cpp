/*
 * Keeps the state of named actions, the settings objects shared by the whole process, and the
 * conversion between key or pad codes and their names. Input events set the held flag and the
 * pressed and released edges, which the game then queries by name. beginFrame() wipes the edges
 * and the aim and zoom totals but keeps what is held, so it has to run before a frame's events are
 * fed in, not between them and the game's reading.
 */
#include "render/InputState.h"

namespace qs {

const InputState::Action* InputState::find(std::string_view name) const {
    for (const Action& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

// Adds an unknown name as a new action, so nothing needs registering first. Queries use find()
// instead, which adds nothing, and an action never seen reads as false.
InputState::Action& InputState::get(std::string_view name) {
    for (Action& a : actions_)
        if (a.name == name) return a;
    return actions_.emplace_back(Action{std::string(name)});
}

bool InputState::held(std::string_view action) const {
    const Action* a = find(action);
    return a && a->held;
}

bool InputState::pressed(std::string_view action) const {
    const Action* a = find(action);
    return a && a->pressed;
}

bool InputState::released(std::string_view action) const {
    const Action* a = find(action);
    return a && a->released;
}

void InputState::setHeld(std::string_view action, bool down) {
    Action& a = get(action);
    // The edges compare against the old held value, so it is overwritten last. A repeated press
    // sets no second edge, while a press and release within one frame leave both edges set and
    // held false.
    if (down && !a.held) a.pressed = true;
    if (!down && a.held) a.released = true;
    a.held = down;
}

// Sets both edges without touching held, for a press that has no duration.
void InputState::tap(std::string_view action) {
    Action& a = get(action);
    a.pressed = true;
    a.released = true;
}

void InputState::beginFrame() {
    for (Action& a : actions_)
        a.pressed = a.released = false;
    aimYaw = aimPitch = zoomDelta = 0;
    keyPressed = 0;
    // Button 0 is a real one ("A"), so -1 stands for none here, whereas key 0 is no key.
    padPressed = -1;
}

void InputState::clear() {
    for (Action& a : actions_) {
        // Held actions get a normal release edge, so code waiting for released() still sees it.
        // Presses and aim already gathered stay until beginFrame().
        if (a.held) a.released = true;
        a.held = false;
    }
}

InputState& gameInput() {
    // Built on the first call and shared by every caller after it, as are the settings objects
    // below.
    static InputState state;
    return state;
}

InputSettings& inputSettings() {
    static InputSettings settings;
    return settings;
}

InputBindings& inputBindings() {
    static InputBindings bindings;
    return bindings;
}

DisplaySettings& displaySettings() {
    static DisplaySettings settings;
    return settings;
}

namespace {
// While this is null, keyName() relies on the built-in table alone.
std::string (*keyNamer)(int) = nullptr;
} // namespace

void setKeyNamer(std::string (*namer)(int key)) {
    keyNamer = namer;
}

namespace {
std::string tableKeyName(int key) {
    switch (key) {
    case ' ':
        return "Space";
    case InputBindings::kKeyEscape:
        return "Escape";
    case '\r':
        return "Return";
    case '\t':
        return "Tab";
    case InputBindings::kKeyLeftShift:
        return "Left Shift";
    case 0x400000E5:
        return "Right Shift";
    case 0x400000E0:
        return "Left Ctrl";
    default:
        break;
    }
    if (key > ' ' && key < 127) {
        char c = static_cast<char>(key);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return std::string(1, c);
    }
    // A code such as 200 becomes "Key 200", which keyCode() does not read back.
    return "Key " + std::to_string(key);
}
} // namespace

std::string keyName(int key) {
    if (key == 0) return "-";
    if (keyNamer) {
        std::string name = keyNamer(key);
        // An empty answer from the namer falls through to the table.
        if (!name.empty()) return name;
    }
    return tableKeyName(key);
}

const char* padButtonName(int button) {
    static const char* const names[] = {
        "A",           "B",           "X",        "Y",        "Back",     "Guide",      "Start",
        "Left stick",  "Right stick", "LB",       "RB",       "D-pad up", "D-pad down", "D-pad left",
        "D-pad right", "Misc",        "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4",   "Touchpad"};
    if (button == kLeftTrigger) return "LT";
    if (button == kRightTrigger) return "RT";
    if (button >= 0 && button < static_cast<int>(sizeof names / sizeof names[0])) return names[button];
    return "-";
}

int keyCode(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // 'A' and 'a' both give 97. A lone space gives 0, because that key is known by the word
        // "Space".
        return c > ' ' && c < 127 ? c : 0;
    }
    for (int code : {static_cast<int>(' '), InputBindings::kKeyEscape, static_cast<int>('\r'),
                     static_cast<int>('\t'), InputBindings::kKeyLeftShift, 0x400000E5, 0x400000E0}) {
        // Compares with the table rather than the installed namer, so the names accepted here
        // don't change with it. Case matters for these longer names.
        if (tableKeyName(code) == name) return code;
    }
    return 0;
}

int padButtonCode(std::string_view name) {
    // The bound matches the 21 entries in padButtonName() and has to change along with them.
    for (int b = 0; b <= 20; ++b)
        if (name == padButtonName(b)) return b;
    if (name == "LT") return kLeftTrigger;
    if (name == "RT") return kRightTrigger;
    return kNoButton;
}

namespace {
WindowRequest& window() {
    static WindowRequest request;
    return request;
}
} // namespace

void requestWindow(int width, int height, bool fullscreen) {
    WindowRequest& w = window();
    w.width = width;
    w.height = height;
    w.fullscreen = fullscreen;
    // Goes up even when the same size is asked for again, so a reader comparing revisions notices
    // each request.
    ++w.revision;
}

const WindowRequest& windowRequest() {
    return window();
}

DisplayArea& displayArea() {
    static DisplayArea area;
    return area;
}

} // namespace qs
