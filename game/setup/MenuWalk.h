#pragma once
// The autoplay bot's way through the screens: from the first screen through the main menu, the gun shop and
// level selection to the mission, and from the result screen back to the main menu. It clicks the buttons a
// player would click (found by what they do, not where they sit) and prints each screen it reaches.

#include <string>

namespace qs {
class Runtime;
}

namespace game {

/// Loads the first screen and walks to the mission of `level` (the highest unlocked one if `level` is
/// locked), accepting the privacy policy if it is asked. False, logged, if a screen does not lead on within
/// `maxSeconds` of engine time.
bool walkToMission(qs::Runtime& runtime, int level, double maxSeconds = 120);
/// From the result screen through its main-menu button to the main menu. False, logged, if it is not reached.
bool walkBackToMainMenu(qs::Runtime& runtime, double maxSeconds = 60);

/// What the screen on show says: its scene name and the texts of its visible title widgets.
std::string describeScreen(qs::Runtime& runtime);

} // namespace game
