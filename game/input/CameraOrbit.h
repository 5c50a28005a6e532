#pragma once
// The game camera turning around a target point: the rotation stick turns and tilts it, two fingers (or the
// mouse wheel) zoom, the move stick pans the target over the ground in the editor, and in play the target rides
// on the machine so the camera follows it. Auto-look swings the camera behind the target's heading.
//
// Rig: this object is the root that follows the target; its first child is the yaw pivot, that one's first
// child the pitch pivot, and the main camera hangs below the pitch pivot at (0, 0, -distance).
#include <array>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/construction/CameraOrbitApi.h"

namespace game {

class VirtualJoystick;

class CameraOrbit final : public CameraOrbitApi {
    RIGSMITH_COMPONENT(CameraOrbit)
public:
    static constexpr float kStartDistance = 15;
    static constexpr float kStartYaw = -45;
    static constexpr float kStartPitch = 35;
    static constexpr float kPanRadius = 20;     // the target stays this close to its parent
    static constexpr float kPinchRate = 0.01f;  // distance per pixel of finger movement
    static constexpr float kWheelRate = -5;     // distance per unit of the wheel axis
    static constexpr float kZoomRate = 5;       // camera slides to its distance at this rate

    float minDistance = 2;
    float maxDistance = 10;
    float mouseSensitivity = 150;  // degrees per second per unit of stick output
    float LimitRotTopZ = 30;       // degrees
    float LimitRotDownZ = -30;     // degrees
    float speedRotationCam = 5;
    float speedMoveCam = 5;
    bool AutoLook = false;
    float currentDistance = kStartDistance;
    float mouseX = 0;
    float mouseY = 0;
    float touchesPrevPosDifference = 0;
    float touchesCurPosDifference = 0;
    float deltaTime = 0;
    bool stopRotation = false;
    // cameraMove (from CameraOrbitApi): panning with the move stick allowed
    bool ratateY = false;  // turntable
    float speedRotY = 10;  // degrees per second
    engine::Vec2 firstTouchPrevPos{0};
    engine::Vec2 secondTouchPrevPos{0};
    std::array<engine::Ref<engine::Transform>, 2> camPivot{};  // yaw pivot, pitch pivot
    engine::Vec3 moveDirection{0};
    engine::Vec3 lastPointTargetPos{0};
    float camAngleX = kStartYaw;
    float camAngleZ = kStartPitch;
    engine::Ref<engine::Transform> cam;
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<VirtualJoystick> RotationJoystick;
    engine::Ref<VirtualJoystick> MoveJoystick;
    // pointTarget (from CameraOrbitApi): the point looked after; its parent is what the camera follows

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;

    float GetCurDistanse() const { return currentDistance; }
    void SetCameraMove(bool value) { cameraMove = value; }

private:
    void Zoom();
    void Pan();
};

}  // namespace game
