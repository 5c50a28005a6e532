#pragma once
// A screen canvas of 800 x 600 on an 800 x 600 screen (one canvas unit = one pixel) and helpers to place
// rectangles and drive the pointer through the real input queue and frame.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayer.h"

namespace uitest {

using namespace engine;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Input::Reset();
        EventSystem::Get().Reset();
        RegisterUiComponents();
        EventSystem::Install();
        Screen::width = 800;
        Screen::height = 600;
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvas->referenceResolution = {800, 600};
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        Input::Reset();
        EventSystem::Get().Reset();
        Screen::width = 1280;
        Screen::height = 720;
    }

    // A rectangle anchored at `anchor` of its parent (default: the canvas), its pivot at its centre.
    RectTransform* MakeRect(const std::string& name, Vec2 size, Vec2 pos, Transform* parent = nullptr,
                            Vec2 anchor = {0.5f, 0.5f}) {
        GameObject* go = GameObject::Create(name, parent ? parent : canvasObject->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchor);
        rt->SetAnchorMax(anchor);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    Image* MakeImage(const std::string& name, Vec2 size, Vec2 pos, Transform* parent = nullptr) {
        return MakeRect(name, size, pos, parent)->gameObject()->AddComponent<Image>();
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) Runtime::Get().Frame(1.0f / 60.0f);
    }
    void Down(Vec2 p) {
        Input::InjectPointer(PointerAction::Down, p);
        Frame();
    }
    void Move(Vec2 p) {
        Input::InjectPointer(PointerAction::Move, p);
        Frame();
    }
    void Up(Vec2 p) {
        Input::InjectPointer(PointerAction::Up, p);
        Frame();
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace uitest
