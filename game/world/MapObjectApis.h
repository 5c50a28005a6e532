#pragma once
// What the level loader asks of the map objects built on top of it (destructible objects, soldiers, birds). Those
// components derive from these bases; the loader finds them by their type names (checked at start-up) and skips a
// step for an object that carries none.
#include "engine/core/Component.h"
#include "game/construction/ComponentContract.h"

namespace game {

class BeamApi : public engine::Component {
public:
    bool dontDestroy = false;
    virtual void DefaultObject() = 0;
};

class InfantryAIApi : public engine::Component {
public:
    bool NoMove = false;
    virtual void Default() = 0;
};

class AIBirdApi : public engine::Component {
public:
    float radius = 0;
    virtual void Default() = 0;
};

// Not in the game yet: the destructible objects, soldiers and birds; each must derive from the base named here.
inline constexpr NamedComponent<BeamApi> kBeam{"Beam", "BeamApi"};
inline constexpr NamedComponent<InfantryAIApi> kInfantryAI{"InfantryAI", "InfantryAIApi"};
inline constexpr NamedComponent<AIBirdApi> kAIBird{"AI_bird", "AIBirdApi"};

inline constexpr ComponentContract kWorldContracts[] = {ContractOf(kBeam), ContractOf(kInfantryAI), ContractOf(kAIBird)};

}  // namespace game
