/*
 * Turns a camera's transform and lens settings into view and projection matrices, and uses them to
 * convert points between world, viewport and screen space. Enabled cameras enter themselves in one
 * shared list, which Main and allCameras read. Screen conversions go through pixelRect, world
 * conversions through the combined matrix, and rays and unprojection through its inverse. The two
 * Notify methods tell listeners about a rendering and stop if one of them destroys the camera.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"

namespace engine {

namespace {
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> v;
    return v;
}
}  // namespace

void Camera::Reflect(Reflector& r) {
    r("fieldOfView", fieldOfView)("nearClipPlane", nearClipPlane)("farClipPlane", farClipPlane)(
        "orthographic", orthographic)("orthographicSize", orthographicSize)("clearFlags", clearFlags)(
        "clearColor", clearColor)("cullingMask", cullingMask)("depth", depth)("rect", rect)("main", isMain)(
        "allowPostProcessing", allowPostProcessing);
}

// Reflect does not list the texture, so it is carried over here; the copy shares it and draws into
// the same target.
void Camera::OnCopied(const Component& source) { targetTexture = static_cast<const Camera&>(source).targetTexture; }

void Camera::OnEnable() {
    auto& v = Enabled();
    // The search keeps a repeated enable from listing the camera twice; appending keeps the order
    // of enabling.
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

void Camera::OnDisable() {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Camera* Camera::Main() {
    // With several main cameras, the one enabled first wins.
    for (Camera* c : Enabled())
        if (c->isMain && c->isActiveAndEnabled()) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

// Adding 0.5 before the cast rounds to the nearest pixel, and the floor of 1 covers an empty rect:
// 99.6 gives 100, 0.2 gives 1.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(pixelRect().z + 0.5f)); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(pixelRect().w + 0.5f)); }

Vec4 Camera::pixelRect() const {
    float w = targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width);
    float h = targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height);
    Vec4 r = glm::clamp(rect, Vec4(0), Vec4(1));
    // Width and height are cut so the rect ends inside the target: x 0.75 with width 0.5 on 800
    // pixels gives x 600 and width 200.
    return {r.x * w, r.y * h, std::min(r.z, 1 - r.x) * w, std::min(r.w, 1 - r.y) * h};
}

float Camera::aspect() const {
    Vec4 p = pixelRect();
    return p.w > 0 ? p.z / p.w : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    Vec3 pos = t->position();
    Quat q = t->rotation();
    return glm::lookAtLH(pos, pos + q * Vec::forward, q * Vec::up);
}

Mat4 Camera::projectionMatrix() const {
    // Keeps the near plane above zero and the far plane beyond it, as the projection divides by
    // their difference: near 0.3 with far 0.1 gives far 0.301.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        // Size 5 at aspect 2 shows -10..10 across and -5..5 up.
        float h = orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect(), n, f);
}

Ray Camera::ViewportPointToRay(const Vec2& v) const {
    Mat4 inv = glm::inverse(viewProjectionMatrix());
    Vec2 ndc = v * 2.0f - 1.0f;
    // Clip depths -1 and 1 are the near and far planes; dividing by w turns the results back into
    // world points.
    Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
    Vec3 p0 = Vec3(a) / a.w, p1 = Vec3(b) / b.w;
    return {p0, Normalized(p1 - p0)};
}

Ray Camera::ScreenPointToRay(const Vec2& s) const { return ViewportPointToRay(Vec2(ScreenToViewportPoint(Vec3(s, 0)))); }

Vec3 Camera::WorldToViewportPoint(const Vec3& w) const {
    Vec4 clip = viewProjectionMatrix() * Vec4(w, 1);
    float z = (worldToCameraMatrix() * Vec4(w, 1)).z;
    // In perspective, w near 0 means a point in the camera's own plane, which has no projection;
    // the centre stands in for it.
    if (std::abs(clip.w) < 1e-12f) return {0.5f, 0.5f, z};
    Vec2 ndc = Vec2(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& w) const { return ViewportToScreenPoint(WorldToViewportPoint(w)); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    // The point on the ray through v whose distance along the view axis is v.z.
    Mat4 inv = glm::inverse(viewProjectionMatrix());
    Vec2 ndc = Vec2(v) * 2.0f - 1.0f;
    Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
    Vec3 p0 = Vec3(a) / a.w, p1 = Vec3(b) / b.w;
    Mat4 view = worldToCameraMatrix();
    float z0 = (view * Vec4(p0, 1)).z, z1 = (view * Vec4(p1, 1)).z;
    // View depth changes linearly along the ray: with z0 = 1, z1 = 101 and v.z = 26, t is 0.25.
    // Depths outside near and far extrapolate.
    float t = std::abs(z1 - z0) > 1e-12f ? (v.z - z0) / (z1 - z0) : 0.0f;
    return p0 + (p1 - p0) * t;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
    Vec4 p = pixelRect();
    // The floors avoid a division by zero when the rect is empty.
    return {(s.x - p.x) / std::max(p.z, 1e-6f), (s.y - p.y) / std::max(p.w, 1e-6f), s.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
    Vec4 p = pixelRect();
    return {p.x + v.x * p.z, p.y + v.y * p.w, v.z};
}

int Camera::AddPostRenderCallback(std::function<void(Camera&)> f) {
    int id = nextCallbackId_++;
    postRender_.emplace_back(id, std::move(f));
    return id;
}

void Camera::RemovePostRenderCallback(int id) {
    std::erase_if(postRender_, [id](auto& p) { return p.first == id; });
}

namespace {
// Listeners may add components (reallocating the list) or destroy siblings, the camera or its object; walk
// handles taken before the first call and skip any that died meanwhile.
std::vector<Ref<Component>> SnapshotComponents(const GameObject& go) {
    std::vector<Ref<Component>> comps;
    comps.reserve(go.components().size());
    for (auto& c : go.components()) comps.emplace_back(c.get());
    return comps;
}
}  // namespace

void Camera::NotifyPreRender() {
    // Goes null when a listener destroys the camera, so the loop can leave before it touches the
    // object again.
    Ref<Camera> self(this);
    for (auto& ref : SnapshotComponents(*gameObject())) {
        Component* c = ref.Get();
        if (auto* l = dynamic_cast<CameraListener*>(c); l && c->isActiveAndEnabled()) {
            l->OnPreRender(*this);
            if (!self) return;
        }
    }
}

void Camera::NotifyPostRender() {
    Ref<Camera> self(this);
    for (auto& ref : SnapshotComponents(*gameObject())) {
        Component* c = ref.Get();
        if (auto* l = dynamic_cast<CameraListener*>(c); l && c->isActiveAndEnabled()) {
            l->OnPostRender(*this);
            if (!self) return;
        }
    }
    // A copy, so a callback may add or remove callbacks while the loop runs; one added now is
    // first called at the next rendering.
    auto callbacks = postRender_;
    for (auto& [id, f] : callbacks)
        if (f) f(*this);
}

}  // namespace engine
