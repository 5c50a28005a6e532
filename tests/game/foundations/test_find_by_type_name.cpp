/*
 * Looks up a component by type name through an interface and checks the outcomes: the component
 * itself for an implementer, null for an absent name or object, and a stop for a named component
 * not built on the interface.
 */
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/foundations/FindByTypeName.h"

using namespace engine;

namespace {
class ResetApi : public Component {
public:
    virtual void Reset() = 0;
};
class Bomb final : public ResetApi {
    RIGSMITH_COMPONENT(Bomb)
public:
    void Reset() override {}
};
// Named like an implementer but built on nothing: a mistake in the code, not in a file.
class Burning final : public Component {
    RIGSMITH_COMPONENT(Burning)
};
}  // namespace

TEST(FindByTypeName, FindsTheNamedComponentOnItsInterfaceAndStopsOnOneBuiltOnNothing) {
    GameObject* go = GameObject::Create("block");
    Bomb* bomb = go->AddComponent<Bomb>();
    go->AddComponent<Burning>();
    EXPECT_EQ(game::FindByTypeName<ResetApi>(go, "Bomb"), bomb);
    EXPECT_EQ(game::FindByTypeName<ResetApi>(go, "Spring"), nullptr);
    EXPECT_EQ(game::FindByTypeName<ResetApi>(nullptr, "Bomb"), nullptr);
    // HasTypeName goes by the name alone, so Burning is found here although the same name fails as
    // a ResetApi below.
    EXPECT_TRUE(game::HasTypeName(go, "Burning"));
#if RIGSMITH_ASSERTS
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs the call in a child process, so this test survives the stop.
    EXPECT_DEATH((void)game::FindByTypeName<ResetApi>(go, "Burning"),
                 "the component Burning is not built on the interface");
#endif
    Runtime::Get().Shutdown();
}
