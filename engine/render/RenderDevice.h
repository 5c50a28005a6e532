#pragma once
// Inside the renderer: what one camera draws, handed to the GPU side (or to nothing, headless).
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

struct DrawItem {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    Mat4 model{1.0f};
    Material* material = nullptr;
    bool receiveShadows = true;
    bool mirrored = false;  // the model matrix turns the winding round
    float viewDepth = 0;
};

// Items drawn by one instanced call: the same part of the same mesh in the same material, receiving shadows and
// wound alike. The shadow pass draws depth alone, so there the mesh part is all that counts.
inline bool SameInstancedDraw(const DrawItem& a, const DrawItem& b, bool depthOnly) {
    if (a.mesh != b.mesh || a.subMesh != b.subMesh) return false;
    return depthOnly || (a.material == b.material && a.receiveShadows == b.receiveShadows && a.mirrored == b.mirrored);
}

// Calls draw(first, count) for each run of neighbouring items drawn by one call (every item on its own when
// `instanced` is false) and returns the number of calls.
template <class Draw>
int ForEachInstancedDraw(const std::vector<DrawItem>& items, bool instanced, bool depthOnly, Draw&& draw) {
    int calls = 0;
    for (size_t i = 0; i < items.size();) {
        size_t j = i + 1;
        if (instanced)
            while (j < items.size() && SameInstancedDraw(items[i], items[j], depthOnly)) ++j;
        draw(i, j - i);
        ++calls;
        i = j;
    }
    return calls;
}

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// Quads (four vertices each, lower-left, lower-right, upper-right, upper-left) drawn unlit and blended.
struct SpriteBatch {
    std::vector<SpriteVertex> vertices;
    Texture* texture = nullptr;  // R8 textures are coverage: colour × coverage
    Mat4 model{1.0f};
    bool twoSided = true;
};

// The finishing of the screen cameras' picture (a PostProcessVolume in force).
struct PostFx {
    float saturation = 1, contrast = 1, vignette = 0;
};

// Sky colours for cameras that clear to the sky.
struct SkyColors {
    Color zenith, horizon, ground, sun;
};

struct CameraPass {
    RenderTexture* target = nullptr;  // null = the screen
    int targetWidth = 0, targetHeight = 0;
    Vec4 viewport{0, 0, 0, 0};  // pixels
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color clearColor;
    Mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    Vec3 cameraPosition{0};
    Color ambient;
    bool lightOn = false;
    Vec3 lightDirection{0, -1, 0};
    Color lightColor;  // times its intensity
    bool shadows = false, softShadows = false;
    float shadowStrength = 1, shadowBias = 0.05f;
    Mat4 shadowViewProjection{1.0f};
    SkyColors sky;
    bool instancing = true;  // runs of the same mesh part and material in one call each
    std::vector<DrawItem> opaque, transparent, shadowCasters;
    std::vector<SpriteBatch> sprites;
};

struct Renderer::Device {
    virtual ~Device() = default;
    virtual bool gl() const { return false; }
    virtual bool gles() const { return false; }
    virtual void BeginFrame(int /*screenW*/, int /*screenH*/) {}
    // After BeginFrame: the screen cameras draw into a picture of this size, scaled up and finished (with
    // `fx` when not null) onto the screen when the overlays begin. The screen's size and no fx draw straight
    // onto the screen.
    virtual void SetScene(int /*sceneW*/, int /*sceneH*/, const PostFx* /*fx*/) {}
    virtual PixelImage ReadScene() { return {}; }
    virtual void Render(const CameraPass&) {}
    virtual void BeginOverlays(int /*w*/, int /*h*/) {}
    virtual void EndFrame() {}
    virtual PixelImage ReadTarget(const RenderTexture&) { return {}; }
    virtual PixelImage ReadScreen() { return {}; }
};

// The OpenGL device for the current context; null when the context cannot run our shaders.
std::unique_ptr<Renderer::Device> CreateGlDevice(int shadowMapSize);
PixelImage ReadTargetPixels(const RenderTexture& rt);

}  // namespace engine
