#pragma once
// An on-screen stick. The move stick gives a direction inside the unit circle while it is held; the rotation
// stick gives the drag of each pointer event, fading to zero when the finger stops.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class Image;
}  // namespace engine

namespace game {

class VirtualJoystick : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IDragHandler,
                        public engine::IPointerUpHandler {
    RIGSMITH_COMPONENT(VirtualJoystick)
public:
    static constexpr float kKnobTravel = 2.5f;   // the knob moves R / 2.5 for a full deflection
    static constexpr float kRotationScaleX = 20;  // pixels of drag per unit, horizontal
    static constexpr float kRotationScaleY = 30;  // pixels of drag per unit, vertical

    engine::Ref<engine::Image> ImageRadiusMovePoint;  // background; its pivot sits at its lower-left corner
    engine::Ref<engine::Image> ImageMovePoint;        // knob
    bool Rotation = false;
    float RadiusMovePoint = 0;
    engine::Vec3 InputDirection{0.0f};  // x horizontal, z vertical, y always 0
    engine::Vec2 DirectionRatation{0.0f};
    engine::Vec2 PositionTouch{0.0f};
    int32_t touchNumber = 0;
    bool blockRot = false;

    void Reflect(engine::Reflector& r) override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    // Pointer events of this object from the UI event system.
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    // Fingers on the screen that began on this stick or on the free screen (not on another control).
    int CountedTouches() const;

    // The move stick's direction for a point (u, v) in the background's local frame of width R.
    static engine::Vec3 MoveDirection(engine::Vec2 local, float radius);
};

}  // namespace game
