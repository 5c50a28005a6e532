#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Png.h"
#include "engine/render/RenderLayer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class RenderWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Material::ClearCache();
        Material::textLoader = [this](const std::string& path) -> std::optional<std::string> {
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
        RegisterRenderComponents();
        Screen::width = 320;
        Screen::height = 240;
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        Renderer::Get().instancing = true;
        Material::textLoader = nullptr;
        Material::ClearCache();
        Screen::width = 1280;
        Screen::height = 720;
    }
    GameObject* Block(const std::string& name, const Vec3& pos, const std::string& material = "Wood") {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* f = go->AddComponent<MeshFilter>();
        f->meshName = "box";
        auto* r = go->AddComponent<MeshRenderer>();
        r->materialNames = {material};
        return go;
    }
    Camera* MakeCamera(const Vec3& pos) {
        GameObject* go = GameObject::Create("Camera");
        go->transform()->SetPosition(pos);
        return go->AddComponent<Camera>();
    }
    void Frame() { Runtime::Get().Frame(1.0f / 60.0f); }
    std::map<std::string, std::string> files = {
        {"Materials/Wood", R"({"_Color": [0.6, 0.4, 0.2]})"},
        {"Materials/Glass", R"({"_Color": "#80C0FF80", "_MainTex": "Sprites/glass"})"},
        {"Materials/Broken", R"({"_Color": "green"})"},
    };
};

// Listens on a camera's object like a screenshot component would.
class Grabber final : public Component, public CameraListener {
    RIGSMITH_COMPONENT(Grabber)
public:
    int renders = 0;
    PixelImage last;
    void OnPostRender(Camera& cam) override {
        ++renders;
        last = cam.targetTexture ? cam.targetTexture->ReadPixels() : PixelImage{};
    }
};

// Counts its calls; the one that goes first may add components or destroy a sibling in between.
class Meddler final : public Component, public CameraListener {
    RIGSMITH_COMPONENT(Meddler)
public:
    int pre = 0, post = 0;
    int addOnPre = 0;
    Ref<Component> destroyOnPost;
    void OnPreRender(Camera&) override {
        ++pre;
        for (int i = 0; i < addOnPre; ++i) gameObject()->AddComponent<Grabber>();
        addOnPre = 0;
    }
    void OnPostRender(Camera&) override {
        ++post;
        if (destroyOnPost) DestroyImmediate(destroyOnPost.Get());
    }
};

}  // namespace

