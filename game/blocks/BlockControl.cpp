/*
 * Holds the part of the settings protocol that is common to the block kinds, and the free helpers
 * they fill descriptions and stored records with. A kind's DescribeSettings builds its record
 * through SetInputs, SetToggle and SetSlider, and GetSettingBlock passes that record to the
 * registered sink. The two mounting functions share one remembered pose: the editor step records
 * it along with the direction, and the play-start step recomputes the direction only if the pose
 * has changed since.
 */
#include "game/blocks/BlockControl.h"

#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "game/input/ButtonControl.h"
#include "game/localization/Localization.h"
#include "game/localization/LocalizationText.h"

namespace game {

void BlockControl::GetSettingBlock() {
    NumParametersInput p = DescribeSettings();
    if (parametersSink) parametersSink(gameObject(), p);
}

// The first match wins, so the order of the table decides for a block that carries two control
// components.
BlockControl* BlockControl::Find(const engine::GameObject* block) {
    // By type name, in the order the editor and the assembly use too.
    for (auto named : kBlockControls)
        if (auto* c = FindNamed(block, named)) return c;
    return nullptr;
}

// The three references are the caller's state and must persist between calls. A change of position
// is what triggers the work, so a block at rest costs one comparison.
bool BlockControl::TrackMountingDirection(engine::Vec3& lastPos, bool& installed, bool& reverse) {
    if (installed) return false;
    engine::Transform* t = transform();
    const engine::Vec3 pos = t->position();
    if (pos == lastPos) return false;
    const auto* col = GetComponent<engine::Collider>();
    // A block without a collider, or with it switched off, still counts as being moved and keeps
    // being tracked.
    if (col && col->enabled()) {
        installed = true;
        return false;
    }
    lastPos = pos;
    reverse = IsMountedReversed(t->rotation());
    FixDirectionPose();
    return true;
}

bool BlockControl::MountingDirectionAtPlay(bool& reverse) {
    const engine::Quat pose = transform()->rotation();
    if (!directionFixed_ || engine::SameRotation(pose, directionPose_)) return false;
    // Stored even when the direction turns out the same, so the next start compares with the
    // newest pose.
    directionPose_ = pose;
    const bool mounted = IsMountedReversed(pose);
    if (mounted == reverse) return false;
    reverse = mounted;
    return true;
}

void BlockControl::FixDirectionPose() {
    directionFixed_ = true;
    directionPose_ = transform()->rotation();
}

// The reference is filled before the other tests, so a block out of play already holds the scene's
// input for later calls.
const ButtonControl* BlockControl::ActiveInput(engine::Ref<ButtonControl>& btnCtrl, bool isWork,
                                               IdControl idControl) {
    if (!btnCtrl) btnCtrl = ButtonControl::scr;
    const ButtonControl* ctrl = btnCtrl.Get();
    if (!isWork || !ctrl || idControl != ctrl->idControl) return nullptr;
    return ctrl;
}

// Unturned, the x component is 1; turned 180 degrees about y it is -1, which counts as reversed;
// at 90 degrees it is about 0, which does not.
bool IsMountedReversed(const engine::Quat& rotation) {
    // A block turned a quarter round (on a front or back face) has an x component of zero that rounding makes
    // +-1e-8; it must not decide the direction by the sign of that noise.
    return (engine::Inverse(rotation) * engine::Vec::right).x < -kMountingTolerance;
}

void SetArrowWorldZ(engine::GameObject* arrow, float z) {
    if (!arrow) return;
    engine::Transform* t = arrow->transform();
    const engine::Vec3 e = t->eulerAngles();
    t->SetEulerAngles({e.x, e.y, z});
}

// The angle is set outright rather than added to, so repeated calls with the same flag leave the
// arrow as it is.
void SetArrowReversed(engine::GameObject* arrow, bool reversed) {
    if (!arrow) return;
    engine::Transform* t = arrow->transform();
    const engine::Vec3 l = t->localEulerAngles();
    t->SetLocalEulerAngles({reversed ? 180.0f : 0.0f, l.y, l.z});
}

// Keys and resolved texts are parallel arrays: a key found at index 3 yields text_edit_block[3].
// An unknown key, or an index past the loaded texts, falls through to the text table.
std::string EditBlockLabel(std::string_view key) {
    // The scene's array holds the texts already resolved for the current language; without a game-scene
    // localisation (a test scene, the menu) the text table gives the same text.
    if (const Localization* loc = Localization::localization.Get(); loc && !loc->text_edit_block.empty()) {
        for (const auto& a : Localization::GameArrays()) {
            // The member pointer identifies which key list belongs to the edit-block texts.
            if (a.field != &Localization::text_edit_block) continue;
            for (size_t i = 0; i < a.keys.size(); ++i)
                if (a.keys[i] == key && i < loc->text_edit_block.size()) return loc->text_edit_block[i];
        }
    }
    return LocalizationText::GetText(std::string(key));
}

void SetInputs(NumParametersInput& p, IdControl set, std::string_view key1, TypeControl v1, std::string_view key2,
               TypeControl v2) {
    p.ButtonIdCell = ToInt(set);
    p.nameButtonInput_1 = EditBlockLabel(key1);
    p.ButtonInput_1 = ToInt(v1);
    if (!key2.empty()) {
        p.nameButtonInput_2 = EditBlockLabel(key2);
        p.ButtonInput_2 = ToInt(v2);
    }
}

// Both buttons are written each time; a kind with a single input passes None for the second.
void StoreInputs(SaveLoadBlockSetting& s, IdControl set, TypeControl v1, TypeControl v2) {
    s.ButtonIdCell = ToInt(set);
    s.ButtonInput_1 = ToInt(v1);
    s.ButtonInput_2 = ToInt(v2);
}

void TakeInputs(const NumParametersInput& p, IdControl& set, TypeControl& v1) {
    set = static_cast<IdControl>(p.ButtonIdCell);
    v1 = static_cast<TypeControl>(p.ButtonInput_1);
}

void TakeInputs(const NumParametersInput& p, IdControl& set, TypeControl& v1, TypeControl& v2) {
    TakeInputs(p, set, v1);
    v2 = static_cast<TypeControl>(p.ButtonInput_2);
}

// Any k other than 1 or 2 lands in the third slot, so callers must keep to 1..3.
void SetToggle(NumParametersInput& p, int k, std::string_view key, bool value) {
    ParamLabel* name = k == 1 ? &p.nameButtonBool_1 : k == 2 ? &p.nameButtonBool_2 : &p.nameButtonBool_3;
    bool* val = k == 1 ? &p.ButtonBool_1 : k == 2 ? &p.ButtonBool_2 : &p.ButtonBool_3;
    *name = EditBlockLabel(key);
    *val = value;
}

int32_t TruncateToInt(float v) {
    // NaN fails both comparisons below and would reach the cast, so it has to be caught first.
    if (std::isnan(v)) return 0;
    // As a float this limit rounds up to 2147483648, and the next float below it, 2147483520, fits
    // an int. So 3e9 gives 2147483647, while 2.9 gives 2 and -2.9 gives -2.
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The four selections must agree on the slot for each k. The limits only describe the slider; a
// value outside them is passed on as it is.
void SetSlider(NumParametersInput& p, int k, std::string_view key, float min, float max, bool whole, float value) {
    ParamLabel* name = k == 1 ? &p.slider_1_name : k == 2 ? &p.slider_2_name : &p.slider_3_name;
    bool* hole = k == 1 ? &p.slider_1_HoleNumbers : k == 2 ? &p.slider_2_HoleNumbers : &p.slider_3_HoleNumbers;
    SliderLimits* lim = k == 1 ? &p.slider_1_limits : k == 2 ? &p.slider_2_limits : &p.slider_3_limits;
    float* val = k == 1 ? &p.slider_1_value : k == 2 ? &p.slider_2_value : &p.slider_3_value;
    *name = EditBlockLabel(key);
    *hole = whole;
    *lim = std::array<float, 2>{min, max};
    *val = value;
}

}  // namespace game
