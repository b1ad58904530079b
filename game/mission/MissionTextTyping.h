#pragma once
// The mission briefing: the level's story, target name and location, shown while the mission stands frozen;
// its OK button starts the mission and removes the panel.

#include "core/Behaviour.h"
#include "ui/Text.h"

#include <string>
#include <vector>

class MissionTextTyping : public qs::Behaviour {
public:
    qs::Ref<qs::Text> txt;
    qs::Ref<qs::Text> _name;
    qs::Ref<qs::Text> _location;
    /// Entry n − 1 belongs to level n.
    std::vector<std::string> story;
    std::vector<std::string> name;
    std::vector<std::string> location;

    void awake() override;
    /// Fills the three texts on the next frame (even at time scale 0).
    qs::Coroutine PlayText();
    /// Starts the mission and removes the panel.
    void ok();

    static void describe(qs::TypeBuilder<MissionTextTyping>& t);
};
