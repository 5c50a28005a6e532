#pragma once
// The one settings protocol every functional block follows, whatever its kind: describe the editable parameters
// for the settings panel, take an edited or stored record back, produce the stored record, carry a reverse flag,
// and switch between editor and play.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/blocks/NumParametersInput.h"
#include "game/blocks/SaveLoadBlockSetting.h"
#include "game/construction/BlockControlApi.h"
#include "game/construction/NamedComponents.h"
#include "game/foundations/Enums.h"

namespace game {

class ButtonControl;

class BlockControl : public BlockControlApi {
public:
    // The panel description built from the current fields (labels in the current language).
    virtual NumParametersInput DescribeSettings() = 0;
    // Builds the description and hands it, with this block's object, to the settings panel.
    void GetSettingBlock() override;
    // Applies the value fields of `p` that this kind takes; labels, flags and limits are ignored.
    virtual void SetSettingBlock(const NumParametersInput& p) = 0;
    // The stored record; fields this kind does not store are 0 / false.
    virtual SaveLoadBlockSetting GetSaveBlock() const = 0;

    // Kinds with a reverse flag (all but weapons) override these.
    virtual bool HasReverse() const { return false; }
    virtual bool GetReverse() const { return false; }
    virtual void SetReverse(bool) {}

    void SetWork(bool value) override = 0;

    // The settings panel registers here to receive descriptions; without one a description goes nowhere.
    using ParametersSink = std::function<void(engine::GameObject* block, const NumParametersInput& p)>;
    static inline ParametersSink parametersSink;

    // The control component of a block, looked up in the fixed order WheelControl, SteeringHinge,
    // FlyingControl, MechanicalControl, WeaponryControl; null when the block has none.
    static BlockControl* Find(const engine::GameObject* block);

protected:
    // The editor's mounting-direction step of the hinge blocks (wheel, steering hinge). The editor keeps a
    // block's collider off while it is created and moved, so `reverse` follows the block until it is placed;
    // then `installed` freezes it. True when `reverse` was worked out afresh, so the arrow should show it.
    bool TrackMountingDirection(engine::Vec3& lastPos, bool& installed, bool& reverse);
    // Play start: a block turned since its direction was fixed (by the gizmo, after it was placed) takes the
    // direction of the pose it has now; one that still has that pose keeps its direction, also one handed over
    // by SetReverse (a loaded machine). True when `reverse` changed.
    bool MountingDirectionAtPlay(bool& reverse);
    // The direction now in force (worked out by the editor, or given by SetReverse) belongs to the current pose.
    void FixDirectionPose();

    // The scene's control input, when the block is in play and its control set is the active one; null
    // otherwise, and the block then reads no input. Picks up the scene's input if the block had none yet.
    static const ButtonControl* ActiveInput(engine::Ref<ButtonControl>& btnCtrl, bool isWork, IdControl idControl);

private:
    // The pose the direction was last worked out or given for.
    bool directionFixed_ = false;
    engine::Quat directionPose_{1, 0, 0, 0};
};

// The control components as the settings protocol finds them: the same names and order as the editor's lookup,
// through the whole protocol. The game checks them at start-up with the editor's own.
inline constexpr NamedComponent<BlockControl> kBlockControls[] = {
    {kControlComponents[0].typeName, "BlockControl"}, {kControlComponents[1].typeName, "BlockControl"},
    {kControlComponents[2].typeName, "BlockControl"}, {kControlComponents[3].typeName, "BlockControl"},
    {kControlComponents[4].typeName, "BlockControl"},
};
inline constexpr ComponentContract kBlockContracts[] = {
    ContractOf(kBlockControls[0]), ContractOf(kBlockControls[1]), ContractOf(kBlockControls[2]),
    ContractOf(kBlockControls[3]), ContractOf(kBlockControls[4]),
};

// Whether a block turned by `rotation` faces the drive direction backwards: the world x axis, seen in the
// block's own frame, has a negative x component.
// Components within kMountingTolerance of zero count as zero (a block on a front or back face).
inline constexpr float kMountingTolerance = 1e-4f;
bool IsMountedReversed(const engine::Quat& rotation);

// The direction arrow of a hinge block: its world Euler z, and its local Euler x (180 when reversed, else 0),
// the other angles kept. A missing arrow is left alone.
void SetArrowWorldZ(engine::GameObject* arrow, float z);
void SetArrowReversed(engine::GameObject* arrow, bool reversed);

// The label of `key` from the localisation's edit-block texts, in the current language.
std::string EditBlockLabel(std::string_view key);

// Builders of a description, used by every kind. Keys are the edit-block label keys.
// The control set and the labelled inputs; an empty key2 leaves the second input absent (value None).
void SetInputs(NumParametersInput& p, IdControl set, std::string_view key1, TypeControl v1,
               std::string_view key2 = {}, TypeControl v2 = TypeControl::None);
// The stored counterparts of SetInputs: the control set and both buttons into a stored record, and the control
// set and the first (and second) button taken back from a record.
void StoreInputs(SaveLoadBlockSetting& s, IdControl set, TypeControl v1, TypeControl v2);
void TakeInputs(const NumParametersInput& p, IdControl& set, TypeControl& v1);
void TakeInputs(const NumParametersInput& p, IdControl& set, TypeControl& v1, TypeControl& v2);
// Toggle k (1..3).
void SetToggle(NumParametersInput& p, int k, std::string_view key, bool value);
// Slider k (1..3): label key, limits, whole numbers, value (unclamped).
void SetSlider(NumParametersInput& p, int k, std::string_view key, float min, float max, bool whole, float value);

// A slider value stored into a whole-number field: truncated toward zero, saturated at the int range (a NaN
// reads 0), so a hand-edited file can never make the conversion undefined.
int32_t TruncateToInt(float v);

}  // namespace game
