#pragma once
// What the game screen asks of the saved-machine store once its panels are set up: list the machines into the
// save/load panel. SaveLoadData (game/persistence) implements it.
#include "engine/core/Component.h"

namespace game {

class MachineListApi : public engine::Component {
public:
    virtual void ShowMachineList() = 0;
};

}  // namespace game
