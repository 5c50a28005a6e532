#pragma once
// The components the editor, the assembly and the level find by type name, each bound to the interface it is used
// through; the game checks every row against the registered types at start-up (ComponentContract.h).
#include "game/construction/BlockControlApi.h"
#include "game/construction/BombApi.h"
#include "game/construction/BurningApi.h"
#include "game/construction/ComponentContract.h"
#include "game/construction/PairedEndApi.h"

namespace game {

// The components the editor and the assembly find on a block by type name, each with the interface they use it
// through. Every row is in kConstructionContracts, which the game checks at start-up.
inline constexpr NamedComponent<BlockControlApi> kControlComponents[] = {
    {"WheelControl", "BlockControlApi"},      {"SteeringHinge", "BlockControlApi"},
    {"FlyingControl", "BlockControlApi"},     {"MechanicalControl", "BlockControlApi"},
    {"WeaponryControl", "BlockControlApi"},
};  // in the order every lookup uses
inline constexpr NamedComponent<BlockControlApi> kFlyingControl = kControlComponents[2];
inline constexpr NamedComponent<PairedEndApi> kSpringEnd{"Spring", "PairedEndApi"};
inline constexpr NamedComponent<PairedEndApi> kBraceEnd{"Brace", "PairedEndApi"};
inline constexpr NamedComponent<BombApi> kBomb{"Bomb", "BombApi"};
inline constexpr NamedComponent<BurningApi> kBurning{"Burning", "BurningApi"};

inline constexpr ComponentContract kConstructionContracts[] = {
    ContractOf(kControlComponents[0]), ContractOf(kControlComponents[1]), ContractOf(kControlComponents[2]),
    ContractOf(kControlComponents[3]), ContractOf(kControlComponents[4]), ContractOf(kSpringEnd),
    ContractOf(kBraceEnd),             ContractOf(kBomb),                 ContractOf(kBurning),
};

// The first control component the block carries.
inline BlockControlApi* FindControl(const engine::GameObject* go) {
    for (auto named : kControlComponents)
        if (auto* c = FindNamed(go, named)) return c;
    return nullptr;
}

}  // namespace game
