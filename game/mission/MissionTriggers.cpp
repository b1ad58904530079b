#include "mission/MissionTriggers.h"

#include "mission/GameOver.h"
#include "mission/GamePlay.h"
#include "mission/ScoreManager.h"

#include "shooting/ShootingRules.h"
#include "state/Global.h"

#include "core/Log.h"
#include "core/Runtime.h"
#include "physics/Collider.h"

namespace {

/// What entered: the character of the collider's object, or the object itself when nothing carries a tag.
qs::GameObject& entering(qs::Collider& other) {
    const qs::GameObject* character = qs::kit::characterOf(other.gameObject());
    // The lookup returns a const pointer, but the mine needs a mutable object to destroy.
    return character ? const_cast<qs::GameObject&>(*character) : other.gameObject();
}

} // namespace

void levelfailed::onTriggerEnter(qs::Collider& other) {
    const std::string& tag = entering(other).tag();
    if (tag != "Enemy" && tag != "prisoner") return;
    GameOver::levelfail = true;
    GameOver::Levelscore = 0; // an escape adds nothing to the total score
    ScoreManager::settleMission();
    gameObject().runtime().loadScene("GameOver");
}

void MineController::onTriggerEnter(qs::Collider& other) {
    if (spent_) return;
    qs::GameObject& who = entering(other);
    qs::log::info(who.tag());
    if (who.tag() != "Enemy") return;
    spent_ = true; // several body parts may enter in the same step
    Global::isGameOver = true;
    qs::Runtime& rt = gameObject().runtime();
    if (qs::GameObject* effect = explosion.get()) {
        // The copy is activated explicitly, so it does not depend on the template's active state.
        qs::GameObject* copy = rt.instantiate(*effect, transform().position(), qs::Quat::identity());
        copy->setActive(true);
    }
    rt.destroy(&who);
    rt.destroy(&gameObject());
}

void MineController::describe(qs::TypeBuilder<MineController>& t) {
    t.field("explosion", &MineController::explosion);
}

void trigger::onTriggerEnter(qs::Collider& other) {
    if (other.gameObject().tag() != "ring") return;
    ++ringcount;
    other.gameObject().setActive(false); // each ring counts once
    if (ringcount != 12) return;
    if (GamePlay* mission = GamePlay::instance.get())
        if (qs::GameObject* panel = mission->LevelEndPannel.get()) panel->setActive(true);
    ScoreManager::settleMission();
    invoke("gameover", 5);
}

void trigger::gameover() {
    GameOver::leveldone = true;
    gameObject().runtime().loadScene("GameOver");
}

void trigger::describe(qs::TypeBuilder<trigger>& t) {
    t.field("ringcount", &trigger::ringcount).operation("gameover", &trigger::gameover);
}
