/*
 * Each shot is worked out from the line of sight rather than from the drawn muzzle: nextShot()
 * places the bore relative to the sight and tilts it by zeroAngle(), which finds the angle with
 * trial flights and caches it. Shoot() launches a copy of the template on that flight, and
 * impactAt() flies the same start forward as a prediction. Game time since lastShot_ paces both
 * the firing and the bolt's motion, while the reload and the bolt's sound run as coroutines that
 * wait.
 */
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
    ballistics::Flight flight;
    ballistics::Projectile projectile;
    if (!nextShot(flight, projectile)) {
        log::error("gun '" + gameObject().name() + "': its bullet template has no bullet");
        return nullptr;
    }
    const Vec3 origin = flight.position;
    const Vec3 direction = flight.velocity.normalized();
    GameObject* shot = rt.instantiate(*tmpl, origin, Quat::lookRotation(direction));
    shot->setActive(true);
    if (Bullet* b = shot->getComponent<Bullet>()) {
        b->launch(origin, flight.velocity);
        if (BulletCamera* cam = BulletCamera::active()) cam->shotFired(*b);
    }
    const Transform& drawnMuzzle = muzzle ? *muzzle : transform();
    VisualEffects::spawn("muzzle", drawnMuzzle.position(), direction);
    VisualEffects::spawn("smoke", drawnMuzzle.position(), direction);
    // Ammunition, shot time and report change only past every early return, so a shot that fails
    // for want of a template uses no round and starts no fire interval.
    --ammoInMagazine;
    lastShot_ = rt.time().time;
    // The report is shared by all guns, so a shot from any of them replaces it; the serial tells
    // two shots apart even at the same game time.
    lastReport_ = {origin, lastShot_, lastReport_.serial + 1};
    // A rifle's report carries for hundreds of metres; the crack is sharp but brief.
    SoundScape& sounds = SoundScape::of(rt);
    sounds.play(shotSound, origin, 1, 40);
    sounds.play(crackSound, origin, 0.5f, 10);
    // The last round leads straight into a reload, with no bolt sound; when no spare rounds are
    // left either, the bolt is still heard.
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
    // Counted after the wait, so it uses the ammunition as it stands then: with 2 of 5 loaded and
    // 20 spare, 3 move and 17 stay. A magazine above capacity makes this negative, which the max
    // below turns into no change.
    const int take = std::min(magazineCapacity - ammoInMagazine, spareAmmo);
    ammoInMagazine += std::max(take, 0);
    spareAmmo -= std::max(take, 0);
    reloading_ = false;
}

Coroutine Gun::boltRoutine() {
    co_await waitSeconds(fireInterval / 3);
    SoundScape::of(gameObject().runtime()).play(boltSound, transform().position(), 0.7f, 2);
}

void Gun::update() {
    if (boltMotion) boltMotion->phase = boltProgress();
}

float Gun::boltProgress() const {
    // Without an interval there is nothing to divide by, and the bolt counts as ready.
    if (fireInterval <= 0) return 1;
    return static_cast<float>(std::clamp(sinceLastShot() / fireInterval, 0.0, 1.0));
}

void Gun::Zoom() {
    if (zoomLevels.empty()) return;
    zoomIndex = (zoomIndex + 1) % static_cast<int>(zoomLevels.size());
}

float Gun::fieldOfView() const {
    if (zoomLevels.empty()) return 60;
    // zoomIndex is a public field and may hold a value out of range, so it is clamped: with three
    // levels, 7 reads as the last.
    return zoomLevels[static_cast<std::size_t>(
        std::clamp(zoomIndex, 0, static_cast<int>(zoomLevels.size()) - 1))];
}

Transform& Gun::sight() {
    return aim ? *aim : muzzle ? *muzzle : transform();
}

float Gun::boreAhead() {
    if (!aim || !muzzle) return 0;
    // Only the part of the offset along the line of sight counts; a muzzle behind the eye gives 0.
    return std::max(0.0f, dot(muzzle->position() - aim->position(), aim->forward()));
}

float Gun::zeroAngle() {
    const Bullet* b = bullet ? bullet->getComponent<Bullet>() : nullptr;
    if (!b) return 0;
    const ZeroKey key{boreDepth(), boreAhead(), b->muzzleVelocity, b->ballisticCoefficient,
                      b->gravity,  zeroDistance};
    // Moving the muzzle along the sight or changing a keyed bullet value forces a new search;
    // otherwise a call costs only this comparison.
    if (zeroKnown_ && key == zeroKey_) return zeroAngle_;
    // In the sight's own frame, level: the bore starts below and ahead of the eye; each pass tilts it by the
    // angle of its miss at the zero distance until the miss is gone.
    ballistics::Projectile p = b->projectile();
    p.inWind = false;
    // Kept at least 1 m beyond the bore, so the distance the angles are taken over cannot shrink
    // to zero.
    const float zero = std::max(zeroDistance, key.ahead + 1.0f);
    // The first guess closes only the height gap: 0.045 m over 100 m is about 0.00045 rad. The
    // bullet's drop is left to the passes.
    float angle = std::atan2(key.depth, zero - key.ahead);
    for (int pass = 0; pass < 6; ++pass) {
        ballistics::Flight f{{0, -key.depth, key.ahead},
                             Vec3{0, std::sin(angle), std::cos(angle)} * std::max(key.speed, 1.0f),
                             0};
        if (!ballistics::flyTo(f, p, {}, Vec3::forward(), zero)) break;
        // Positive when the bullet is low, so the angle grows: 0.05 m low over 100 m adds about
        // 0.0005 rad.
        const float miss = -f.position.y;
        angle += std::atan2(miss, zero - key.ahead);
        if (std::abs(miss) < 1e-5f) break;
    }
    zeroKey_ = key;
    zeroAngle_ = angle;
    zeroKnown_ = true;
    return angle;
}

bool Gun::nextShot(ballistics::Flight& outFlight, ballistics::Projectile& outProjectile) {
    const Bullet* b = bullet ? bullet->getComponent<Bullet>() : nullptr;
    if (!b) return false;
    const float angle = zeroAngle();
    const Transform& s = sight();
    const Vec3 forward = s.forward(), up = s.up();
    const Vec3 direction = forward * std::cos(angle) + up * std::sin(angle);
    // The offsets follow the sight's axes, so a muzzle drawn off to one side does not shift the
    // shot. Without an aim both are zero and the bullet starts at the sight itself.
    outFlight = {s.position() + forward * boreAhead() - up * boreDepth(), direction * b->muzzleVelocity,
                 gameObject().runtime().time().time};
    outProjectile = b->projectile();
    return true;
}

bool Gun::impactAt(float range, Vec3& outPoint, float& outSeconds) {
    ballistics::Flight f;
    ballistics::Projectile p;
    if (!nextShot(f, p)) return false;
    // flyTo() advances the flight's time, so the start is saved first to get the seconds flown.
    const double start = f.time;
    const Transform& s = sight();
    if (!ballistics::flyTo(f, p, s.position(), s.forward(), range)) return false;
    outPoint = f.position;
    outSeconds = static_cast<float>(f.time - start);
    return true;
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
        .field("sightHeight", &Gun::sightHeight)
        .field("zeroDistance", &Gun::zeroDistance)
        .field("stability", &Gun::stability)
        .field("shotSound", &Gun::shotSound)
        .field("crackSound", &Gun::crackSound)
        .field("boltSound", &Gun::boltSound)
        .field("boltMotion", &Gun::boltMotion)
        .operation("Reload", &Gun::Reload)
        .operation("Zoom", &Gun::Zoom);
}

} // namespace qs::kit
