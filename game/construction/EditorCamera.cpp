/*
 * Gives callers camera access by two routes: the ray and projection calls look up the main camera
 * afresh each time, while the enable calls work on a reference the caller holds.
 */
#include "game/construction/EditorCamera.h"

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"

namespace game {

bool MainCameraRay(engine::Vec2 screen, engine::Vec3& origin, engine::Vec3& direction) {
    engine::Camera* cam = engine::Camera::Main();
    // The outputs keep their old values here, so use them only after a true result.
    if (!cam) return false;
    engine::Ray ray = cam->ScreenPointToRay(screen);
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

engine::Vec3 MainCameraScreenPoint(const engine::Vec3& world) {
    engine::Camera* cam = engine::Camera::Main();
    // Without a main camera the result is the zero vector.
    return cam ? cam->WorldToScreenPoint(world) : engine::Vec3(0);
}

void SetCameraEnabled(const engine::Ref<engine::Camera>& camera, bool enabled) {
    if (engine::Camera* c = camera.Get()) c->SetEnabled(enabled);
}

bool CameraEnabled(const engine::Ref<engine::Camera>& camera) {
    engine::Camera* c = camera.Get();
    return c && c->enabled();
}

void ReflectCamera(engine::Reflector& r, const char* name, engine::Ref<engine::Camera>& camera) { r(name, camera); }

}  // namespace game
