// Components the rules find by type name must implement the interface their callers use; the game checks every
// registered type at start-up and refuses to start when one does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Setup.h"
#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/platform/DataFolder.h"
#include "game/GameSetup.h"
#include "game/blocks/BlockControl.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/construction/Collaborators.h"
#include "game/construction/ConnectionPoints.h"

using namespace game;

namespace {

// Every component type registered the way the game registers them: the engine's during start-up.
void StartHeadless() {
    static bool registered = false;
    if (!registered) {
        rigsmith::RegisterEverything();
        registered = true;
    }
    engine::AppOptions o;
    o.headless = true;
    o.scene = "Map";
    o.dataDir = engine::DataFolder::UseTemporary();
    o.resourcesDir = RIGSMITH_RESOURCES;
    engine::App app(o);
    ASSERT_TRUE(app.Init()) << "the start-up check found a fault (see the log)";
}

}  // namespace

TEST(ComponentContracts, EveryRegisteredTypeKeepsTheLookupsItIsNamedIn) {
    StartHeadless();
    const std::vector<std::string> names = engine::ComponentRegistry::Names();
    for (const char* expected : {"ConnectionPoints", "Building", "Spring", "WheelControl", "MechanicalControl",
                                 "Rigidbody", "Image"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    EXPECT_EQ(CheckGameComponents(), std::vector<std::string>{});
    // Each looked-up name that is registered is checked against its interface.
    for (const ComponentContract& k : GameComponentContracts()) {
        if (!engine::ComponentRegistry::Has(std::string(k.typeName))) continue;
        std::unique_ptr<engine::Component> c(engine::ComponentRegistry::Create(std::string(k.typeName)));
        ASSERT_NE(c, nullptr) << k.typeName;
        EXPECT_TRUE(k.implements(*c)) << k.typeName << " as " << k.apiName;
    }
    // The names still to come are declared, so their types are checked the day they are registered.
    std::vector<std::string_view> declared;
    for (const ComponentContract& k : GameComponentContracts()) declared.push_back(k.typeName);
    for (std::string_view later : {"Brace", "Bomb", "Burning"})
        EXPECT_NE(std::find(declared.begin(), declared.end(), later), declared.end()) << later;
}

TEST(ComponentContracts, ATypeThatDoesNotImplementItsInterfaceIsNamed) {
    StartHeadless();
    // A plain block component declared as a paired end: the check says which type, which interface and what to do.
    constexpr NamedComponent<PairedEndApi> wrong{"ConnectionPoints", "PairedEndApi"};
    const ComponentContract table[] = {ContractOf(wrong), ContractOf(kSpringEnd), ContractOf(kBomb)};
    const std::vector<std::string> faults = CheckComponentContracts(table);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("ConnectionPoints"), std::string::npos);
    EXPECT_NE(faults[0].find("derive ConnectionPoints from PairedEndApi"), std::string::npos);

    // A lookup that meets such a component says so in the log instead of skipping its step without a word.
    engine::LogCapture log;
    auto* go = engine::GameObject::Create("block");
    go->AddComponent<ConnectionPoints>();
    EXPECT_EQ(FindNamed(go, wrong), nullptr);
    EXPECT_EQ(FindNamed(go, wrong), nullptr);
    const auto reported = std::count_if(log.lines().begin(), log.lines().end(), [](const auto& line) {
        return line.message.find("ConnectionPoints is looked up as PairedEndApi") != std::string::npos;
    });
    EXPECT_EQ(reported, 1) << "once per name";
    engine::Runtime::Get().Shutdown();
}

TEST(ComponentContracts, TheEditorAndTheProtocolFindTheirComponents) {
    auto* go = engine::GameObject::Create("spring end");
    auto* spring = go->AddComponent<Spring>();
    auto* mech = go->AddComponent<MechanicalControl>();
    EXPECT_EQ(FindNamed(go, kSpringEnd), static_cast<PairedEndApi*>(spring));
    EXPECT_TRUE(HasNamed(go, kSpringEnd));
    EXPECT_FALSE(HasNamed(go, kBraceEnd));
    EXPECT_EQ(FindNamed(go, kBraceEnd), nullptr);
    EXPECT_EQ(FindControl(go), static_cast<BlockControlApi*>(mech));
    EXPECT_EQ(BlockControl::Find(go), static_cast<BlockControl*>(mech));
    EXPECT_EQ(FindNamed(nullptr, kSpringEnd), nullptr);
    engine::Runtime::Get().Shutdown();
}
