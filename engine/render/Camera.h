#pragma once
// A perspective (or orthographic) view of the scene onto the screen or into a RenderTexture. Screen points are
// pixels from the lower-left corner of the screen (Screen::width × height) or of the target texture; viewport
// points run 0..1 over the camera's rect. All of it works headless.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Ray.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class Camera;

// Components on a camera's object that derive from this hear about each rendering of that camera. OnPostRender
// is the place to read back its target texture.
class CameraListener {
public:
    virtual ~CameraListener() = default;
    virtual void OnPreRender(Camera&) {}
    virtual void OnPostRender(Camera&) {}
};

// Skybox clears to the renderer's sky gradient (headless: its horizon colour).
enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2, Skybox = 3 };

class Camera final : public Component {
    RIGSMITH_COMPONENT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in orthographic mode
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = ~0;  // bit n draws layer n
    float depth = 0;       // lower renders first
    Vec4 rect{0, 0, 1, 1}; // x, y, width, height in 0..1 of the target
    bool isMain = false;   // the main camera ("main" in files)
    bool allowPostProcessing = true;  // a live PostProcessVolume grades what the screen cameras drew
    std::shared_ptr<RenderTexture> targetTexture;

    void Reflect(Reflector& r) override;
    void OnCopied(const Component& source) override;
    void OnEnable() override;
    void OnDisable() override;

    // The first enabled main camera on an active object (null when none).
    static Camera* Main();
    // Enabled cameras of active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    int pixelWidth() const;
    int pixelHeight() const;
    Vec4 pixelRect() const;  // x, y, width, height in pixels of the target
    float aspect() const;

    Mat4 worldToCameraMatrix() const;  // left-handed: the camera looks along +Z of its space
    Mat4 projectionMatrix() const;     // clip depth -1..1
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    Ray ScreenPointToRay(const Vec2& screen) const;  // from the near plane
    Ray ScreenPointToRay(const Vec3& screen) const { return ScreenPointToRay(Vec2(screen)); }
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;   // z = distance in front of the camera
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;  // z = distance in front of the camera
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

    // Called after each rendering of this camera, with the component listeners; returns an id for removal.
    int AddPostRenderCallback(std::function<void(Camera&)> f);
    void RemovePostRenderCallback(int id);
    void NotifyPreRender();
    void NotifyPostRender();

private:
    std::vector<std::pair<int, std::function<void(Camera&)>>> postRender_;
    int nextCallbackId_ = 1;
};

}  // namespace engine
