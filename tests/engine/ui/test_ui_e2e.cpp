// A panel with Latin, Cyrillic and Japanese labels drawn by the UI overlay into a real GL context (SDL's
// offscreen driver: Mesa without a display), then read back: every character must be drawn from a face that
// has it (no missing-glyph boxes) and leave ink on the screen. Desktop 3.3 core and ES 3.0 both run.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdlib>

#include "ScreenAccess.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Font.h"
#include "engine/resources/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/UiRenderer.h"
#include "tests/support/GlContext.h"

using namespace engine;

namespace {

class UiE2E : public ::testing::TestWithParam<bool> {  // true = OpenGL ES 3.0
protected:
    void SetUp() override {
        const bool es = GetParam();
        gl.Open(es, "ui test", kW, kH);
        if (HasFatalFailure() || IsSkipped()) return;
        Runtime::Get().Shutdown();
        Time::Reset();
        Input::Reset();
        Screen::width = kW;
        Screen::height = kH;
        ASSERT_TRUE(uitest::StartRendererGL());
        ASSERT_EQ(uitest::RendererIsGLES(), es);
        RegisterUiComponents();
        EventSystem::Install();
        UiRenderer::Install();
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        UiRenderer::Uninstall();
        uitest::StopRendererGL();
        gl.Close();
        Screen::width = 1280;
        Screen::height = 720;
    }

