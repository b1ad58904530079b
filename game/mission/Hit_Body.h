#pragma once
// The hit receiver on a character's body-part collider: turns a bullet's damage and push into damage on the
// character, with the shot distance and the body-part code.

#include "shooting/HitReceiver.h"

class DamageManager;

class Hit_Body : public qs::kit::HitReceiver {
public:
    Hit_Body() { hitEffect = "body"; }
    /// Multiplier of the bullet's damage at this body part.
    float DamageMult = 1;
    /// The character's hit points; found below the character's root when the scene starts if empty.
    qs::Ref<DamageManager> damageManage;

    void start() override;
    void OnHit(const qs::RaycastHit& hit, qs::kit::Bullet& bullet) override;

    static void describe(qs::TypeBuilder<Hit_Body>& t);
};
