#pragma once
// The mission's trigger volumes: the escape volume fails the mission when a target or a prisoner reaches it,
// the mine blows up a target that steps on it, and the ring counter completes the mission after twelve rings.
// Each looks only at the tag of what entered (the character a body part belongs to).

#include "core/Behaviour.h"
#include "core/GameObject.h"

/// The escape volume.
class levelfailed : public qs::Behaviour {
public:
    void onTriggerEnter(qs::Collider& other) override;
    static void describe(qs::TypeBuilder<levelfailed>&) {}
};

class MineController : public qs::Behaviour {
public:
    /// The explosion effect placed when the mine goes off.
    qs::Ref<qs::GameObject> explosion;
    void onTriggerEnter(qs::Collider& other) override;
    static void describe(qs::TypeBuilder<MineController>& t);

private:
    bool spent_ = false;
};

/// The ring counter, on the object that flies through a ring course.
class trigger : public qs::Behaviour {
public:
    /// Rings passed so far.
    int ringcount = 0;
    void onTriggerEnter(qs::Collider& other) override;
    /// Reports a completed mission (despite its name) and loads the result scene.
    void gameover();
    static void describe(qs::TypeBuilder<trigger>& t);
};
