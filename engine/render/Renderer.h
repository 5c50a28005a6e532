#pragma once
// Draws every enabled camera each frame (render targets first, then by depth), then the overlays (the UI), and
// counts draw calls. Without a GPU it is the null renderer: cameras, targets, read-backs and counting work
// the same, nothing is drawn (targets hold their clear colour).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/Png.h"

namespace engine {

class Camera;
struct DrawItem;
class Light;
class MeshRenderer;
class ParticleSystem;
class RenderTexture;
class TextMesh;

class Renderer final : public EngineSystem {
public:
    static Renderer& Get();  // created on first use and added to the runtime's systems

    // Lighting of the scene.
    Color ambientLight{0.38f, 0.40f, 0.46f, 1};
    float shadowDistance = 60;  // shadows are drawn this far from the camera
    int shadowMapSize = 2048;

    // The sky of cameras that clear to it: a gradient from the ground through the horizon to the zenith, and a
    // glow where the sun (the light) stands.
    struct Sky {
        Color zenith{0.24f, 0.47f, 0.82f, 1};
        Color horizon{0.74f, 0.85f, 0.95f, 1};
        Color ground{0.42f, 0.45f, 0.40f, 1};
        Color sun{1.0f, 0.92f, 0.75f, 1};
    } sky;

    // The screen cameras draw at this size and the picture is scaled up to the screen, so a large window runs
    // cheaper without being forced into another display mode. 0 x 0 = the screen's own size; a size larger
    // than the screen is held at the screen's.
    void SetRenderResolution(int width, int height);
    int requestedRenderWidth() const { return renderWidth_; }
    int requestedRenderHeight() const { return renderHeight_; }
    // The size the screen cameras drew at in the last frame (headless too).
    int sceneWidthLastFrame = 0, sceneHeightLastFrame = 0;
    // What the screen cameras drew last frame, before scaling and the UI, read back from the GPU at its own
    // size. Empty headless.
    PixelImage ReadScenePixels();

    // Draws a loading screen at once, outside the frame order, while a scene is being built: `progress` 0..1
    // as a row of blocks filling up. The caller presents it.
    void DrawLoadingScreen(float progress);

    // Draw calls of the last rendered frame: every instanced mesh call of the view and the shadow pass, every
    // particle and text batch (and what overlays report through CountDrawCalls). Headless too.
    int drawCallsLastFrame = 0;
    // Copies of one mesh part in one material are drawn by one instanced call (in the shadow pass, copies of one
    // mesh part). False draws every one on its own: the same picture, for comparing and finding faults.
    bool instancing = true;
    int camerasLastFrame = 0;
    void CountDrawCalls(int n) { drawCalls_ += n; }

    // The window calls StartGL with its OpenGL 3.3 core (or OpenGL ES 3.0) context current, and StopGL before
    // the context goes away. Returns false (and stays the null renderer) when the context is not fit.
    bool StartGL();
    void StopGL();
    bool usingGL() const;
    bool gles() const;  // the context is OpenGL ES (shaders use "#version 300 es")

    // The whole screen as drawn last frame, overlays included (rows from the top down). Empty headless.
    PixelImage ReadScreenPixels();
    // A target's pixels from the GPU (RenderTexture::ReadPixels calls this).
    PixelImage ReadTarget(const RenderTexture& rt);

    // Drawn after the 3D scene into the screen, in order, with the screen size in pixels. The GL state is
    // the default one with depth testing off and blending on; the function may change it.
    int AddOverlay(std::function<void(int width, int height)> draw, int order = 0);
    void RemoveOverlay(int id);

    void OnRender() override;

    // Component bookkeeping.
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(TextMesh* t);
    void Remove(TextMesh* t);
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }

    // Renders one camera now (outside the frame order: icon baking, tools). Its listeners run as usual.
    void RenderCamera(Camera& camera);

    struct Device;  // the GPU side

private:
    Renderer();
    ~Renderer() override;
    void RenderOne(Camera& cam, Light* light);

    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<TextMesh*> textMeshes_;
    struct Overlay {
        int id, order;
        std::function<void(int, int)> draw;
    };
    std::vector<Overlay> overlays_;
    int nextOverlayId_ = 1;
    int drawCalls_ = 0;
    int renderWidth_ = 0, renderHeight_ = 0;
    std::unique_ptr<Device> device_;
    // The draw lists of the last camera pass, kept for their room.
    std::vector<DrawItem> opaqueRoom_, transparentRoom_, castersRoom_;
};

}  // namespace engine
