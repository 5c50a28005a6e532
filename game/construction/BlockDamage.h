#pragma once
// What a block's behaviour does each time the block is hit. Implemented by WeaponryControl (a rocket or grenade
// goes off where it is); flight blocks join with their balloon's burst.
namespace game {

class BlockDamageApi {
public:
    virtual ~BlockDamageApi() = default;
    virtual void OnBlockDamaged() = 0;
};

}  // namespace game
