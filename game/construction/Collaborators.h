#pragma once
// What the editor and the assembly ask of components that are built on top of them (block behaviours, the
// level, the camera, the control input, the game screen's gizmo, adverts). Those components derive from these
// bases; the editor finds them by their type names where the order matters and skips a step when a block or
// the scene carries none.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/construction/ComponentContract.h"

namespace game {

// The one control component a functional block carries (wheels, steering, flight, mechanics, weapons).
class BlockControlApi : public engine::Component {
public:
    virtual void SetWork(bool work) = 0;  // play state on or off
    virtual void GetSettingBlock() = 0;   // describe the block's settings to the settings panel
};

// Spring and brace ends, placed in pairs.
class PairedEndApi : public engine::Component {
public:
    virtual void SetFirtsPoint(bool first) = 0;
    virtual void SetAttachmentPoint(engine::Transform* partner) = 0;
    virtual void CreateFixedJoint() {}
    virtual void DestFixedJoint() {}
};

class BombApi : public engine::Component {
public:
    virtual void DefaultBomb() = 0;
};

class BurningApi : public engine::Component {
public:
    virtual void DefaultBlock() = 0;
};

// The level controller.
class MissionApi : public engine::Component {
public:
    virtual void TaskOff() = 0;         // hide the task texts
    virtual void DefaultObjects() = 0;  // every map object back to its start state
    // The objective counters and the level files, for the game screen's progress and results.
    virtual int32_t GetBeamCount() const { return 0; }
    virtual int32_t GetBeamCountCur() const { return 0; }
    virtual void SetBeamCountCur(int32_t) {}
    virtual void LoadLevel(int32_t) {}
    virtual int32_t LevelCount() const { return 0; }
};

// The orbit camera that shares the root object with the editor.
class CameraOrbitApi : public engine::Component {
public:
    engine::Ref<engine::Transform> pointTarget;
    bool cameraMove = true;
};

// The control input of the game scene.
class ButtonControlApi : public engine::Component {
public:
    static inline engine::Ref<ButtonControlApi> scr;
    virtual engine::GameObject* MoveJoystickObject() = 0;  // the camera pan stick's scene object
};

// The move/rotate gizmo drawn on the selected block.
class RotationPointerApi : public engine::Component {
public:
    virtual void PointerOffOn(bool active) = 0;
};

// One arrow button of the gizmo (layer 11).
class EditButtonApi : public engine::Component {
public:
    virtual void PressButton() = 0;
};

// The advertising service; it may do nothing at all.
class AdvertisingApi : public engine::Component {
public:
    static inline engine::Ref<AdvertisingApi> AdsBuild;
    virtual void PrepareInterstitial() {}
    virtual void ShowInterstitial() {}
    virtual void PrepareRewardedVideo() {}
    virtual void ShowRewardedVideo() {}
};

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
// Not in the game yet: Bomb and Burning come with damage, fire and explosions; each must derive from the interface
// named here.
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