TEST_F(RenderWorld, MaterialsComeFromTheirFiles) {
    auto wood = Material::Find("Wood");
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->color, Color(0.6f, 0.4f, 0.2f, 1));
    EXPECT_FALSE(wood->IsBlended());
    auto glass = Material::Find("Glass");
    ASSERT_TRUE(glass);
    EXPECT_NEAR(glass->color.b, 1.0f, 1e-6f);
    EXPECT_NEAR(glass->color.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(glass->texturePath, "Sprites/glass");
    EXPECT_TRUE(glass->IsBlended());
    EXPECT_EQ(Material::Find("Wood"), wood);  // cached

    LogCapture log;
    EXPECT_EQ(Material::Find("Broken"), nullptr);
    EXPECT_EQ(Material::Find("Missing"), nullptr);
    EXPECT_EQ(Material::Find("Missing"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);  // once per name
    std::string why;
    EXPECT_EQ(Material::FromJson("x", "{nope", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(RenderWorld, RenderersLoadFromFieldsAndKeepTheirOwnColours) {
    GameObject* go = GameObject::Create("Block");
    Component* f = go->AddComponentByName("MeshFilter");
    Component* r = go->AddComponentByName("MeshRenderer");
    ASSERT_TRUE(f && r);
    LoadFields(*f, Json{{"mesh", "cylinder"}, {"size", {1, 2, 1}}}, nullptr, {});
    LoadFields(*r, Json{{"material", "Wood"}}, nullptr, {});
    auto* filter = static_cast<MeshFilter*>(f);
    auto* renderer = static_cast<MeshRenderer*>(r);
    ASSERT_TRUE(filter->sharedMesh());
    EXPECT_NEAR(filter->sharedMesh()->bounds().size().y, 2.0f, 1e-5f);
    ASSERT_EQ(renderer->materialCount(), 1);
    EXPECT_EQ(renderer->sharedMaterial(), Material::Find("Wood"));

    GameObject* copy = Instantiate(go);
    auto* copyRenderer = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(copyRenderer->sharedMaterial(), Material::Find("Wood"));
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh(), filter->sharedMesh());

    // A colour change through material() is the renderer's own.
    copyRenderer->material()->color = Color::Red();
    EXPECT_EQ(copyRenderer->sharedMaterial()->color, Color::Red());
    EXPECT_EQ(renderer->sharedMaterial()->color, Color(0.6f, 0.4f, 0.2f, 1));
    EXPECT_EQ(Material::Find("Wood")->color, Color(0.6f, 0.4f, 0.2f, 1));

    // A missing material draws in the default grey.
    LogCapture log;
    renderer->materialNames = {"Nowhere"};
    EXPECT_EQ(renderer->sharedMaterial(), Material::Default());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(RenderWorld, NullRendererCountsDrawCallsAndServesTargets) {
    Renderer::Get().instancing = false;  // a call per mesh part: the count shows what was culled
    Camera* cam = MakeCamera({0, 0, -10});
    cam->clearColor = Color(1, 0, 0, 1);
    for (int i = 0; i < 5; ++i) Block("b" + std::to_string(i), {i * 1.5f - 3, 0, 0});
    GameObject* behind = Block("behind", {0, 0, -20});
    GameObject* hidden = Block("hidden", {0, 1, 0});
    hidden->SetLayer(9);
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 6);  // not the one behind the camera
    cam->cullingMask = ~(1 << 9);
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 5);
    GameObject::Find("b0")->GetComponent<MeshRenderer>()->SetEnabled(false);
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 4);
    (void)behind;

    // Two materials on a two-part mesh: two draw calls; a third material without a sub-mesh adds none.
    GameObject* two = Block("two", {0, -1, 0});
    two->GetComponent<MeshFilter>()->SetSharedMesh(
        Mesh::Combine({{Mesh::SharedPrimitive("box"), 0, Mat4(1)}, {Mesh::SharedPrimitive("cone"), 0, Mat4(1)}}, false));
    two->GetComponent<MeshRenderer>()->materialNames = {"Wood", "Glass", "Wood"};
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 6);
    // Instanced, the four wooden boxes are one call; the two parts in their own materials one each.
    Renderer::Get().instancing = true;
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 3);
    // The renderer follows its object's filter as it goes and another comes.
    DestroyImmediate(two->GetComponent<MeshFilter>());
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 1);
    auto* cone = two->AddComponent<MeshFilter>();
    cone->meshName = "cone";
    Frame();
    EXPECT_EQ(two->GetComponent<MeshRenderer>()->meshFilter(), cone);
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 2);

    // A camera into a 200 x 200 target: its listener reads the target after it rendered, every frame.
    auto* grab = cam->gameObject()->AddComponent<Grabber>();
    cam->targetTexture = RenderTexture::GetTemporary(200, 200, 16);
    Frame();
    EXPECT_EQ(grab->renders, 1);
    ASSERT_EQ(grab->last.width, 200);
    ASSERT_EQ(grab->last.height, 200);
    ASSERT_EQ(grab->last.rgba.size(), 200u * 200u * 4u);
    EXPECT_EQ(grab->last.rgba[0], 255);  // the clear colour: nothing is drawn headless
    EXPECT_EQ(grab->last.rgba[1], 0);
    int called = 0;
    int id = cam->AddPostRenderCallback([&](Camera& c) {
        ++called;
        c.SetEnabled(false);  // as a screenshot component does after its picture
    });
    Frame();
    Frame();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(grab->renders, 2);
    cam->RemovePostRenderCallback(id);
    RenderTexture::ReleaseTemporary(cam->targetTexture);
    EXPECT_EQ(cam->targetTexture, nullptr);
}

TEST_F(RenderWorld, ParticlesEmitAtTheirRateAndLiveTheirLifetime) {
    GameObject* go = GameObject::Create("Smoke");
    go->transform()->SetPosition({5, 0, 0});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->rateOverTime = 30;
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2;
    ps->angle = 20;
    ps->radius = 0.1f;
    ps->simulationSpace = ParticleSpace::World;
    EXPECT_TRUE(ps->isPlaying());
    for (int i = 0; i < 15; ++i) Frame();  // 0.25 s
    EXPECT_NEAR(ps->particleCount(), 30 * 0.25f, 1.0f);
    for (int i = 0; i < 45; ++i) Frame();  // 1 s: steady at rate × lifetime
    EXPECT_NEAR(ps->particleCount(), 30 * 0.5f, 1.0f);
    for (auto& p : ps->particles()) {
        Vec3 d = p.position - Vec3(5, 0, 0);
        EXPECT_LE(p.age, 0.5f);
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
        // Inside the cone along +Z: leaning out by at most its angle.
        EXPECT_GE(glm::dot(Normalized(p.velocity), Vec::forward), std::cos(glm::radians(20.0f)) - 1e-4f);
        EXPECT_GT(d.z, 0);
    }
    ps->Stop();
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(ps->particleCount(), 0);

    // Not looping: emission ends with the duration.
    ps->looping = false;
    ps->duration = 0.2f;
    ps->rateOverTime = 50;
    ps->Play();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(ps->particleCount(), 50 * 0.2f, 1.0f);
    EXPECT_FALSE(ps->isEmitting());

    // A sphere emits outwards from within its radius.
    ps->Clear();
    ps->shape = ParticleShape::Sphere;
    ps->radius = 1;
    ps->Emit(50);
    for (auto& p : ps->particles()) {
        EXPECT_LE(glm::length(p.position - Vec3(5, 0, 0)), 1.0f + 1e-4f);
        EXPECT_GT(glm::dot(p.velocity, p.position - Vec3(5, 0, 0)), -1e-4f);
    }
}

