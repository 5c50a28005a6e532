// Real OpenGL drawing, checked pixel by pixel: SDL's offscreen video driver gives a Mesa context without a
// display (or set RIGSMITH_TEST_VIDEODRIVER=x11 under xvfb-run). Desktop 3.3 core and ES 3.0 both run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Png.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "tests/support/GlContext.h"

using namespace engine;

namespace {

struct Rgba {
    int r, g, b, a;
};

Rgba At(const PixelImage& img, const Vec3& screen) {
    int x = std::clamp(static_cast<int>(screen.x), 0, img.width - 1);
    int y = std::clamp(static_cast<int>(screen.y), 0, img.height - 1);
    const uint8_t* p = img.PixelFromBottom(x, y);
    return {p[0], p[1], p[2], p[3]};
}

class Snapshot final : public Component, public CameraListener {
    RIGSMITH_COMPONENT(Snapshot)
public:
    PixelImage image;
    int frames = 0;
    void OnPostRender(Camera& cam) override {
        image = cam.targetTexture->ReadPixels();
        ++frames;
    }
};

class RenderE2E : public ::testing::TestWithParam<bool> {  // true = OpenGL ES 3.0
protected:
    void SetUp() override {
        const bool es = GetParam();
        gl.Open(es, "render test", 320, 240, 24);
        if (HasFatalFailure() || IsSkipped()) return;
        Runtime::Get().Shutdown();
        Time::Reset();
        Material::ClearCache();
        Screen::width = 320;
        Screen::height = 240;
        ASSERT_TRUE(Renderer::Get().StartGL());
        ASSERT_EQ(Renderer::Get().gles(), es);
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        Renderer::Get().StopGL();
        Material::ClearCache();
        gl.Close();
        Screen::width = 1280;
        Screen::height = 720;
    }
    GameObject* Solid(const std::string& name, const std::string& shape, const Vec3& size, const Vec3& pos,
                      const Color& color) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* f = go->AddComponent<MeshFilter>();
        f->meshName = shape;
        f->size = size;
        Material::Register(std::make_shared<Material>(name, color));
        go->AddComponent<MeshRenderer>()->materialNames = {name};
        return go;
    }
    void Save(const PixelImage& img, const std::string& file) {
        std::vector<uint8_t> png = Png::Encode(img);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    testsupport::GlContext gl;
};

}  // namespace

