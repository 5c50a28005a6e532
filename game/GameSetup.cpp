/*
 * Connects the game to the engine: it registers the game's component types, checks their contracts
 * and adds the start function that the app runs as its game layer. StartGame checks first, then
 * turns command options into stored preferences, and finally registers the machine sections. It
 * does not call RegisterGameComponents, so the types have to be registered separately.
 */
#include "game/GameSetup.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Physics.h"
#include "game/blocks/Arrow.h"
#include "game/blocks/FlyingControl.h"
#include "game/blocks/MechanicalControl.h"
#include "game/blocks/Spring.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WeaponryControl.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/Bomb.h"
#include "game/construction/Building.h"
#include "game/construction/Burning.h"
#include "game/construction/ConnectionPoints.h"
#include "game/construction/MachineState.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/input/VirtualJoystick.h"
#include "game/localization/Localization.h"
#include "game/persistence/PersistenceSetup.h"
#include "game/world/MapObjectApis.h"
#include "game/menu/Menu.h"
#include "game/menu/OptionsGame.h"
#include "game/persistence/SaveLoadData.h"
#include "game/services/Services.h"
#include "game/ui/GameScreen.h"
#include "game/ui/UIgame.h"
#include "game/world/Mission.h"

namespace game {

// Types listed here are registered directly; the Register functions at the end bring in those of
// their own modules.
void RegisterGameComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ConnectionPoints>();
    ComponentRegistry::Register<Building>();
    ComponentRegistry::Register<UIgame>();
    ComponentRegistry::Register<WheelControl>();
    ComponentRegistry::Register<SteeringHinge>();
    ComponentRegistry::Register<FlyingControl>();
    ComponentRegistry::Register<MechanicalControl>();
    ComponentRegistry::Register<WeaponryControl>();
    ComponentRegistry::Register<Spring>();
    ComponentRegistry::Register<Brace>();
    ComponentRegistry::Register<Bomb>();
    ComponentRegistry::Register<Burning>();
    ComponentRegistry::Register<Arrow>();
    ComponentRegistry::Register<ButtonControl>();
    ComponentRegistry::Register<ButtonInput>();
    ComponentRegistry::Register<VirtualJoystick>();
    ComponentRegistry::Register<SaveLoadData>();
    RegisterGameScreen();
    RegisterPersistence();
    RegisterLocalization();
    RegisterWorld();
    RegisterMenu();
    RegisterOptionsGame();
    RegisterServices();
}

// Joins the three contract tables into one list. A further table has to be appended here, or
// StartGame will not check it.
std::vector<ComponentContract> GameComponentContracts() {
    std::vector<ComponentContract> all(std::begin(kConstructionContracts), std::end(kConstructionContracts));
    all.insert(all.end(), std::begin(kBlockContracts), std::end(kBlockContracts));
    all.insert(all.end(), std::begin(kWorldContracts), std::end(kWorldContracts));
    return all;
}

std::vector<std::string> CheckGameComponents() { return CheckComponentContracts(GameComponentContracts()); }

namespace {

// Every machine is jointed for this many solver iterations; fewer let long machines sag and motors lag. The
// options component sets it again once it exists.
constexpr int kSolverIterations = 50;

bool StartGame(engine::App& app) {
    using engine::Log;
    // A type that breaks its lookup would only ever show as a behaviour that silently never happens.
    const std::vector<std::string> faults = CheckGameComponents();
    // Logs all faults before giving up, so one run shows the full list. Returning false at this
    // point leaves the stored preferences untouched.
    for (const std::string& f : faults) Log::Error("GameSetup", f);
    if (!faults.empty()) return false;
    engine::Physics::SetDefaultSolverIterations(kSolverIterations);
    const engine::AppOptions& o = app.options();
    const std::string modeKey(keys::modeGame);
    // The choice is stored as 1 for sandbox and 0 for campaign. An unknown mode only warns and
    // keeps what was stored, and it also skips the Map default below, which applies when no mode
    // was given.
    if (o.mode == "campaign" || o.mode == "sandbox") {
        PlayerPrefsSafe::SetInt(modeKey, o.mode == "sandbox" ? 1 : 0);
    } else if (!o.mode.empty()) {
        Log::Warning("App", "unknown --mode " + o.mode + "; use campaign or sandbox");
    } else if (o.scene == "Map" && !PlayerPrefsSafe::HasKey(modeKey)) {
        // Started straight on the game with nothing chosen yet in the menu: the free map.
        PlayerPrefsSafe::SetInt(modeKey, 1);
    }
    // StoreLangCode both stores the code and reports whether it was known; the emptiness test
    // comes first so that a missing option neither changes the language nor warns.
    if (!o.lang.empty() && !Localization::StoreLangCode(o.lang))
        Log::Warning("App", "unknown --lang " + o.lang + "; use en, ru, pt, ja or fr");
    // Level 0 is a valid choice; a negative value means none was given and keeps the stored
    // mission.
    if (o.level >= 0) PlayerPrefsSafe::SetInt(std::string(keys::mission), o.level);
    RegisterMachineStateSection();
    RegisterMachineSettingsSection();
    return true;
}

}  // namespace

// Only hands StartGame over; the app passes itself in when it starts the layer.
void RegisterGameLayer() { engine::App::AddLayer({"game", StartGame, {}, 1000}); }

}  // namespace game
