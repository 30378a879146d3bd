#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstdint>
#include <cstring>

#include <orbilon/math/Angles.h>
#include <orbilon/model/Body.h>

namespace orbilon {

// The motion every body shares, inline for the world's per-body phases,
// which run it for every body of every step.
class BodyMotion {
public:
    // The pose part of Body::integrate: moves and turns by the velocities
    // over dt, keeping the angle within [0, 2π].
    static void movePose(Body& b, double dt) {
        b.lastPosition = b.position;
        b.position.x += b.velocity.x * dt;
        b.position.y += b.velocity.y * dt;
        b.lastAngle = b.angle;
        b.angle += b.angularVelocity * dt;
        while (b.angle > fullTurn) b.angle -= fullTurn;
        while (b.angle < 0.0) b.angle += fullTurn;
    }

    // Whether movePose would leave the pose as it is, to the bit: velocities
    // of exactly +0 (what a body without force gets), an angle within its
    // range, and no -0 that adding +0 would turn into +0.
    static bool standsStill(const Body& b) {
        if ((bits(b.velocity.x) | bits(b.velocity.y) | bits(b.angularVelocity)) != 0) return false;
        return bits(b.position.x) != negativeZero && bits(b.position.y) != negativeZero &&
               bits(b.angle) != negativeZero && b.angle >= 0.0 && b.angle <= fullTurn;
    }
    // movePose for a body that stands still.
    static void keepPose(Body& b) {
        b.lastPosition = b.position;
        b.lastAngle = b.angle;
    }

    // Body::computeFreeVelocity: the velocities of this step's force and
    // torque alone.
    static void takeFreeVelocity(Body& b) {
        b.velocity.x = b.force.x / b.bodyMass;
        b.velocity.y = b.force.y / b.bodyMass;
        b.angularVelocity = b.torque / b.bodyInertia;
        b.force = Vector2(0.0, 0.0);
        b.torque = 0.0;
    }

private:
    static constexpr std::uint64_t negativeZero = std::uint64_t{1} << 63;
    // Read straight from the body, not by way of a floating-point register.
    static std::uint64_t bits(const double& v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
};

}  // namespace orbilon