TEST_P(RenderE2E, LitBoxWithSoftShadowAndParticlesIntoATarget) {
    const Color sky(0.1f, 0.2f, 0.5f, 1);
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 2, -5});
    camGo->transform()->LookAt({0, 0.5f, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearColor = sky;
    cam->targetTexture = RenderTexture::GetTemporary(200, 200, 16);
    auto* snap = camGo->AddComponent<Snapshot>();

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(LookRotation(Vec3(0.4f, -1, 0.5f)));
    Light* light = sun->AddComponent<Light>();
    light->shadows = LightShadows::Soft;

    Solid("Ground", "plane", {10, 0, 10}, {0, 0, 0}, Color(0.6f, 0.6f, 0.6f, 1));
    Solid("Box", "box", {1, 1, 1}, {0, 0.5f, 0}, Color(0.9f, 0.1f, 0.1f, 1));

    GameObject* sparks = GameObject::Create("Sparks");
    sparks->transform()->SetPosition({-1.8f, 1.0f, 0});
    auto* ps = sparks->AddComponent<ParticleSystem>();
    ps->shape = ParticleShape::Sphere;
    ps->radius = 0.05f;
    ps->startSpeed = 0;
    ps->startSize = 0.6f;
    ps->startLifetime = 10;
    ps->rateOverTime = 60;
    ps->startColor = Color(0.1f, 0.9f, 0.2f, 1);

    for (int i = 0; i < 20; ++i) Runtime::Get().Frame(1.0f / 60.0f);
    EXPECT_EQ(snap->frames, 20);
    const PixelImage& img = snap->image;
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 200);
    ASSERT_EQ(img.rgba.size(), 200u * 200u * 4u);
    Save(img, GetParam() ? "render_e2e_es.png" : "render_e2e.png");

    // Ground and box, each with a shadow-map pass, and one particle batch.
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 5);

    Rgba corner = At(img, {2, 197, 0});
    EXPECT_NEAR(corner.r, 26, 2);
    EXPECT_NEAR(corner.g, 51, 2);
    EXPECT_NEAR(corner.b, 128, 2);

    Rgba front = At(img, cam->WorldToScreenPoint({0, 0.5f, -0.5f}));
    Rgba top = At(img, cam->WorldToScreenPoint({0, 1.0f, 0}));
    EXPECT_GT(front.r, 150);
    EXPECT_LT(front.g, 60);
    EXPECT_LT(front.b, 60);
    EXPECT_GT(top.r, front.r + 20);  // the sun stands high: the top is lit more than the front
    EXPECT_LT(top.g, 80);

    Rgba lit = At(img, cam->WorldToScreenPoint({-1.2f, 0, -1.5f}));
    Rgba shade = At(img, cam->WorldToScreenPoint({0.75f, 0, 0.1f}));
    EXPECT_GT(lit.r, 140);
    EXPECT_NEAR(lit.r, lit.g, 3);  // grey
    EXPECT_LT(shade.r, lit.r * 0.6);
    EXPECT_NEAR(shade.r, shade.g, 3);

    Rgba green = At(img, cam->WorldToScreenPoint({-1.8f, 1.0f, 0}));
    EXPECT_GT(green.g, 180);
    EXPECT_LT(green.r, 60);
    EXPECT_LT(green.b, 80);

    // Read-back later gives the same picture.
    PixelImage again = cam->targetTexture->ReadPixels();
    EXPECT_EQ(again.rgba, img.rgba);

    // Switching the box's renderer off leaves the ground in its place.
    GameObject::Find("Box")->GetComponent<MeshRenderer>()->SetEnabled(false);
    Runtime::Get().Frame(1.0f / 60.0f);
    Rgba behind = At(snap->image, cam->WorldToScreenPoint({0, 0.5f, -0.5f}));
    EXPECT_NEAR(behind.r, behind.g, 3);
}

TEST_P(RenderE2E, ScreenCamerasTextAndOverlaysReadBackFromTheScreen) {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->transform()->SetPosition({0, 0, -4});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->isMain = true;
    cam->clearColor = Color(0, 0, 0, 1);
    GameObject* caption = GameObject::Create("Caption");
    auto* text = caption->AddComponent<TextMesh>();
    text->text = "HI";
    text->characterSize = 1.5f;
    text->color = Color(1, 1, 0, 1);
    bool overlayRan = false;
    int id = Renderer::Get().AddOverlay([&](int w, int h) {
        overlayRan = w == 320 && h == 240;
    });
    Runtime::Get().Frame(1.0f / 60.0f);
    Renderer::Get().RemoveOverlay(id);
    EXPECT_TRUE(overlayRan);
    PixelImage screen = Renderer::Get().ReadScreenPixels();
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 240);
    // Yellow text in the middle of a black screen, readable from the front.
    int yellow = 0;
    for (int y = 80; y < 160; ++y)
        for (int x = 100; x < 220; ++x) {
            const uint8_t* p = screen.PixelFromBottom(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] < 60) ++yellow;
        }
    EXPECT_GT(yellow, 300);
    Rgba corner = At(screen, {3, 3, 0});
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    // The letters stand the right way round: in an "L" the ink of the lowest rows lies right of the stem's.
    text->text = "L";
    Runtime::Get().Frame(1.0f / 60.0f);
    PixelImage l = Renderer::Get().ReadScreenPixels();
    int lowest = -1, highest = -1;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            if (l.PixelFromBottom(x, y)[0] > 200) {
                if (lowest < 0) lowest = y;
                highest = y;
            }
    ASSERT_GT(highest - lowest, 20);
    auto inkCentre = [&](int y) {
        double sum = 0;
        int n = 0;
        for (int x = 0; x < l.width; ++x)
            if (l.PixelFromBottom(x, y)[0] > 200) sum += x, ++n;
        return n ? sum / n : 0.0;
    };
    EXPECT_GT(inkCentre(lowest + 2), inkCentre(highest - 2) + 10);
    Save(screen, GetParam() ? "render_e2e_screen_es.png" : "render_e2e_screen.png");
}

