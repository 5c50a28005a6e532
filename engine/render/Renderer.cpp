/*
 * Draws each frame from the lists that components register themselves in. OnRender fixes the scene
 * size and post effects, sorts the active cameras and calls RenderOne for each, then runs the
 * overlays. RenderOne fills a CameraPass with culled and sorted draws, a shadow box and sprite
 * batches, and hands it to the Device. Without OpenGL a Device that does nothing stands in, yet
 * the draws are still gathered and counted. The order BeginFrame, SetScene, Render, BeginOverlays,
 * EndFrame matters to the device.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextMesh.h"

namespace engine {

namespace {

// Adding a pointer twice leaves one entry, so a single RemoveOne is enough to take it out.
template <class T>
void AddUnique(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
// A pointer that is not in the list is ignored; the others keep their order.
template <class T>
void RemoveOne(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}

// Mask 5 (binary 101) lets layers 0 and 2 through. The unsigned cast makes the shift well defined
// for negative masks such as -1, which admits all 32 layers; the layer itself must lie in 0..31.
bool InLayerMask(int mask, const GameObject* go) { return (static_cast<uint32_t>(mask) >> go->layer()) & 1u; }

// The draws of every enabled renderer in the mask, walked once for the view and the shadow pass: one per
// sub-mesh with triangles, with its material (the default one when the renderer has none). `emitView` gets each
// draw of a renderer whose world bounds pass `inView`, with the centre of those bounds; `emitShadow` each draw of
// a shadow caster whose bounds pass `inShadow` (only asked when `shadows`).
template <class InView, class InShadow, class EmitView, class EmitShadow>
void GatherDraws(const std::vector<MeshRenderer*>& renderers, int cullingMask, bool shadows, InView&& inView,
                 InShadow&& inShadow, EmitView&& emitView, EmitShadow&& emitShadow) {
    for (MeshRenderer* r : renderers) {
        GameObject* go = r->gameObject();
        if (!r->isActiveAndEnabled() || !InLayerMask(cullingMask, go)) continue;
        const MeshFilter* f = r->meshFilter();
        const Mesh* mesh = f ? f->sharedMeshPointer() : nullptr;
        if (!mesh || mesh->vertices.empty()) continue;
        Vec3 mn, mx;
        r->worldBounds(mesh, mn, mx);
        const bool view = inView(mn, mx);
        const bool caster = shadows && r->castShadows && inShadow(mn, mx);
        // Leaves before the matrix and material work when neither pass wants the renderer.
        if (!view && !caster) continue;
        const auto& mats = r->sharedMaterials();
        // With some materials set, sub-meshes beyond the last one are not drawn: three sub-meshes
        // and two materials give two draws. With none set, each sub-mesh gets the default
        // material.
        const int n = mats.empty() ? mesh->subMeshCount() : std::min(mesh->subMeshCount(), static_cast<int>(mats.size()));
        const Mat4 model = go->transform()->localToWorldMatrix();
        const Vec3 center = (mn + mx) * 0.5f;
        // A negative determinant means an odd number of flipped axes: scale (-1, 1, 1) mirrors,
        // while (-1, -1, 1) is just a rotation.
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        for (int i = 0; i < n; ++i) {
            if (mesh->GetTriangles(i).empty()) continue;
            Material* m = mats.empty() ? Material::Default().get() : mats[static_cast<size_t>(i)].get();
            const DrawItem item{mesh, i, model, m, r->receiveShadows, mirrored, 0};
            if (view) emitView(item, center);
            if (caster) emitShadow(item);
        }
    }
}

// The six planes of a view-projection matrix, with their normals pointing inwards. They are not
// normalised, since Overlaps needs only the sign of a distance and not its length.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        // glm stores columns first, so a row is collected across the four columns. A point is
        // inside when -w <= x <= w, and likewise for y and z; each plane below is one of these
        // inequalities.
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
    }
    bool Overlaps(const Vec3& mn, const Vec3& mx) const {
        for (const Vec4& p : planes) {
            // Takes the box corner farthest along the plane's normal; if even that one is outside,
            // the whole box is. For the plane x + 5 >= 0 and a box from x = -9 to -6, the corner
            // at -6 gives -1 and the box is culled. A box near an edge of the frustum may pass
            // although it is outside, which costs a draw but loses nothing visible.
            Vec3 v(p.x >= 0 ? mx.x : mn.x, p.y >= 0 ? mx.y : mn.y, p.z >= 0 ? mx.z : mn.z);
            if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
        }
        return true;
    }
};

// A round dot for particles without a material: solid in the middle, fading at the rim.
std::shared_ptr<Texture> ParticleDot() {
    // Built on first use and then shared by the systems that need it.
    static std::shared_ptr<Texture> dot = [] {
        const int n = 64;
        auto t = std::make_shared<Texture>(n, n);
        t->name = "particle dot";
        t->repeat = false;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Maps the texel's centre to -1..1, which keeps the dot symmetric.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                // Fully opaque up to a radius of 0.65, then falling in a straight line to 0 at 1:
                // a radius of 0.825 gives one half.
                float a = Mathf::Clamp01((1.0f - r) / 0.35f);
                uint8_t* p = &t->pixels[(static_cast<size_t>(y) * n + x) * 4];
                // White, so the particle's own colour comes through unchanged; the shape is in the
                // alpha alone.
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
            }
        return t;
    }();
    return dot;
}

}  // namespace

// The first call creates the renderer and adds it to the Runtime's systems; later calls return the
// same object.
Renderer& Renderer::Get() {
    static Renderer* r = [] {
        auto* p = new Renderer();  // lives for the process, like the runtime
        Runtime::Get().AddSystem(p);
        return p;
    }();
    return *r;
}

// The base Device does nothing in its methods. Having one from the start means device_ is never
// null, so the calls below need no check.
Renderer::Renderer() : device_(std::make_unique<Device>()) {}
Renderer::~Renderer() = default;

bool Renderer::StartGL() {
    // Built before the current device is replaced, so a failure leaves the renderer as it was.
    auto dev = CreateGlDevice(shadowMapSize);
    if (!dev) {
        Log::Error("Renderer", "the OpenGL context cannot run the renderer; drawing nothing");
        return false;
    }
    device_ = std::move(dev);
    return true;
}

void Renderer::StopGL() { device_ = std::make_unique<Device>(); }
bool Renderer::usingGL() const { return device_->gl(); }
bool Renderer::gles() const { return device_->gles(); }
PixelImage Renderer::ReadScreenPixels() { return device_->ReadScreen(); }
PixelImage Renderer::ReadScenePixels() { return device_->ReadScene(); }

// Negative sizes become 0, and a 0 in either direction makes OnRender use the full screen size for
// both.
void Renderer::SetRenderResolution(int width, int height) {
    renderWidth_ = std::max(0, width);
    renderHeight_ = std::max(0, height);
}
PixelImage Renderer::ReadTarget(const RenderTexture& rt) { return device_->ReadTarget(rt); }

// Reads from the GPU only when GL is running and something was rendered into the target. Otherwise
// the CPU pixels are used, padded with zeros to the full size, so an untouched target comes back
// as transparent black.
PixelImage ReadTargetPixels(const RenderTexture& rt) {
    Renderer& r = Renderer::Get();
    if (r.usingGL() && rt.renderedFrame() != 0) return r.ReadTarget(rt);
    PixelImage img;
    img.width = rt.width();
    img.height = rt.height();
    img.rgba = rt.cpuPixels;
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
    return img;
}

int Renderer::AddOverlay(std::function<void(int, int)> draw, int order) {
    int id = nextOverlayId_++;
    overlays_.push_back({id, order, std::move(draw)});
    // Lower orders draw first; the stable sort keeps overlays of equal order as they were added.
    std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    return id;
}

void Renderer::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

void Renderer::Add(MeshRenderer* r) { AddUnique(meshRenderers_, r); }
void Renderer::Remove(MeshRenderer* r) { RemoveOne(meshRenderers_, r); }
void Renderer::Add(ParticleSystem* p) { AddUnique(particleSystems_, p); }
void Renderer::Remove(ParticleSystem* p) { RemoveOne(particleSystems_, p); }
void Renderer::Add(TextMesh* t) { AddUnique(textMeshes_, t); }
void Renderer::Remove(TextMesh* t) { RemoveOne(textMeshes_, t); }

void Renderer::OnRender() {
    drawCalls_ = 0;
    camerasLastFrame = 0;
    // At least one pixel each way, so a window without a size does not give an empty scene.
    const int sw = std::max(1, Screen::width), sh = std::max(1, Screen::height);
    // The render resolution counts only when both sides are set, and it never exceeds the screen:
    // 1280 asked for on a screen 1024 wide gives 1024. Width and height are capped separately.
    sceneWidthLastFrame = renderWidth_ > 0 && renderHeight_ > 0 ? std::min(renderWidth_, sw) : sw;
    sceneHeightLastFrame = renderWidth_ > 0 && renderHeight_ > 0 ? std::min(renderHeight_, sh) : sh;
    PostFx fx;
    const PostProcessVolume* volume = PostProcessVolume::Active();
    const Camera* main = Camera::Main();
    // The main camera alone decides here whether the picture is finished with the volume's
    // settings.
    const bool post = volume && main && main->allowPostProcessing;
    if (post) fx = {volume->saturation, volume->contrast, Mathf::Clamp01(volume->vignette)};
    device_->BeginFrame(sw, sh);
    // The device gets a pointer to fx, which lives until this function returns and so outlasts
    // EndFrame.
    device_->SetScene(sceneWidthLastFrame, sceneHeightLastFrame, post ? &fx : nullptr);
    Light* light = Light::Active();

    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    // Cameras with a target texture go first, so that screen cameras can show this frame's picture
    // of it. Within each group the lower depth goes first, and equal depths keep their order in
    // the list.
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
        if (bool(a->targetTexture) != bool(b->targetTexture)) return bool(a->targetTexture);
        return a->depth < b->depth;
    });
    // Camera listeners run while the frame is drawn and may destroy cameras or the light. A Ref
    // then yields null, where a plain pointer would dangle.
    std::vector<Ref<Camera>> refs(cams.begin(), cams.end());
    Ref<Light> lightRef(light);
    for (auto& ref : refs) {
        Camera* c = ref.Get();
        if (!c || !c->isActiveAndEnabled()) continue;  // a listener switched it off
        RenderOne(*c, lightRef.Get());
    }

    device_->BeginOverlays(Screen::width, Screen::height);
    // Iterates over a copy, so an overlay may add or remove overlays while drawing. Such changes
    // show from the next frame on; one removed midway is still drawn in this one.
    auto overlays = overlays_;
    for (auto& o : overlays)
        if (o.draw) o.draw(Screen::width, Screen::height);
    device_->EndFrame();
    drawCallsLastFrame = drawCalls_;
}

// Draws one camera at once, without overlays or post effects. RenderOne takes its size from the
// scene fields, which are therefore set to the full screen first.
void Renderer::RenderCamera(Camera& camera) {
    device_->BeginFrame(Screen::width, Screen::height);
    sceneWidthLastFrame = Screen::width;
    sceneHeightLastFrame = Screen::height;
    RenderOne(camera, Light::Active());
}

// A complete frame of its own from BeginFrame to EndFrame, built by hand so that it needs no
// camera.
void Renderer::DrawLoadingScreen(float progress) {
    const int w = std::max(1, Screen::width), h = std::max(1, Screen::height);
    device_->BeginFrame(w, h);
    CameraPass pass;
    pass.targetWidth = w;
    pass.targetHeight = h;
    pass.viewport = Vec4(0, 0, w, h);
    pass.clearColor = Color(0.10f, 0.12f, 0.16f, 1);
    // One unit is one pixel, with the origin at the lower left. The view matrix stays the
    // identity, so the projection serves as the combined matrix too.
    pass.projection = glm::orthoLH_NO(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
    pass.viewProjection = pass.projection;
    SpriteBatch batch;
    auto quad = [&](float x0, float y0, float x1, float y1, Color bottom, Color top) {
        batch.vertices.push_back({{x0, y0, 0}, {0, 0}, bottom});
        batch.vertices.push_back({{x1, y0, 0}, {1, 0}, bottom});
        batch.vertices.push_back({{x1, y1, 0}, {1, 1}, top});
        batch.vertices.push_back({{x0, y1, 0}, {0, 1}, top});
    };
    // The sky of the game behind a row of ten blocks that fill up in the palette's wood colour.
    quad(0, 0, float(w), float(h), Color(0.36f, 0.50f, 0.66f, 1), Color(0.16f, 0.30f, 0.55f, 1));
    // A block is a fourteenth of the shorter side. Ten blocks and nine quarter-block gaps take
    // 12.25 blocks, so the row fits even a square screen.
    const float u = std::min(w, h) / 14.0f, gap = u * 0.25f;
    const int n = 10;
    const float total = n * u + (n - 1) * gap, x0 = (w - total) * 0.5f, y0 = h * 0.18f;
    // Progress 0.37 gives 3.7: three full blocks, the fourth filled to 0.7 of its height and the
    // other six empty.
    const float filled = Mathf::Clamp01(progress) * n;
    for (int i = 0; i < n; ++i) {
        const float x = x0 + i * (u + gap);
        quad(x, y0, x + u, y0 + u, Color(0.08f, 0.10f, 0.14f, 0.55f), Color(0.08f, 0.10f, 0.14f, 0.55f));
        const float part = Mathf::Clamp01(filled - i);
        if (part > 0)
            quad(x, y0, x + u, y0 + u * part, Color(0.72f, 0.50f, 0.27f, 1), Color(0.90f, 0.68f, 0.38f, 1));
    }
    batch.texture = Texture::White().get();
    pass.sprites.push_back(std::move(batch));
    device_->Render(pass);
    device_->BeginOverlays(w, h);
    device_->EndFrame();
}

void Renderer::RenderOne(Camera& cam, Light* light) {
    // Listeners of NotifyPreRender may destroy the camera, after which the reference cam must not
    // be touched; self tells whether it is still there.
    Ref<Camera> self(&cam);
    cam.NotifyPreRender();
    if (!self) return;
    ++camerasLastFrame;

    CameraPass pass;
    RenderTexture* target = cam.targetTexture.get();
    pass.target = target;
    pass.targetWidth = target ? target->width() : sceneWidthLastFrame;
    pass.targetHeight = target ? target->height() : sceneHeightLastFrame;
    pass.viewport = cam.pixelRect();
    if (!target && Screen::width > 0 && Screen::height > 0) {
        // The screen cameras draw into the smaller picture: the same part of it.
        const float kx = float(sceneWidthLastFrame) / float(Screen::width);
        const float ky = float(sceneHeightLastFrame) / float(Screen::height);
        // With a screen 1920 wide and a scene of 960, a right half starting at 960 and 960 wide
        // becomes 480 and 480.
        pass.viewport = Vec4(pass.viewport.x * kx, pass.viewport.y * ky, pass.viewport.z * kx, pass.viewport.w * ky);
    }
    pass.sky = {sky.zenith, sky.horizon, sky.ground, sky.sun};
    pass.clearFlags = cam.clearFlags;
    pass.clearColor = cam.clearColor;
    pass.view = cam.worldToCameraMatrix();
    pass.projection = cam.projectionMatrix();
    pass.viewProjection = pass.projection * pass.view;
    pass.cameraPosition = cam.transform()->position();
    pass.ambient = ambientLight;
    if (light) {
        pass.lightOn = true;
        pass.lightDirection = light->direction();
        pass.lightColor = Color(light->color.r * light->intensity, light->color.g * light->intensity,
                                light->color.b * light->intensity, 1);
        pass.shadows = light->shadows != LightShadows::None;
        // Both the light and the quality level must allow soft shadows; otherwise they are drawn
        // hard.
        pass.softShadows = light->shadows == LightShadows::Soft && QualitySettings::Current().softShadows;
        pass.shadowStrength = Mathf::Clamp01(light->shadowStrength);
        pass.shadowBias = light->shadowBias;
    }

    // Without a GPU nothing is handed on, but the draws are gathered and sorted all the same: the calls counted
    // are the instanced calls the GPU would make.
    const bool gpu = device_->gl();
    pass.instancing = instancing;
    // Without a GPU no sprite batches are built, so this tallies the ones that would have been.
    int counted = 0;
    const Frustum frustum(pass.viewProjection);
    const Vec3 camForward = cam.transform()->forward();
    // The shadow box: an orthographic box around the part of the view within the shadow distance, moved in whole
    // shadow texels so the edges do not crawl as the camera moves.
    Mat4 lightRot(1.0f);
    Vec3 box(0);
    float boxRadius = 0;
    const float behind = 200;  // casters between the sun and the view
    if (pass.shadows) {
        // Shadows need not reach past the far plane, so the nearer of the two limits is used.
        float n = cam.nearClipPlane, d = std::min(shadowDistance, cam.farClipPlane);
        Vec3 corners[8];
        Vec3 center(0);
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the corner: bit 0 right, bit 1 top, bit 2 far. So i = 5 is the
            // lower-right corner at the far end.
            corners[i] = cam.ViewportToWorldPoint(Vec3(i & 1, (i >> 1) & 1, (i & 4) ? d : n));
            center += corners[i] / 8.0f;
        }
        // The radius of a sphere around the corners does not depend on where the camera looks, so
        // turning it leaves the box the same size.
        for (auto& k : corners) boxRadius = std::max(boxRadius, Distance(k, center));
        // Rounded up to a quarter, 10.1 becoming 10.25, so that tiny differences in the sum seldom
        // change the texel size and upset the snapping below.
        boxRadius = std::ceil(boxRadius * 4) / 4;
        Vec3 L = pass.lightDirection;
        // lookAt needs an up vector that is not parallel to the direction, so a nearly vertical
        // light uses forward instead.
        Vec3 up = std::abs(L.y) > 0.99f ? Vec::forward : Vec::up;
        lightRot = glm::lookAtLH(Vec3(0), L, up);
        box = Vec3(lightRot * Vec4(center, 1));
        float texel = 2 * boxRadius / static_cast<float>(std::max(shadowMapSize, 16));
        // With a radius of 64 and a map of 2048, a texel is 0.0625 wide and a centre at 1.10 moves
        // to 1.0625. Only x and y are snapped, as depth does not shift the texels.
        box.x = std::floor(box.x / texel) * texel;
        box.y = std::floor(box.y / texel) * texel;
        // The near side is pulled back by `behind` towards the light, so that tall casters outside
        // the view still throw their shadows into it.
        Mat4 proj = glm::orthoLH_NO(box.x - boxRadius, box.x + boxRadius, box.y - boxRadius, box.y + boxRadius,
                                    box.z - boxRadius - behind, box.z + boxRadius);
        pass.shadowViewProjection = proj * lightRot;
    }
    // Casters inside the light's box, or between it and the sun.
    auto inShadowBox = [&](const Vec3& mn, const Vec3& mx) {
        const Vec3 oc = Vec3(lightRot * Vec4((mn + mx) * 0.5f, 1));
        // Half the diagonal is the radius of a sphere around the bounds. It holds in any rotation,
        // so the box need not be turned into light space corner by corner; a few extra casters may
        // pass.
        const float orad = Distance(mn, mx) * 0.5f;
        return !(std::abs(oc.x - box.x) > boxRadius + orad || std::abs(oc.y - box.y) > boxRadius + orad ||
                 oc.z > box.z + boxRadius + orad || oc.z < box.z - boxRadius - behind - orad);
    };
    // The lists of the last pass, emptied: their room stays, so a frame allocates none.
    pass.opaque = std::move(opaqueRoom_);
    pass.transparent = std::move(transparentRoom_);
    pass.shadowCasters = std::move(castersRoom_);
    // The old items hold plain pointers to meshes and materials that may be gone by now, so they
    // are dropped before anything reads them. clear keeps the capacity.
    pass.opaque.clear();
    pass.transparent.clear();
    pass.shadowCasters.clear();
    GatherDraws(
        meshRenderers_, cam.cullingMask, pass.shadows,
        [&](const Vec3& mn, const Vec3& mx) { return frustum.Overlaps(mn, mx); }, inShadowBox,
        [&](DrawItem item, const Vec3& center) {
            // Depth along the camera's forward axis, measured at the centre of the whole
            // renderer's bounds, so its sub-meshes share one value.
            item.viewDepth = glm::dot(center - pass.cameraPosition, camForward);
            (item.material->IsBlended() ? pass.transparent : pass.opaque).push_back(item);
        },
        [&](DrawItem item) {
            // Blended materials cast no shadow.
            if (item.material->IsBlended()) return;
            item.receiveShadows = true;
            pass.shadowCasters.push_back(item);
        });
    // Copies of one mesh part in one material next to each other, so they go in one call.
    std::stable_sort(pass.opaque.begin(), pass.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        // After the queue come the very fields SameInstancedDraw compares, so that equal items end
        // up as neighbours: A, B, A would take three calls, A, A, B takes two. The pointer order
        // has no meaning beyond this grouping, and a field added to that function belongs here
        // too.
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
        if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
        return a.mirrored < b.mirrored;
    });
    std::stable_sort(pass.transparent.begin(), pass.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        // Blending needs the farther surface drawn first, so depth decides and instancing joins
        // only items that happen to be neighbours.
        return a.viewDepth > b.viewDepth;
    });
    // Depth alone is drawn, and the nearest depth stands whatever the order: copies of a mesh part together.
    std::stable_sort(pass.shadowCasters.begin(), pass.shadowCasters.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.subMesh < b.subMesh;
    });

    // Particles: camera-facing squares, the farthest first.
    const Vec3 camRight = cam.transform()->right(), camUp = cam.transform()->up();
    for (ParticleSystem* ps : particleSystems_) {
        if (!ps->isActiveAndEnabled() || ps->particleCount() == 0 || !InLayerMask(cam.cullingMask, ps->gameObject()))
            continue;
        if (!gpu) {
            // One particle at or beyond the near plane is enough: the whole system would be a
            // single batch.
            for (auto& p : ps->particles())
                if (glm::dot(ps->WorldPosition(p) - pass.cameraPosition, camForward) >= cam.nearClipPlane) {
                    ++counted;
                    break;
                }
            continue;
        }
        // Sorts pointers beside their depths, leaving the system's own list in order, since other
        // cameras read it as well.
        std::vector<std::pair<float, const ParticleSystem::Particle*>> order;
        for (auto& p : ps->particles()) order.push_back({glm::dot(ps->WorldPosition(p) - pass.cameraPosition, camForward), &p});
        std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first > b.first; });
        SpriteBatch batch;
        std::shared_ptr<Material> mat = ps->materialName.empty() ? nullptr : Material::Find(ps->materialName);
        // Falls back to the dot both without a material and with one that has no texture; in the
        // latter case the material's colour still tints it.
        std::shared_ptr<Texture> tex = mat && mat->mainTexture() ? mat->mainTexture() : ParticleDot();
        Color tint = mat ? mat->color : Color::White();
        batch.texture = tex.get();
        batch.vertices.reserve(order.size() * 4);
        for (auto& [dist, p] : order) {
            if (dist < cam.nearClipPlane) continue;
            Vec3 c = ps->WorldPosition(*p);
            // Half the size on either side of the centre. The object's transform moves a local
            // particle but does not scale its square.
            Vec3 r = camRight * (p->size * 0.5f), u = camUp * (p->size * 0.5f);
            Color col(p->color.r * tint.r, p->color.g * tint.g, p->color.b * tint.b, p->color.a * tint.a);
            batch.vertices.push_back({c - r - u, {0, 0}, col});
            batch.vertices.push_back({c + r - u, {1, 0}, col});
            batch.vertices.push_back({c + r + u, {1, 1}, col});
            batch.vertices.push_back({c - r + u, {0, 1}, col});
        }
        // A system wholly behind the near plane adds no batch, which agrees with the headless
        // count.
        if (!batch.vertices.empty()) pass.sprites.push_back(std::move(batch));
    }
    // Text batches follow the particle batches in the list; the two kinds are not sorted against
    // each other by depth.
    for (TextMesh* t : textMeshes_) {
        if (!t->isActiveAndEnabled() || !InLayerMask(cam.cullingMask, t->gameObject())) continue;
        const auto& quads = t->quads();
        Font* font = t->fontObject();
        if (quads.empty() || !font) continue;
        if (!gpu) {
            ++counted;
            continue;
        }
        SpriteBatch batch;
        batch.texture = font->atlas().get();
        // The text's corners stay in the object's own space and are placed by this matrix, whereas
        // particle corners are already in the world.
        batch.model = t->transform()->localToWorldMatrix();
        for (auto& q : quads) {
            batch.vertices.push_back({q.corners[0], {q.uvMin.x, q.uvMin.y}, t->color});
            batch.vertices.push_back({q.corners[1], {q.uvMax.x, q.uvMin.y}, t->color});
            batch.vertices.push_back({q.corners[2], {q.uvMax.x, q.uvMax.y}, t->color});
            batch.vertices.push_back({q.corners[3], {q.uvMin.x, q.uvMax.y}, t->color});
        }
        pass.sprites.push_back(std::move(batch));
    }

    if (gpu) device_->Render(pass);
    auto none = [](size_t, size_t) {};
    // Headless, the sprite list is empty and `counted` takes its place; with a GPU `counted` stays
    // 0, so nothing is counted twice. The empty callback leaves just the number of runs, and the
    // shadow casters are grouped by mesh part alone.
    drawCalls_ += counted + static_cast<int>(pass.sprites.size()) +
                  ForEachInstancedDraw(pass.opaque, instancing, false, none) +
                  ForEachInstancedDraw(pass.transparent, instancing, false, none) +
                  ForEachInstancedDraw(pass.shadowCasters, instancing, true, none);
    // Gives the lists back for the next pass, together with the room they have grown to.
    opaqueRoom_ = std::move(pass.opaque);
    transparentRoom_ = std::move(pass.transparent);
    castersRoom_ = std::move(pass.shadowCasters);

    if (target) {
        // At least 1, because 0 means never rendered, and frame 0 would look just like that.
        target->renderedFrame_ = std::max<uint64_t>(Time::frameCount, 1);
        if (!device_->gl()) {
            // Headless: the target holds what a clear would leave.
            size_t w = static_cast<size_t>(target->width()), h = static_cast<size_t>(target->height());
            target->cpuPixels.resize(w * h * 4, 0);
            // With other clear flags the earlier pixels stay as they are.
            if (pass.clearFlags == CameraClearFlags::SolidColor || pass.clearFlags == CameraClearFlags::Skybox) {
                // Adding one half rounds to the nearest step: 0.5 becomes 128.
                auto to8 = [](float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255 + 0.5f); };
                // The horizon colour stands in for the whole sky.
                const Color c = pass.clearFlags == CameraClearFlags::Skybox ? sky.horizon : pass.clearColor;
                uint8_t px[4] = {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
                int x0 = static_cast<int>(pass.viewport.x), y0 = static_cast<int>(pass.viewport.y);
                int x1 = static_cast<int>(pass.viewport.x + pass.viewport.z), y1 = static_cast<int>(pass.viewport.y + pass.viewport.w);
                // The viewport is cut to the target, so one reaching over the edge writes nothing
                // outside. y counts from the bottom while rows are stored from the top: in a
                // target 4 high, y = 0 is row 3.
                for (int y = std::max(0, y0); y < std::min<int>(static_cast<int>(h), y1); ++y)
                    for (int x = std::max(0, x0); x < std::min<int>(static_cast<int>(w), x1); ++x)
                        std::copy(px, px + 4, &target->cpuPixels[((h - 1 - static_cast<size_t>(y)) * w + static_cast<size_t>(x)) * 4]);
            }
        }
    }
    // Comes last, so listeners already find the target's new frame number and, when headless, its
    // pixels.
    if (self) cam.NotifyPostRender();
}

}  // namespace engine