TEST_F(RenderWorld, BurstsGoOffOncePerCycleAndAnEffectShownAgainPlaysAgain) {
    // An explosion: one burst, no steady emission, shown by activating its object.
    GameObject* go = GameObject::Create("Blast");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->looping = false;
    ps->duration = 1;
    ps->rateOverTime = 0;
    ps->startLifetime = 0.5f;
    ps->bursts = {{0.0f, 40}, {0.2f, 10}};
    ps->sizeOverLifetime = 3;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        go->SetActive(true);
        EXPECT_TRUE(ps->isPlaying());
        Frame();
        EXPECT_EQ(ps->particleCount(), 40);
        for (int i = 0; i < 14; ++i) Frame();  // 0.25 s
        EXPECT_EQ(ps->particleCount(), 50);
        for (auto& p : ps->particles()) EXPECT_GT(p.size, ps->startSize) << "grown with age";
        for (int i = 0; i < 60; ++i) Frame();
        EXPECT_EQ(ps->particleCount(), 0);
        EXPECT_FALSE(ps->isPlaying()) << "a one-shot effect ends";
        // Hidden (as a reset does) and shown again: it plays from the start, not never again.
        go->SetActive(false);
        EXPECT_EQ(ps->particleCount(), 0);
    }

    // Looping: each cycle has its bursts, even when one step spans a wrap.
    ps->looping = true;
    ps->duration = 0.1f;
    ps->startLifetime = 10;
    ps->bursts = {{0.0f, 3}};
    go->SetActive(true);
    Frame();
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Simulate(0.35f);  // through the cycles starting at 0.1, 0.2 and 0.3
    EXPECT_EQ(ps->particleCount(), 12);
}

TEST(Png, EncodesAndDecodesRgba) {
    std::vector<uint8_t> px(3 * 2 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 10);
    std::vector<uint8_t> bytes = Png::Encode(px, 3, 2);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    auto back = Png::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, px);
    LogCapture log;
    EXPECT_TRUE(Png::Encode(px, 30, 20).empty());  // too few pixels
    EXPECT_FALSE(Png::Decode(px.data(), px.size()));
}

TEST(Text, FontsLayOutLatinCyrillicAndJapanese) {
    auto font = Font::Get("DejaVu Sans", 32);
    ASSERT_TRUE(font);
    EXPECT_GT(font->lineHeight(), 30);
    const Font::Glyph* a = font->GetGlyph(U'A');
    ASSERT_TRUE(a);
    EXPECT_GT(a->w, 10);
    EXPECT_TRUE(font->GetGlyph(U'Ж'));
    EXPECT_TRUE(font->GetGlyph(U'機'));  // from the fallback face
    Vec2 one = font->Measure("Hello"), two = font->Measure("Hello Hello");
    EXPECT_GT(two.x, 2 * one.x);
    Font::Layout wrapped = font->LayoutText("one two three four", 1, TextAlignment::Left, 1, 120);
    EXPECT_GE(wrapped.lines, 2);
    EXPECT_LE(wrapped.max.x - wrapped.min.x, 120.5f);
    EXPECT_EQ(DecodeUtf8("a\xD0\x96\xE6\xA9\x9F\xFF"), std::u32string(U"aЖ機\uFFFD"));
}