INSTANTIATE_TEST_SUITE_P(Contexts, RenderE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "GLES3" : "GL33"; });

// The screen cameras drawn at a smaller size and scaled up, under a sky, graded by a post-processing volume;
// and the loading screen drawn between frames.
TEST_P(RenderE2E, SmallerPictureScaledUpUnderTheSky) {
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 1, -5});
    camGo->transform()->LookAt({0, 1, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->isMain = true;
    Solid("Box", "box", {1, 1, 1}, {0, 1, 0}, Color(0.9f, 0.1f, 0.1f, 1));
    Material::Find("Box")->unlit = true;

    Renderer::Get().SetRenderResolution(160, 120);
    Runtime::Get().Frame(1.0f / 60.0f);
    const PixelImage scene = Renderer::Get().ReadScenePixels();
    EXPECT_EQ(scene.width, 160);
    EXPECT_EQ(scene.height, 120);
    EXPECT_EQ(Renderer::Get().sceneWidthLastFrame, 160);
    const PixelImage screen = Renderer::Get().ReadScreenPixels();
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 240);
    const Rgba middle = At(screen, {160, 120, 0});
    EXPECT_GT(middle.r, 200) << "the box fills the middle of the scaled-up picture";
    EXPECT_LT(middle.g, 60);
    const Rgba top = At(screen, {20, 230, 0}), horizon = At(screen, {20, 125, 0}), below = At(screen, {20, 20, 0});
    EXPECT_LT(top.r, horizon.r) << "the sky darkens toward the zenith";
    EXPECT_GT(top.b, top.r);
    EXPECT_NE(below.g, horizon.g) << "and turns to ground below the horizon";

    // A volume grades the picture: full desaturation makes the red box grey.
    GameObject* fx = GameObject::Create("PostProcessing");
    auto* volume = fx->AddComponent<PostProcessVolume>();
    volume->saturation = 0;
    volume->vignette = 0;
    volume->contrast = 1;
    Renderer::Get().SetRenderResolution(0, 0);
    Runtime::Get().Frame(1.0f / 60.0f);
    const Rgba grey = At(Renderer::Get().ReadScreenPixels(), {160, 120, 0});
    EXPECT_NEAR(grey.r, grey.g, 3);
    cam->allowPostProcessing = false;
    Runtime::Get().Frame(1.0f / 60.0f);
    EXPECT_GT(At(Renderer::Get().ReadScreenPixels(), {160, 120, 0}).r, 200) << "a camera may refuse the effects";

    Renderer::Get().DrawLoadingScreen(0.5f);
    const PixelImage loading = Renderer::Get().ReadScreenPixels();
    // Ten blocks across the middle at 18 % of the height: the first half filled, the rest not.
    const float u = 240 / 14.0f, gap = u * 0.25f, x0 = (320 - (10 * u + 9 * gap)) * 0.5f, y = 240 * 0.18f + u * 0.5f;
    const Rgba filled = At(loading, {x0 + u * 0.5f, y, 0}), empty = At(loading, {x0 + 9 * (u + gap) + u * 0.5f, y, 0});
    EXPECT_GT(filled.r, 150);
    EXPECT_LT(empty.r, 120);
}

