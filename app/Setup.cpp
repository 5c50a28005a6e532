#include "app/Setup.h"

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#if RIGSMITH_HAS_GAME
#include "engine/core/Log.h"
#include "game/GameSetup.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/menu/Localization.h"
#endif

namespace rigsmith {

void RegisterEverything() {
    engine::RegisterEngineLayers();
#if RIGSMITH_HAS_GAME
    game::RegisterGameComponents();
    // --mode and --level stand in for the menu's choice: they are written where the menu would write them,
    // after the preference store is open and before the first scene starts.
    engine::App::AddLayer({"game",
                           [](engine::App& app) {
                               const auto& o = app.options();
                               if (o.mode == "campaign" || o.mode == "sandbox")
                                   game::PlayerPrefsSafe::SetInt(std::string(game::keys::modeGame),
                                                                 o.mode == "sandbox" ? 1 : 0);
                               else if (!o.mode.empty())
                                   engine::Log::Warning("App", "unknown --mode " + o.mode +
                                                                   "; use campaign or sandbox");
                               // Until the menu exists nobody has chosen a mode on a first start: the game
                               // opens on the free map.
                               else if (o.scene == "Map" && !game::PlayerPrefsSafe::HasKey(std::string(game::keys::modeGame)))
                                   game::PlayerPrefsSafe::SetInt(std::string(game::keys::modeGame), 1);
                               if (!o.lang.empty() && !game::Localization::StoreLangCode(o.lang))
                                   engine::Log::Warning("App", "unknown --lang " + o.lang +
                                                                   "; use en, ru, pt, ja or fr");
                               if (o.level >= 0)
                                   game::PlayerPrefsSafe::SetInt(std::string(game::keys::mission), o.level);
                               return true;
                           },
                           {}, 1000});
#endif
}

}  // namespace rigsmith
