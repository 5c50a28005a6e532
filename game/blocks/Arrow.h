#pragma once
// The crossbow bolt: it turns along its flight and looks a little ahead of its tip each physics step; what it
// meets there it sticks into (a block is hurt and carries it along, a bomb is set off).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Rigidbody;
}

namespace game {

class Arrow : public engine::Component {
    RIGSMITH_COMPONENT(Arrow)
public:
    static constexpr float kLookFrom = 1.2f;   // m ahead of the bolt's origin where the look-ahead starts
    static constexpr float kLookLength = 1.0f;  // m, at least; more when a step carries the bolt further
    static constexpr float kStickDepth = 1.0f;  // m the bolt moves on into what it hit

    bool shot = false;  // stuck
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::Rigidbody> myRigidbody;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void FixedUpdate() override;
};

}  // namespace game
