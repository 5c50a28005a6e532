#include "tests/scenario/construction/MapFixture.h"

#include <filesystem>
#include <system_error>

#include "app/Setup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/construction/CameraOrbitApi.h"
#include "game/ui/Tutorial.h"

using namespace engine;

void MapScene::StartMap(const std::string& mode, int level, const std::string& lang) {
    Runtime::Get().Shutdown();
    Time::Reset();
    Input::Reset();
    static bool registered = false;
    if (!registered) {
        rigsmith::RegisterEverything();
        registered = true;
    }
    AppOptions o;
    o.headless = headless;
    o.frameDt = frameDt;
    o.scene = "Map";
    o.mode = mode;
    o.level = level;
    o.lang = lang;
    o.dataDir = DataFolder::UseTemporary();
    dataDir = o.dataDir;
    o.resourcesDir = resourcesDir;
    o.windowWidth = 1280;
    o.windowHeight = 720;
    app = std::make_unique<App>(o);
    // Every time the game scene is loaded (the first time, and again as the menu's play button loads it), before
    // anything in it starts.
    SceneManager::RemoveSceneLoaded(skipTutorial_);
    skipTutorial_ = SceneManager::AddSceneLoaded([this](Scene&) {
        if (withTutorial) return;
        if (GameObject* root = GameObject::Find("GameRoot"))
            if (auto* tutorial = root->GetComponent<game::Tutorial>()) tutorial->SetEnabled(false);
    });
    ASSERT_TRUE(app->Init());
    Screen::width = 1280;
    Screen::height = 720;
    Frames(2);
    ASSERT_NE(building(), nullptr);
    ASSERT_NE(ui(), nullptr);
    ASSERT_FALSE(building()->listBlocks.empty());
    // A view from the front right, so the core's top, front and right faces are all in sight.
    LookFrom({7.0f, 6.0f, -9.0f});
    // Park the pointer over the scene, away from the palette strip.
    Input::InjectMouseMove(pointer);
    Frames(1);
}

void MapScene::TearDown() {
    SceneManager::RemoveSceneLoaded(skipTutorial_);
    skipTutorial_ = -1;
    app.reset();
    Runtime::Get().Shutdown();
    Input::Reset();
    // The app has closed the log and the preference store in it by now.
    if (!dataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        dataDir.clear();
    }
}

void MapScene::Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
}

void MapScene::Seconds(float s) {
    const double end = Time::time + s;
    while (Time::time < end) app->Frame();
}

Vec2 MapScene::ScreenOf(const Vec3& world) const {
    Vec3 p = Camera::Main()->WorldToScreenPoint(world);
    return {p.x, p.y};
}

Vec2 MapScene::EmptyStripPoint() const {
    const float strip = static_cast<float>(Screen::width) / 8.0f;
    auto taken = [](Vec2 p, bool dragsCount) {
        for (const RaycastResult& r : EventSystem::Get().RaycastAll(p)) {
            GameObject* go = r.gameObject.Get();
            if (ExecuteEvents::GetEventHandler<IPointerDownHandler>(go) ||
                ExecuteEvents::GetEventHandler<IPointerClickHandler>(go))
                return true;
            if (dragsCount && ExecuteEvents::GetEventHandler<IDragHandler>(go)) return true;
        }
        return false;
    };
    // Rather the strip's bare background; else a spot that only scrolls the palette.
    for (bool dragsCount : {true, false})
        for (float k : {0.9f, 0.5f, 0.1f})
            for (float x = static_cast<float>(Screen::width) - 4; x > 0; x -= 8)
                if (!taken({x, strip * k}, dragsCount)) return {x, strip * k};
    ADD_FAILURE() << "every spot of the palette strip takes the pointer";
    return {static_cast<float>(Screen::width) / 2, strip / 2};
}

game::ConnectionPoints* MapScene::PlaceBlock(const std::string& name, const Vec3& surface,
                                             const std::function<void(GameObject*)>& made) {
    const size_t before = building()->listBlocks.size();
    building()->ChangeNameBlock(name);
    Input::InjectPointer(PointerAction::Down, EmptyStripPoint());
    Frames(1);
    pointer = ScreenOf(surface);
    Input::InjectMouseMove(pointer);  // dragged out: the block is made
    Frames(1);
    if (made && building()->createBlock) made(building()->createBlock->gameObject());
    Frames(1);  // the new target's free points are found
    // Nudged so the pointer differs from where the last search happened: the nearest point is then taken.
    const Vec3 last = building()->lastPosMouse;
    pointer += Vec2(last.x == pointer.x + 1 && last.y == pointer.y ? 2.0f : 1.0f, 0.0f);
    Input::InjectMouseMove(pointer);
    Frames(1);
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);
    if (building()->listBlocks.size() == before) return nullptr;
    return building()->listBlocks.back().Get();
}

void MapScene::Tap(const Vec3& world) {
    pointer = ScreenOf(world);
    Input::InjectPointer(PointerAction::Down, pointer);
    Frames(1);
    Input::InjectPointer(PointerAction::Up, pointer);
    Frames(1);
}

void MapScene::PressSpace() {
    Input::InjectKey(KeyCode::Space, true);
    Frames(1);
    Input::InjectKey(KeyCode::Space, false);
    Frames(1);
}

void MapScene::LookFrom(const Vec3& eye, const Vec3& target) {
    // A fixed view: the orbit camera would slide the camera back onto its rig.
    if (auto* orbit = building()->GetComponent<game::CameraOrbitApi>()) orbit->SetEnabled(false);
    Transform* cam = Camera::Main()->transform();
    cam->SetPosition(eye);
    cam->SetRotation(LookRotation(target - eye));
}
