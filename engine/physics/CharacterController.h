#pragma once
// A character controller: an upright capsule moved by `move`, which collides and slides against the solid
// colliders around it, climbs steps up to `stepOffset` and slopes up to `slopeLimit`, and reports what it
// touched. It is a collider too (raycasts hit it, trigger volumes report it), but never a trigger.

#include "physics/Collider.h"

#include <cstdint>

namespace qs {

/// What a move touched.
enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr bool hasFlag(CollisionFlags flags, CollisionFlags f) {
    return (flags & f) != CollisionFlags::None;
}

class CharacterController final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        syncTransform();
    }
    /// End to end, caps included.
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        syncTransform();
    }
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float s) { stepOffset_ = s; }
    /// The steepest walkable slope, in degrees.
    float slopeLimit() const { return slopeLimit_; }
    void setSlopeLimit(float degrees) { slopeLimit_ = degrees; }

    /// Moves by `displacement` (world units), sliding along what it meets. Without a physics world the
    /// object simply moves. Returns what the move touched.
    CollisionFlags move(Vec3 displacement);
    /// True when the last move touched something below the capsule.
    bool isGrounded() const { return hasFlag(flags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return flags_; }

    static void describe(TypeBuilder<CharacterController>& t);

protected:
    std::unique_ptr<btCollisionShape> makeShape(Vec3 scale) override;
    std::array<float, 4> shapeParams() const override { return {radius_, height_, 0, 0}; }
    bool followsRotation() const override { return false; }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    CollisionFlags flags_ = CollisionFlags::None;
};

} // namespace qs
