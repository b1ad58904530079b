#include "mission/Hit_Body.h"

#include "mission/DamageManager.h"
#include "mission/ScoreManager.h"

#include "shooting/Bullet.h"

#include "physics/Collider.h"
#include "physics/PhysicsWorld.h"

#include "core/GameObject.h"

void Hit_Body::start() {
    if (damageManage) return;
    // The character is the nearest object above the body part that holds hit points; only when there is none
    // is the whole hierarchy searched from its root. (Characters sit under level containers, so the root of
    // the hierarchy would be the level, and its first hit points another character's.)
    damageManage = gameObject().getComponentInParent<DamageManager>();
    if (!damageManage) damageManage = transform().root().gameObject().getComponentInChildren<DamageManager>();
}

void Hit_Body::OnHit(const qs::RaycastHit& hit, qs::kit::Bullet& bullet) {
    const float d = qs::distance(bullet.origin(), hit.point);
    if (DamageManager* dm = damageManage.get()) {
        if (dm->hp > 0 && (dm->gameObject().compareTag("Enemy") || dm->gameObject().compareTag("prisoner")))
            if (ScoreManager* keeper = ScoreManager::instance.get()) keeper->countHit();
        const int damage = static_cast<int>(DamageMult * static_cast<float>(bullet.Damage));
        const bool wasAlive = dm->hp > 0;
        const bool dead = dm->ApplyDamage(damage, bullet.forward() * static_cast<float>(bullet.HitForce),
                                          &gameObject(), d, Suffix);
        // The hit marker: a hurt character shows a hit, the shot that killed it a kill; the dead show
        // nothing.
        if (wasAlive) bullet.markHit(dead);
    }
    playHitSound(hit.point);
    HitReceiver::OnHit(hit, bullet);
}

void Hit_Body::describe(qs::TypeBuilder<Hit_Body>& t) {
    t.base<qs::kit::HitReceiver>()
        .field("DamageMult", &Hit_Body::DamageMult)
        .field("damageManage", &Hit_Body::damageManage);
}
