#pragma once
// What the game screen asks of the saved-machine store: list the machines into the save/load panel once its panels
// are set up, and how many machine files it has written (the tutorial waits for one). SaveLoadData
// (game/persistence) implements it.
#include <cstdint>

#include "engine/core/Component.h"

namespace game {

class MachineListApi : public engine::Component {
public:
    virtual void ShowMachineList() = 0;
    // Machine files written since the scene started; a refused save or one still asking to overwrite adds none.
    virtual int32_t GetSavesWritten() const = 0;
};

}  // namespace game
