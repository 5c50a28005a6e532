#pragma once
// The camera calls of the editor and the game screen, in one small file so the editor's own files need not pull
// in the renderer.
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {
class Camera;
class Reflector;
}  // namespace engine

namespace game {

// The main camera's ray through a screen point; false when there is no main camera.
bool MainCameraRay(engine::Vec2 screen, engine::Vec3& origin, engine::Vec3& direction);
// The screen point of a world point on the main camera (z = distance in front of it).
engine::Vec3 MainCameraScreenPoint(const engine::Vec3& world);
void SetCameraEnabled(const engine::Ref<engine::Camera>& camera, bool enabled);
bool CameraEnabled(const engine::Ref<engine::Camera>& camera);
void ReflectCamera(engine::Reflector& r, const char* name, engine::Ref<engine::Camera>& camera);

}  // namespace game