// Rows of boxes in a few materials, some mirrored, some not receiving shadows, two see-through ones and a
// two-part mesh, under a soft shadow: drawn by instanced calls the picture is the one drawn box by box, and the
// calls grow with materials, not boxes.
TEST_P(RenderE2E, InstancedFrameEqualsTheFrameDrawnOneByOne) {
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 6, -9});
    camGo->transform()->LookAt({0, 0, 0});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->clearColor = Color(0.1f, 0.2f, 0.5f, 1);
    cam->targetTexture = RenderTexture::GetTemporary(240, 180, 24);
    auto* snap = camGo->AddComponent<Snapshot>();
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetRotation(LookRotation(Vec3(0.4f, -1, 0.5f)));
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;

    Material::Register(std::make_shared<Material>("Red", Color(0.9f, 0.15f, 0.1f, 1)));
    Material::Register(std::make_shared<Material>("Blue", Color(0.1f, 0.2f, 0.9f, 1)));
    Material::Register(std::make_shared<Material>("Mist", Color(0.9f, 0.9f, 0.9f, 0.5f)));
    Solid("Ground", "plane", {20, 0, 20}, {0, 0, 0}, Color(0.6f, 0.6f, 0.6f, 1));
    struct Box {
        Vec3 at;
        const char* material;
        bool mirrored, receives;
    };
    std::vector<Box> boxes;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 6; ++x)
            boxes.push_back({{x * 1.3f - 3.25f, 0.4f, z * 1.3f - 1.5f}, (x + z) % 3 == 0 ? "Blue" : "Red", x == 5,
                             !(z == 3 && x < 2)});
    boxes.push_back({{-1, 1.0f, -5}, "Mist", false, true});
    boxes.push_back({{1, 1.0f, -5}, "Mist", false, true});
    for (size_t i = 0; i < boxes.size(); ++i) {
        GameObject* go = GameObject::Create("Box " + std::to_string(i));
        go->transform()->SetPosition(boxes[i].at);
        go->transform()->SetLocalScale({boxes[i].mirrored ? -0.8f : 0.8f, 0.8f, 0.8f});
        go->AddComponent<MeshFilter>()->meshName = "box";
        auto* r = go->AddComponent<MeshRenderer>();
        r->materialNames = {boxes[i].material};
        r->receiveShadows = boxes[i].receives;
    }
    // A box with a cone on it, in red and blue: two parts of one mesh.
    GameObject* two = GameObject::Create("Two parts");
    two->transform()->SetPosition({3.5f, 0.5f, 3});
    two->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Combine(
        {{Mesh::SharedPrimitive("box"), 0, Mat4(1)},
         {Mesh::SharedPrimitive("cone"), 0, glm::translate(Mat4(1), Vec3(0, 1, 0))}},
        false));
    two->AddComponent<MeshRenderer>()->materialNames = {"Red", "Blue"};

    Renderer::Get().instancing = true;
    Runtime::Get().Frame(1.0f / 60.0f);
    const PixelImage instanced = snap->image;
    const int instancedCalls = Renderer::Get().drawCallsLastFrame;
    Renderer::Get().instancing = false;
    Runtime::Get().Frame(1.0f / 60.0f);
    const PixelImage single = snap->image;
    const int singleCalls = Renderer::Get().drawCallsLastFrame;
    Renderer::Get().instancing = true;
    Save(instanced, GetParam() ? "render_e2e_instanced_es.png" : "render_e2e_instanced.png");

    ASSERT_EQ(instanced.width, 240);
    ASSERT_EQ(single.rgba.size(), instanced.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < single.rgba.size(); ++i) differing += single.rgba[i] != instanced.rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // Boxes, ground and two-part mesh one by one, in the view and in the shadow pass (the mist casts none).
    EXPECT_EQ(singleCalls, 26 + 1 + 2 + 24 + 1 + 2);
    // In the view: ground; red plain, mirrored and shadowless; blue plain, mirrored and shadowless; the mist;
    // the two parts. In the shadow pass: the box, the plane and the two parts.
    EXPECT_EQ(instancedCalls, 1 + 3 + 3 + 1 + 2 + 1 + 1 + 2);

    // The picture is the scene: each box shows its material's colour, mirrored ones too.
    for (size_t i = 0; i + 2 < boxes.size(); ++i) {
        const Rgba c = At(instanced, cam->WorldToScreenPoint(boxes[i].at + Vec3(0, 0.4f, 0)));
        if (std::string(boxes[i].material) == "Red") EXPECT_GT(c.r, c.b + 60) << "box " << i;
        else EXPECT_GT(c.b, c.r + 60) << "box " << i;
    }
}
