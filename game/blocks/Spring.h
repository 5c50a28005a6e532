#pragma once
// One end of a two-point spring. The pair is made by the editor or the machine loader: the end placed first
// waits, the next spring end placed pairs with it, and both ends then point at each other.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/construction/PairedEndApi.h"

namespace game {

class Spring : public PairedEndApi {
    RIGSMITH_COMPONENT(Spring)
public:
    engine::Ref<engine::Transform> spring;  // the coil visual stretched between the ends
    engine::Ref<engine::Transform> myTransform;
    float curPowerSpring = 0;  // strength of the released spring
    float dist = 0;            // current distance between the ends (first end)
    float startMinDist = 0;    // distance when the coil was shown; the released spring's minimum

    void Reflect(engine::Reflector& r) override;
    void Awake() override { myTransform = transform(); }

    // The other end of the pair; none while unpaired.
    engine::Transform* GetAttachmentPoint() const { return attachmentPoint_.Get(); }
    void SetAttachmentPoint(engine::Transform* t) override { attachmentPoint_ = t; }
    // True for the end placed first.
    bool GetFirtsPoint() const { return firstPoint_; }
    void SetFirtsPoint(bool v) override { firstPoint_ = v; }

private:
    engine::Ref<engine::Transform> attachmentPoint_;
    bool firstPoint_ = false;
};

}  // namespace game
