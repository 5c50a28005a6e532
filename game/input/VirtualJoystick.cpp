#include "game/input/VirtualJoystick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/input/TouchOrigin.h"

namespace game {

void VirtualJoystick::Reflect(engine::Reflector& r) {
    r("ImageRadiusMovePoint", ImageRadiusMovePoint)("ImageMovePoint", ImageMovePoint)("Rotation", Rotation);
    r("RadiusMovePoint", RadiusMovePoint)("InputDirection", InputDirection)("DirectionRatation", DirectionRatation);
    r("PositionTouch", PositionTouch)("touchNumber", touchNumber)("blockRot", blockRot);
}

void VirtualJoystick::OnEnable() {
    // Re-enabling is the only reset of the finger counter.
    blockRot = false;
    touchNumber = 0;
}

void VirtualJoystick::Start() { InputDirection = engine::Vec3(0.0f); }

engine::Vec3 VirtualJoystick::MoveDirection(engine::Vec2 local, float radius) {
    if (!(radius > 0)) return engine::Vec3(0.0f);
    engine::Vec3 d(2 * local.x / radius - 1, 0, 2 * local.y / radius - 1);
    if (engine::Magnitude(d) > 1) d = engine::Normalized(d);
    return d;
}

namespace {
engine::RectTransform* RectOf(const engine::Ref<engine::Image>& img) {
    engine::Image* i = img.Get();
    return i ? i->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}
}  // namespace

int VirtualJoystick::CountedTouches() const {
    int n = 0;
    for (const engine::Touch& t : engine::Input::touches()) {
        if (!TouchHeld(t)) continue;
        engine::GameObject* on = ControlUnderTouch(t);
        if (!on || on->transform()->IsChildOf(transform())) ++n;
    }
    return n;
}

void VirtualJoystick::OnPointerDown(engine::PointerEventData& e) {
    // Two fingers are the camera's pinch zoom; they must not also turn it. A finger holding a control button
    // is neither, so only fingers on this stick or on the free screen count.
    touchNumber = CountedTouches();
    if (touchNumber > 1) blockRot = true;
    if (Rotation) {
        DirectionRatation = e.position;
        return;
    }
    if (engine::RectTransform* bg = RectOf(ImageRadiusMovePoint)) RadiusMovePoint = bg->rect().width;
    OnDrag(e);
}

void VirtualJoystick::OnDrag(engine::PointerEventData& e) {
    if (Rotation) {
        if (blockRot) return;
        PositionTouch = e.position;
        InputDirection = engine::Vec3((PositionTouch.x - DirectionRatation.x) / kRotationScaleX, 0,
                                      (PositionTouch.y - DirectionRatation.y) / kRotationScaleY);
        DirectionRatation = PositionTouch;
        return;
    }
    engine::RectTransform* bg = RectOf(ImageRadiusMovePoint);
    engine::Vec2 local;
    if (!bg || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(bg, e.position, e.pressEventCamera(), local))
        return;
    InputDirection = MoveDirection(local, RadiusMovePoint);
    if (engine::RectTransform* knob = RectOf(ImageMovePoint))
        knob->SetAnchoredPosition({InputDirection.x * RadiusMovePoint / kKnobTravel,
                                   InputDirection.z * RadiusMovePoint / kKnobTravel});
}

void VirtualJoystick::OnPointerUp(engine::PointerEventData&) {
    if (touchNumber == 1) blockRot = false;
    if (touchNumber > 0) --touchNumber;
    InputDirection = engine::Vec3(0.0f);
    if (!Rotation)
        if (engine::RectTransform* knob = RectOf(ImageMovePoint)) knob->SetAnchoredPosition({0, 0});
}

void VirtualJoystick::Update() {
    // The block lasts while the fingers that set it are down: once none of them is left, the next drag turns
    // the camera again, whatever the counter missed (a finger lifted off the stick, a release never reported).
    if ((blockRot || touchNumber != 0) && CountedTouches() == 0) {
        blockRot = false;
        touchNumber = 0;
    }
    if (!Rotation) return;
    if (InputDirection.x == 0 && InputDirection.z == 0) return;
    const float step = engine::Time::deltaTime;
    InputDirection.x = engine::Mathf::MoveTowards(InputDirection.x, 0, step);
    InputDirection.z = engine::Mathf::MoveTowards(InputDirection.z, 0, step);
}

}  // namespace game
