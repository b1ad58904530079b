#include "shooting/Gun.h"

#include "shooting/Bullet.h"
#include "shooting/BulletCamera.h"

#include "audio/SoundScape.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "graphics/Graphics.h"

#include <algorithm>

namespace qs::kit {

GameObject* Gun::Shoot() {
    Runtime& rt = gameObject().runtime();
    if (reloading_ || sinceLastShot() < fireInterval) return nullptr;
    if (ammoInMagazine <= 0) {
        if (spareAmmo > 0) Reload();
        return nullptr;
    }
    GameObject* tmpl = bullet.get();
    if (!tmpl) {
        log::error("gun '" + gameObject().name() + "' has no bullet template");
        return nullptr;
    }
    Transform& from = muzzle ? *muzzle : transform();
    Transform& along = aim ? *aim : from;
    const Vec3 origin = from.position();
    const Vec3 direction = along.forward();
    GameObject* shot = rt.instantiate(*tmpl, origin, Quat::lookRotation(direction));
    shot->setActive(true);
    if (Bullet* b = shot->getComponent<Bullet>()) {
        b->launch(origin, direction * muzzleSpeed);
        if (BulletCamera* cam = BulletCamera::active()) cam->shotFired(*b);
    }
    VisualEffects::spawn("muzzle", origin, direction);
    VisualEffects::spawn("smoke", origin, direction);
    --ammoInMagazine;
    lastShot_ = rt.time().time;
    lastReport_ = {origin, lastShot_, lastReport_.serial + 1};
    // A rifle's report carries for hundreds of metres; the crack is sharp but brief.
    SoundScape& sounds = SoundScape::of(rt);
    sounds.play(shotSound, origin, 1, 40);
    sounds.play(crackSound, origin, 0.5f, 10);
    if (ammoInMagazine == 0 && spareAmmo > 0)
        Reload();
    else if (gameObject().activeInHierarchy())
        startCoroutine(boltRoutine());
    return shot;
}

void Gun::Reload() {
    if (reloading_ || spareAmmo <= 0 || ammoInMagazine >= magazineCapacity) return;
    if (!gameObject().activeInHierarchy()) return;
    startCoroutine(reloadRoutine());
}

Coroutine Gun::reloadRoutine() {
    reloading_ = true;
    co_await waitSeconds(reloadTime);
    const int take = std::min(magazineCapacity - ammoInMagazine, spareAmmo);
    ammoInMagazine += std::max(take, 0);
    spareAmmo -= std::max(take, 0);
    reloading_ = false;
}

Coroutine Gun::boltRoutine() {
    co_await waitSeconds(fireInterval / 3);
    SoundScape::of(gameObject().runtime()).play(boltSound, transform().position(), 0.7f, 2);
}

float Gun::boltProgress() const {
    if (fireInterval <= 0) return 1;
    return static_cast<float>(std::clamp(sinceLastShot() / fireInterval, 0.0, 1.0));
}

void Gun::Zoom() {
    if (zoomLevels.empty()) return;
    zoomIndex = (zoomIndex + 1) % static_cast<int>(zoomLevels.size());
}

float Gun::fieldOfView() const {
    if (zoomLevels.empty()) return 60;
    return zoomLevels[static_cast<std::size_t>(
        std::clamp(zoomIndex, 0, static_cast<int>(zoomLevels.size()) - 1))];
}

double Gun::sinceLastShot() const {
    return gameObject().runtime().time().time - lastShot_;
}

void Gun::describe(TypeBuilder<Gun>& t) {
    t.field("bullet", &Gun::bullet)
        .field("muzzle", &Gun::muzzle)
        .field("aim", &Gun::aim)
        .field("fireInterval", &Gun::fireInterval)
        .field("magazineCapacity", &Gun::magazineCapacity)
        .field("ammoInMagazine", &Gun::ammoInMagazine)
        .field("spareAmmo", &Gun::spareAmmo)
        .field("reloadTime", &Gun::reloadTime)
        .field("zoomLevels", &Gun::zoomLevels)
        .field("zoomIndex", &Gun::zoomIndex)
        .field("muzzleSpeed", &Gun::muzzleSpeed)
        .field("stability", &Gun::stability)
        .field("shotSound", &Gun::shotSound)
        .field("crackSound", &Gun::crackSound)
        .field("boltSound", &Gun::boltSound)
        .operation("Reload", &Gun::Reload)
        .operation("Zoom", &Gun::Zoom);
}

} // namespace qs::kit
