// The loading screen: a scene that builds for longer than a few frames shows it, with the loader's progress up
// to the end; a quick one never does. Without a window the pictures are only counted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/app/LoadingScreen.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

using namespace engine;

TEST(LoadingScreen, ShowsOnlyForSlowLoadsAndEndsFull) {
    LoadingScreen::Install();
    LoadingScreen::SetDrawForTests(true);
    SceneManager::Register("Quick", [] { GameObject::Create("Thing"); });
    SceneManager::Register("Slow", [] {
        for (int i = 1; i <= 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            SceneManager::ReportProgress(i * 0.2f);
        }
    });

    ASSERT_TRUE(SceneManager::LoadSceneNow("Quick"));
    EXPECT_EQ(LoadingScreen::framesShownLastLoad(), 0);

    ASSERT_TRUE(SceneManager::LoadSceneNow("Slow"));
    EXPECT_GE(LoadingScreen::framesShownLastLoad(), 3) << "progress 0.4, 0.6, 0.8 and the end";
    EXPECT_EQ(LoadingScreen::lastProgressShown(), 1.0f);

    LoadingScreen::SetDrawForTests(false);
    LoadingScreen::Uninstall();
    Runtime::Get().Shutdown();
}