// The atlas of a size starts small and doubles as glyphs arrive; a glyph placed before it grew still reads its
// own pixels, and a layout made after the growth points into the bigger atlas.
TEST(Text, AFontAtlasGrowsAndKeepsItsGlyphs) {
    auto font = Font::Get("DejaVu Sans", 61);  // a size no other test asks for: a fresh atlas
    ASSERT_TRUE(font);
    EXPECT_LE(font->atlas()->width, 256) << "a size showing a few characters keeps a small atlas";
    const Font::Glyph* a = font->GetGlyph(U'A');
    ASSERT_TRUE(a && a->w > 0);
    const Font::Glyph firstA = *a;
    const auto pixelsOf = [&](const Font::Glyph& g) {
        std::vector<uint8_t> out;
        const Texture& t = *font->atlas();
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) out.push_back(t.pixels[static_cast<size_t>(y) * t.width + x]);
        return out;
    };
    const std::vector<uint8_t> before = pixelsOf(firstA);
    const uint64_t generation = font->generation();
    for (char32_t c = 0x410; c < 0x450; ++c) font->GetGlyph(c);  // Cyrillic: more than a small atlas holds
    for (char32_t c = U'a'; c <= U'z'; ++c) font->GetGlyph(c);
    EXPECT_GT(font->atlas()->width, 256);
    EXPECT_EQ(font->atlas()->height, font->atlas()->width);
    EXPECT_NE(font->generation(), generation) << "texts must lay out again";
    ASSERT_EQ(font->GetGlyph(U'A')->x, firstA.x);
    EXPECT_EQ(pixelsOf(firstA), before);
    Font::Layout l = font->LayoutText("A");
    ASSERT_EQ(l.quads.size(), 1u);
    const float side = static_cast<float>(font->atlas()->width);
    EXPECT_NEAR(l.quads[0].uvMin.x, firstA.x / side, 1e-6f);
    EXPECT_NEAR(l.quads[0].uvMax.x, (firstA.x + firstA.w) / side, 1e-6f);
}

// A size nobody holds or asks for is let go after a while (its atlas with it); one still held stays.
TEST(Text, AFontSizeNobodyUsesIsLetGo) {
    Time::Reset();
    std::weak_ptr<Font> dropped = Font::Get("DejaVu Sans", 57);
    std::shared_ptr<Font> held = Font::Get("DejaVu Sans", 59);
    Time::frameCount += 599;
    EXPECT_EQ(Font::Get("DejaVu Sans", 59), held);
    EXPECT_FALSE(dropped.expired()) << "asked for a moment ago";
    const size_t before = Font::CachedCount();
    Time::frameCount += 601;
    EXPECT_EQ(Font::Get("DejaVu Sans", 59), held);  // any request sweeps now and then
    EXPECT_TRUE(dropped.expired());
    EXPECT_LT(Font::CachedCount(), before);
    Time::Reset();
}

TEST_F(RenderWorld, TextMeshStandsOnItsAnchor) {
    GameObject* go = GameObject::Create("Caption");
    auto* t = go->AddComponent<TextMesh>();
    t->text = "Rigsmith";
    t->characterSize = 0.5f;
    ASSERT_FALSE(t->quads().empty());
    EXPECT_NEAR(t->localMin().x, -t->localMax().x, 1e-4f);
    EXPECT_NEAR(t->localMin().y, -t->localMax().y, 1e-4f);
    EXPECT_NEAR(t->localMax().y - t->localMin().y, 0.5f, 0.05f);
    t->anchor = TextAnchor::LowerLeft;
    t->quads();
    EXPECT_NEAR(t->localMin().x, 0, 1e-4f);
    EXPECT_NEAR(t->localMin().y, 0, 1e-4f);
    Camera* cam = MakeCamera({0, 0, -5});
    (void)cam;
    Frame();
    EXPECT_EQ(Renderer::Get().drawCallsLastFrame, 1);
}

TEST_F(RenderWorld, CameraListenersSurviveListenersChangingTheirObject) {
    Camera* cam = MakeCamera({0, 0, -10});
    Block("seen", {0, 0, 0});
    GameObject* go = cam->gameObject();
    auto* first = go->AddComponent<Meddler>();
    auto* second = go->AddComponent<Meddler>();
    Ref<Meddler> secondRef(second);
    // Enough new components to move the list mid-walk; they join from the next walk on.
    first->addOnPre = 64;
    first->destroyOnPost = secondRef;
    Frame();
    EXPECT_EQ(first->pre, 1);
    EXPECT_EQ(first->post, 1);
    EXPECT_FALSE(secondRef);  // destroyed before its turn: not called
    int grabbers = 0;
    for (auto& c : go->components())
        if (auto* g = dynamic_cast<Grabber*>(c.get())) {
            ++grabbers;
            EXPECT_EQ(g->renders, 1);  // the post-render walk, after the pre-render one added them
        }
    EXPECT_EQ(grabbers, 64);
    Frame();
    EXPECT_EQ(first->post, 2);
}
