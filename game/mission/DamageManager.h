#pragma once
// The hit points of a shootable character: damage from hits, the kill report by the character's tag, and its
// death (dead body, removal, points).

#include "core/Behaviour.h"
#include "core/GameObject.h"
#include "core/Math.h"

#include <vector>

class DamageManager : public qs::Behaviour {
public:
    int hp = 100;
    int GiveScore = 10;
    /// Distance of the last damaging shot.
    float distancedamage = 0;
    /// Body-part code of the last damaging hit.
    int deadsuffix = 0;
    bool IsPlayer = false;
    /// Dead-body templates; one is copied at random at death. May be empty.
    std::vector<qs::Ref<qs::GameObject>> deadbody;
    float DeadBodyLifeTime = 60;

    // The last hit, for the shooting kit's effects.
    qs::Vec3 lastVelocity{};
    qs::Ref<qs::GameObject> lastHitObject;

    /// Applies a hit; true when the character is dead afterwards (also when it already was).
    bool ApplyDamage(int damage, qs::Vec3 velosity, qs::GameObject* hit, float distance, int suffix);
    /// The same damage bookkeeping without the kill report.
    bool ApplyDamage(int damage, qs::Vec3 velosity, qs::GameObject* hit, float distance);

    void update() override;
    /// The death step: dead body, removal after 1 s (switched off at once), then the points.
    virtual void Dead(int suffix);
    /// The scoring step after death.
    virtual void AfterDead(int suffix);
    /// The body it left at its death (null before, or once the body is gone).
    qs::GameObject* body() const { return body_.get(); }
    /// The dead-body template a copy of the character's body is made from (the first), or null.
    qs::GameObject* bodyTemplate() const { return deadbody.empty() ? nullptr : deadbody.front().get(); }

    static void describe(qs::TypeBuilder<DamageManager>& t);

    /// Every character that has been active, in the order they were created, while it lives (a recording's
    /// checkpoints walk it rather than every object of the scene).
    static std::vector<DamageManager*> living() {
        std::erase_if(living_, [](const qs::Ref<DamageManager>& d) { return !d; });
        std::vector<DamageManager*> out;
        for (const qs::Ref<DamageManager>& d : living_)
            out.push_back(d.get());
        return out;
    }
    void awake() override { living_.emplace_back(this); }

private:
    static inline std::vector<qs::Ref<DamageManager>> living_;
    qs::Ref<qs::GameObject> body_;

    bool damage(int amount, qs::Vec3 velosity, qs::GameObject* hit, float distance, int suffix);
    void reportKill(int suffix);
};
