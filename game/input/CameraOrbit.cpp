/*
 * Steers a camera rig of nested transforms: the root follows a target point, its first child holds
 * the yaw, that child's first child holds the pitch, and the camera eases to its distance along
 * local z. Start finds these parts and sets the opening angles. Update reads the rotation stick,
 * lets Zoom adjust the wanted distance, turns the rig, lets Pan move the target and then eases
 * camera and root towards their goals. The order counts: Pan moves along the target's axes, which
 * the turn may just have changed.
 */
#include "game/input/CameraOrbit.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "game/input/ButtonControl.h"
#include "game/input/TouchOrigin.h"
#include "game/input/VirtualJoystick.h"

namespace game {

using namespace engine;

void CameraOrbit::Reflect(Reflector& r) {
    r("minDistance", minDistance)("maxDistance", maxDistance)("mouseSensitivity", mouseSensitivity)(
        "LimitRotTopZ", LimitRotTopZ)("LimitRotDownZ", LimitRotDownZ)("speedRotationCam", speedRotationCam)(
        "speedMoveCam", speedMoveCam)("AutoLook", AutoLook)("currentDistance", currentDistance)("mouseX", mouseX)(
        "mouseY", mouseY)("touchesPrevPosDifference", touchesPrevPosDifference)(
        "touchesCurPosDifference", touchesCurPosDifference)("deltaTime", deltaTime)("stopRotation", stopRotation)(
        "cameraMove", cameraMove)("ratateY", ratateY)("speedRotY", speedRotY)("firstTouchPrevPos", firstTouchPrevPos)(
        "secondTouchPrevPos", secondTouchPrevPos)("camPivot", camPivot)("moveDirection", moveDirection)(
        "lastPointTargetPos", lastPointTargetPos)("camAngleX", camAngleX)("camAngleZ", camAngleZ)("cam", cam)(
        "myTransform", myTransform)("RotationJoystick", RotationJoystick)("MoveJoystick", MoveJoystick)(
        "pointTarget", pointTarget);
}

void CameraOrbit::Start() {
    if (ButtonControl* input = ButtonControl::scr.Get()) {
        RotationJoystick = input->RotationJoystick;
        MoveJoystick = input->MoveJoystick;
    }
    myTransform = transform();
    // Yaw and pitch are set as local angles below, so a leftover root rotation would be added to
    // them.
    transform()->SetRotation(QuatIdentity());

    Transform* yaw = transform()->GetChild(0);
    Transform* pitch = yaw ? yaw->GetChild(0) : nullptr;
    camPivot = {yaw, pitch};
    if (Camera* main = Camera::Main()) cam = main->transform();

    currentDistance = kStartDistance;
    camAngleX = kStartYaw;
    camAngleZ = kStartPitch;
    cameraMove = true;
    if (yaw) yaw->SetLocalEulerAngles({0, kStartYaw, 0});
    if (pitch) pitch->SetLocalEulerAngles({kStartPitch, 0, 0});
    // Gives Pan a position to fall back on even if its very first step is refused.
    if (Transform* target = pointTarget.Get()) lastPointTargetPos = target->position();
}

void CameraOrbit::Zoom() {
    // A pinch is two fingers on the free screen: a finger holding a button or a stick takes no part in one, so a
    // drag on the camera stick beside a held Forward button is no pinch.
    std::vector<Touch> free;
    for (const Touch& t : Input::touches())
        if (TouchHeld(t) && !ControlUnderTouch(t)) free.push_back(t);
    // Exactly two: with one or three free fingers the wheel branch runs instead.
    if (free.size() == 2) {
        const Touch a = free[0];
        const Touch b = free[1];
        firstTouchPrevPos = a.position - a.deltaPosition;
        secondTouchPrevPos = b.position - b.deltaPosition;
        touchesPrevPosDifference = glm::length(firstTouchPrevPos - secondTouchPrevPos);
        touchesCurPosDifference = glm::length(a.position - b.position);
        // Relative finger movement: fingers going from 100 and 0 to 110 and -10 widen the gap from
        // 100 to 120, so m is 20 and the distance shrinks by 20 * kPinchRate. Two fingers sliding
        // in parallel give 0.
        const float m = glm::length(a.deltaPosition - b.deltaPosition);
        if (touchesCurPosDifference < touchesPrevPosDifference) currentDistance += m * kPinchRate;
        if (touchesPrevPosDifference < touchesCurPosDifference) currentDistance -= m * kPinchRate;
    } else {
        currentDistance += Input::GetAxis("Mouse ScrollWheel") * kWheelRate;
    }
    currentDistance = Mathf::Clamp(currentDistance, minDistance, maxDistance);
}

// Needs a live target, which Update checks before the call.
void CameraOrbit::Pan() {
    Transform* target = pointTarget.Get();
    const VirtualJoystick* stick = MoveJoystick.Get();
    const Vec3 in = stick ? stick->InputDirection : Vec3(0);
    // A step per frame, not per second: at most a sixth of a unit.
    moveDirection = (target->forward() * (in.z * 5) + target->right() * (in.x * 5)) / 30.0f;
    const Transform* parent = target->parent();
    const Vec3 anchor = parent ? parent->position() : Vec3(0);
    Vec3 candidate = target->position() + moveDirection;
    // Keeps the target level with its anchor, so the radius test below measures horizontal
    // distance only.
    candidate.y = anchor.y;
    if (Distance(candidate, anchor) < kPanRadius) {
        target->SetPosition(candidate);
        lastPointTargetPos = candidate;
    } else {
        // A step over the edge is refused whole, not shortened; the target returns to the last
        // accepted position.
        target->SetPosition(lastPointTargetPos);
    }
}

void CameraOrbit::Update() {
    deltaTime = Time::deltaTime;
    Transform* target = pointTarget.Get();
    if (!target) return;
    Transform* yaw = camPivot[0].Get();
    Transform* pitch = camPivot[1].Get();

    if (ratateY && yaw) yaw->Rotate(Vec::up, deltaTime * speedRotY, Space::Self);

    const VirtualJoystick* rotStick = RotationJoystick.Get();
    const Vec3 turn = rotStick ? rotStick->InputDirection : Vec3(0);
    mouseX = turn.x * mouseSensitivity * deltaTime;
    mouseY = turn.z * mouseSensitivity * deltaTime;

    Zoom();

    // Holds back stick turning, panning and following; the ratateY spin and the wanted distance
    // above still change.
    if (stopRotation) return;
    if (Magnitude(turn) != 0) {
        camAngleX += mouseX;
        // Only accumulates here; the pitch is clamped and applied further down.
        camAngleZ -= mouseY;
        if (yaw) yaw->SetLocalEulerAngles({0, camAngleX, 0});
        // Panning goes where the camera looks.
        target->SetEulerAngles({0, camAngleX, 0});
    } else if (AutoLook) {
        camAngleX = Mathf::LerpAngle(camAngleX, target->eulerAngles().y, deltaTime * speedRotationCam);
        if (yaw) yaw->SetLocalEulerAngles({0, camAngleX, 0});
    }

    if (cameraMove) Pan();

    // Runs on frames without stick input too, so changed limits take effect at once.
    camAngleZ = Mathf::Clamp(camAngleZ, LimitRotDownZ, LimitRotTopZ);
    if (pitch) pitch->SetLocalEulerAngles({camAngleZ, 0, 0});

    // A currentDistance of 12 gives the goal (0, 0, -12), so sideways offsets fade out as well.
    if (Transform* camera = cam.Get())
        camera->SetLocalPosition(Lerp(camera->localPosition(), Vec3(0, 0, -currentDistance), deltaTime * kZoomRate));

    // Comes after Pan, so the root heads for the position just chosen.
    transform()->SetPosition(Lerp(transform()->position(), target->position(), Time::deltaTime * speedMoveCam));
}

}  // namespace game