    Text* Label(Transform* parent, const std::string& text, float y) {
        GameObject* go = GameObject::Create("Label", parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({1, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetSizeDelta({-20, 40});
        rt->SetAnchoredPosition({0, y});
        auto* t = go->AddComponent<Text>();
        t->text = text;
        t->fontSize = 26;
        t->color = Color::White();
        t->alignment = TextAnchor::MiddleLeft;
        return t;
    }

    static constexpr int kW = 480, kH = 240;
    testsupport::GlContext gl;
};

int Brightness(const uitest::ScreenPixels& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
    const uint8_t* p = img.FromBottom(x, y);
    return (p[0] + p[1] + p[2]) / 3;
}

}  // namespace

TEST_P(UiE2E, PanelLabelsInThreeScriptsAreDrawnGlyphByGlyph) {
    uitest::MakeBlackCamera();

    GameObject* canvasObj = GameObject::Create("Canvas");
    auto* canvas = canvasObj->AddComponent<Canvas>();
    canvas->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    GameObject* panel = GameObject::Create("Panel", canvasObj->transform());
    auto* prt = panel->AddComponent<RectTransform>();
    prt->SetAnchorMin({0, 0});
    prt->SetAnchorMax({1, 1});
    prt->SetSizeDelta({-20, -20});
    prt->SetAnchoredPosition({0, 0});
    panel->AddComponent<engine::Image>()->color = {0.2f, 0.25f, 0.3f, 1};

    const std::string texts[3] = {"Build the machine!", "Собери машину, Ёж", "機械を組み立てる"};
    Text* labels[3];
    for (int i = 0; i < 3; ++i) labels[i] = Label(panel->transform(), texts[i], -10.0f - 50.0f * float(i));
    // A half-filled bar under the labels.
    GameObject* bar = GameObject::Create("Bar", panel->transform());
    auto* brt = bar->AddComponent<RectTransform>();
    brt->SetAnchorMin({0, 0});
    brt->SetAnchorMax({0, 0});
    brt->SetPivot({0, 0});
    brt->SetSizeDelta({200, 20});
    brt->SetAnchoredPosition({10, 10});  // screen x 20..220, y 20..40
    auto* fill = bar->AddComponent<engine::Image>();
    fill->color = {1, 0.9f, 0.1f, 1};
    fill->type = engine::Image::Type::Filled;
    fill->fillAmount = 0.5f;

    for (int i = 0; i < 3; ++i) Runtime::Get().Frame(1.0f / 60.0f);
    uitest::ScreenPixels screen = uitest::ReadScreen();
    ASSERT_EQ(screen.width, kW);
    ASSERT_EQ(screen.height, kH);
    if (const char* out = std::getenv("RIGSMITH_TEST_SCREENSHOT")) uitest::SavePng(screen, out);

    // The faces the labels were drawn from: the family first, Droid Sans Fallback for what it lacks.
    FT_Library ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    const std::string files[2] = {Font::FindFontFile(Text::kFamily), Font::FindFontFile("Droid Sans Fallback")};
    ASSERT_FALSE(files[0].empty());
    ASSERT_FALSE(files[1].empty()) << "Droid Sans Fallback is not installed";
    FT_Face faces[2] = {nullptr, nullptr};
    for (int f = 0; f < 2; ++f) ASSERT_EQ(FT_New_Face(ft, files[f].c_str(), 0, &faces[f]), 0) << files[f];

    for (int i = 0; i < 3; ++i) {
        TextLayout l = labels[i]->Layout();
        ASSERT_EQ(l.lineCount, 1) << texts[i];
        int drawn = 0;
        for (const TextGlyph& g : l.glyphs) {
            if (g.codepoint == ' ') continue;
            ASSERT_TRUE(g.found) << texts[i] << ": U+" << std::hex << uint32_t(g.codepoint) << " has no face";
            ASSERT_GE(g.face, 0);
            ASSERT_LT(g.face, 2);
            // Latin and Cyrillic come from the family itself, Japanese from the fallback.
            EXPECT_EQ(g.face, i == 2 ? 1 : 0) << texts[i] << ": U+" << std::hex << uint32_t(g.codepoint);
            EXPECT_NE(FT_Get_Char_Index(faces[g.face], g.codepoint), 0u)
                << texts[i] << ": U+" << std::hex << uint32_t(g.codepoint) << " is the missing-glyph box";
            // Ink inside the character's own cell on the screen.
            Vec3 a = labels[i]->transform()->TransformPoint({g.origin.x, g.origin.y - 6, 0});
            Vec3 b = labels[i]->transform()->TransformPoint({g.origin.x + g.advance, g.origin.y + l.ascender, 0});
            int ink = 0;
            for (int y = int(a.y); y <= int(b.y); ++y)
                for (int x = int(a.x); x <= int(b.x); ++x) ink += Brightness(screen, x, y) > 160 ? 1 : 0;
            EXPECT_GE(ink, 3) << texts[i] << ": U+" << std::hex << uint32_t(g.codepoint) << " left no ink";
            ++drawn;
        }
        int expected = 0;
        for (char32_t c : DecodeUtf8(std::string_view(texts[i]))) expected += c != ' ' ? 1 : 0;
        EXPECT_EQ(drawn, expected) << texts[i];
    }
    for (FT_Face f : faces) FT_Done_Face(f);
    FT_Done_FreeType(ft);

    // The panel is drawn where there is no text, over the camera's black; the bar is filled to its middle.
    const uint8_t* p = screen.FromBottom(kW - 30, 60);
    EXPECT_NEAR(p[0], 51, 3);
    EXPECT_NEAR(p[2], 77, 3);
    const uint8_t* filled = screen.FromBottom(60, 30);
    const uint8_t* empty = screen.FromBottom(180, 30);
    EXPECT_EQ(filled[0], 255);
    EXPECT_LT(filled[2], 40);
    EXPECT_NEAR(empty[0], 51, 3);
    EXPECT_GT(UiRenderer::batchesLastFrame, 0);
}

// A row of buttons (a panel and a label each), three icons of one size with pictures of their own, and a note
// drawn over one label: the panels share a call, so do the labels and the icons (layers of one array texture),
// the note stays over the label it covers, and the picture is the one drawn in plain draw order, each icon a
// texture of its own.
TEST_P(UiE2E, ButtonsOfOneTextureShareACallAndThePictureStaysTheSame) {
    uitest::MakeBlackCamera();
    GameObject* canvasObj = GameObject::Create("Canvas");
    canvasObj->AddComponent<Canvas>()->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    auto place = [&](GameObject* go, Vec2 pos, Vec2 size) {
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
    };
    for (int i = 0; i < 4; ++i) {
        GameObject* button = GameObject::Create("Button", canvasObj->transform());
        place(button, {10.0f + 115.0f * float(i), 150}, {105, 50});
        button->AddComponent<engine::Image>()->color = {0.2f, 0.3f, 0.6f, 1};
        GameObject* label = GameObject::Create("Label", button->transform());
        place(label, {8, 5}, {90, 40});
        auto* t = label->AddComponent<Text>();
        t->text = "Go " + std::to_string(i + 1);
        t->fontSize = 24;
        t->color = Color::White();
    }
    // Gradients drawn larger than their pixels: filtering between texels shows any difference of sampling.
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> px(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = &px[size_t(y * 16 + x) * 4];
                p[0] = uint8_t(x * 16 + i * 40);
                p[1] = uint8_t(y * 16);
                p[2] = uint8_t(i == 1 ? 255 - x * 16 : 90);
                p[3] = uint8_t(x == 0 || y == 15 ? 0 : 255);
            }
        GameObject* icon = GameObject::Create("Icon", canvasObj->transform());
        place(icon, {20.0f + 70.0f * float(i), 30}, {53, 47});
        icon->AddComponent<engine::Image>()->SetSprite(Sprite::Create(16, 16, std::move(px)));
    }
    GameObject* note = GameObject::Create("Note", canvasObj->transform());
    place(note, {240, 140}, {60, 60});  // over the third button's label
    note->AddComponent<engine::Image>()->color = {0.9f, 0.1f, 0.1f, 1};

    Runtime::Get().Frame(1.0f / 60.0f);
    const uitest::ScreenPixels joined = uitest::ReadScreen();
    const int joinedBatches = UiRenderer::batchesLastFrame;
    UiRenderer::joinBatches = false;
    Runtime::Get().Frame(1.0f / 60.0f);
    const uitest::ScreenPixels plain = uitest::ReadScreen();
    const int plainBatches = UiRenderer::batchesLastFrame;
    UiRenderer::joinBatches = true;

    EXPECT_EQ(plainBatches, 12);
    EXPECT_EQ(joinedBatches, 4);  // the panels, the labels, the icons, the note
    ASSERT_EQ(joined.rgba.size(), plain.rgba.size());
    EXPECT_TRUE(joined.rgba == plain.rgba);
    // The note covers the label under it; the labels left ink on their panels.
    const uint8_t* n = joined.FromBottom(270, 170);
    EXPECT_GT(n[0], 200);
    EXPECT_LT(n[2], 60);
    int ink = 0;
    for (int y = 155; y < 195; ++y)
        for (int x = 18; x < 108; ++x) ink += Brightness(joined, x, y) > 200 ? 1 : 0;
    EXPECT_GT(ink, 30);
    // Each icon shows its own picture: the middle one is the blue one.
    const uint8_t* first = joined.FromBottom(35, 53);
    const uint8_t* middle = joined.FromBottom(105, 53);
    EXPECT_GT(int(middle[2]) - int(first[2]), 60);
}

INSTANTIATE_TEST_SUITE_P(GL, UiE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ES3" : "Core33"; });
