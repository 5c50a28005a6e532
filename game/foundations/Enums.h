#pragma once
// The game's shared enumerations. Their numbers are written to machine files and preferences, so they never
// change; new names only ever get new numbers.
#include <cstdint>

namespace game {

// Palette category of a block.
enum class BlockType : int32_t {
    Blocks = 0,
    Locomotion = 1,
    Mechanical = 2,
    Weaponry = 3,
    Flight = 4,
    Armour = 5,
    Core = 6,  // the cabin every machine grows from; never deleted, moving it moves the machine
};

// Which on-screen control button drives one input of a functional block. A value t in 1..8 is element t - 1 of
// the control buttons; None is an unbound input that always reads 0.
enum class TypeControl : int32_t {
    None = 0,
    btnForward = 1,
    btnBack = 2,
    btnLeft = 3,
    btnRight = 4,
    btnUse_1 = 5,
    btnUse_2 = 6,
    btnUse_3 = 7,
    btnUse_4 = 8,
};

// One of the four control sets a block can answer to.
enum class IdControl : int32_t { _1 = 0, _2 = 1, _3 = 2, _4 = 3 };

// The desktop key that also drives an on-screen button.
enum class ButtonPC : int32_t { Up = 0, Down = 1, Left = 2, Right = 3, W = 4, S = 5, A = 6, D = 7 };

// Index into the game screen's one-shot sound effects.
enum class TypeSnd : int32_t { InstallBlock = 0, ChangePoint = 1, DamageBlock = 2, LevelPassed = 3 };

// Which rewarded-advert placement an analytics event is about.
enum class TypeAds : int32_t { Menu = 0, Coins2x = 1 };

template <class E>
constexpr int32_t ToInt(E e) {
    return static_cast<int32_t>(e);
}

}  // namespace game
