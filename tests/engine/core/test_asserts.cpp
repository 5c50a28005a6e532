// Mistakes in the code stop the run where they happen (engine/core/Assert.h); content faults are logged instead and
// are tested where files are read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Calls the runtime's frame from its own Update: a frame inside a frame.
class NestedFrame final : public Component {
    RIGSMITH_COMPONENT(NestedFrame)
public:
    void Update() override { Runtime::Get().Frame(0.02f); }
};

// Replaces the scene from its own Update instead of asking for it at the end of the frame.
class SceneSwitch final : public Component {
    RIGSMITH_COMPONENT(SceneSwitch)
public:
    void Update() override { SceneManager::LoadSceneNow("Other"); }
};

struct Misuse {
    const char* what;
    std::function<void()> call;
    const char* message;
};

}  // namespace

TEST(Asserts, ProgrammerMistakesStopTheRunNamingTheMistake) {
#if !RIGSMITH_ASSERTS
    GTEST_SKIP() << "asserts are off in this build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Misuse cases[] = {
        {"layer out of range", [] { GameObject::Create("block")->SetLayer(32); },
         "layer 32 on \"block\"; layers are 0..31"},
        {"negative layer", [] { GameObject::Create("block")->SetLayer(-1); }, "layers are 0..31"},
        {"handle of the wrong type", [] { (void)Ref<Transform>::FromId(GameObject::Create("block")->GetId()); },
         "a handle of the wrong type"},
        {"destroying a transform", [] { Destroy(GameObject::Create("block")->transform()); },
         "a Transform cannot be destroyed"},
        {"frame inside a frame",
         [] {
             GameObject::Create("block")->AddComponent<NestedFrame>();
             Runtime::Get().Frame(0.02f);
         },
         "called from inside a frame"},
        {"scene replaced inside a frame",
         [] {
             SceneManager::Register("Other", [] {});
             GameObject::Create("block")->AddComponent<SceneSwitch>();
             Runtime::Get().Frame(0.02f);
         },
         "LoadSceneNow\\(\"Other\"\\) inside a frame; use LoadScene"},
    };
    for (const Misuse& m : cases) EXPECT_DEATH(m.call(), m.message) << m.what;
}

TEST(Asserts, RightUseRunsOn) {
    GameObject* go = GameObject::Create("block");
    go->SetLayer(31);
    EXPECT_EQ(go->layer(), 31);
    const auto id = go->GetId();  // the object is gone after the frame: its id is kept, not read from it
    EXPECT_EQ(Ref<GameObject>::FromId(id).Get(), go);
    Destroy(go);
    Runtime::Get().Frame(0.02f);
    EXPECT_FALSE(Ref<GameObject>::FromId(id));
    Runtime::Get().Shutdown();
}
