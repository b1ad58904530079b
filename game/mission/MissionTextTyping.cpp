/*
 * Fills the briefing texts from per-level lists and releases the mission on confirmation. The
 * coroutine started in awake picks the level, yields, then writes the three texts. The ok
 * operation restores the time scale, clears the mission's pause flag and destroys the panel's
 * object.
 */
#include "mission/MissionTextTyping.h"

#include "mission/GamePlay.h"

#include "menus/LevelSelection.h"

#include "core/Log.h"
#include "core/Runtime.h"

namespace {

/// Appends the entry of level n to the text, letter by letter (all within one frame).
void typeInto(qs::Text* text, const std::vector<std::string>& entries, int n, const char* what) {
    // An unset text is skipped silently; a level without an entry is logged and leaves the text
    // unchanged.
    if (!text) return;
    if (n < 1 || n > static_cast<int>(entries.size())) {
        qs::log::warning(std::string("briefing: no ") + what + " for level " + std::to_string(n));
        return;
    }
    // Letters are appended, so text already in the field stays in front.
    for (char letter : entries[static_cast<std::size_t>(n - 1)])
        text->text.push_back(letter);
}

} // namespace

void MissionTextTyping::awake() {
    startCoroutine(PlayText());
}

qs::Coroutine MissionTextTyping::PlayText() {
    // Read before the wait, so one level number serves all three texts.
    const int n = LevelSelection::chosenLevel();
    co_await qs::waitSeconds(0);
    typeInto(txt.get(), story, n, "story");
    typeInto(_name.get(), name, n, "target name");
    typeInto(_location.get(), location, n, "location");
}

void MissionTextTyping::ok() {
    gameObject().runtime().setTimeScale(1);
    if (GamePlay* mission = GamePlay::instance.get()) mission->IsPause = false;
    gameObject().runtime().destroy(&gameObject());
}

void MissionTextTyping::describe(qs::TypeBuilder<MissionTextTyping>& t) {
    t.field("txt", &MissionTextTyping::txt)
        .field("_name", &MissionTextTyping::_name)
        .field("_location", &MissionTextTyping::_location)
        .field("story", &MissionTextTyping::story)
        .field("name", &MissionTextTyping::name)
        .field("location", &MissionTextTyping::location)
        .operation("ok", &MissionTextTyping::ok);
}
