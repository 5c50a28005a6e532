#pragma once
// Plain types shared by the physics components, the world and the queries.
#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// Layers are 0..31. Files are checked where they are read; a layer out of range here is a mistake in the code.
inline bool IsLayer(int layer) { return layer >= 0 && layer < 32; }
inline int CheckedLayer(int layer) {
    RIGSMITH_ASSERT(IsLayer(layer), "layer " + std::to_string(layer) + "; layers are 0..31");
    return layer & 31;  // builds without asserts stay in bounds
}

// How AddForce and AddTorque read their argument (see the force laws of the engine notes).
enum class ForceMode {
    Force = 0,           // N, over the next step:    dv = F*dt/m
    Acceleration = 1,    // m/s^2, mass ignored:       dv = a*dt
    Impulse = 2,         // N*s, at once:              dv = J/m
    VelocityChange = 3,  // m/s, at once, mass ignored
};

// Rendering smoothing between fixed steps; the simulation itself is unaffected.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };

// Discrete bodies are tested where each step leaves them; continuous ones also sweep the step's motion, so a fast
// small body (a cannonball) cannot jump through a wall between two steps. The sweep is Bullet's, which takes convex
// shapes only: a body of one collider centred on its mass.
enum class CollisionDetectionMode { Discrete = 0, Continuous = 1 };

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};     // points from the other collider towards this one
    float separation = 0;  // negative when the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What one side of a touching pair learns about the other side. Pointers are valid during the callback only.
// An exit carries no impulse or points, and all pointers are null when the other collider was destroyed (trigger
// exits then pass a null collider too).
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its attached body, null for a static collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;  // the other body's transform, or the collider's when it has no body
    Vec3 impulse{0.0f};              // N*s summed over the pair's contact points in this step, acting on this side
    Vec3 relativeVelocity{0.0f};     // other minus this at the contact, before the contact was solved
    std::vector<ContactPoint> contacts;
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0;
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the body's transform, or the collider's when it has no body
    Rigidbody* rigidbody = nullptr;
};

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0, 0, 1};
};

}  // namespace engine
