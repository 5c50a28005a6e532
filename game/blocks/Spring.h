#pragma once
// The two-point blocks: spring and brace ends. The pair is made by the editor or the machine loader: the end
// placed first waits, the next end of the same kind pairs with it, and both ends then point at each other. In
// play the pair acts between the two bodies the ends are fixed to; the first end draws the connecting visual.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "game/construction/PairedEndApi.h"

namespace engine {
class FixedJoint;
class SpringJoint;
class Rigidbody;
}  // namespace engine

namespace game {

// What both kinds of end share: the pairing, the stretched visual, gluing the second end and the search of
// the first end for the pair joint. The editor pairs the ends through PairedEndApi.
class PairedEnd : public PairedEndApi {
public:
    static constexpr float kGlueHalfExtent = 0.25f;  // the second end's search box
    static constexpr int kJoinChecks = 100;          // frames the first end waits for the second end's glue

    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::FixedJoint> fixedJoint;  // the second end's own glue, when assembly made none
    float dist = 0;                              // current distance between the ends

    void Awake() override { myTransform = transform(); }
    void OnDestroy() override;

    // The other end of the pair; none while unpaired.
    engine::Transform* GetAttachmentPoint() const { return attachmentPoint_.Get(); }
    void SetAttachmentPoint(engine::Transform* t) override { attachmentPoint_ = t; }
    // True for the end placed first.
    bool GetFirtsPoint() const { return firstPoint_; }
    void SetFirtsPoint(bool v) override { firstPoint_ = v; }

    // The body the end is fixed to: the one its first fixed joint connects to; null when it has none.
    static engine::Rigidbody* AttachedBody(const engine::GameObject* end);

protected:
    void ReflectPair(engine::Reflector& r);
    // Second end at play start: unless assembly fixed it already, glue it to the body of the first other
    // collider its box overlaps.
    void GlueSecondEnd();
    // First end at play start: waits (at most kJoinChecks frames) for the second end to be fixed, then makes
    // the pair joint between the two bodies with MakePairJoint.
    engine::Routine JoinPair();
    void StartJoining();
    void StopJoining();
    virtual void MakePairJoint(engine::Rigidbody& own, engine::Rigidbody& other) = 0;
    // Stretches `visual` from this end to the other (first end only); hides it while unpaired. True the frame
    // the visual is shown again.
    bool DrawLine(engine::Transform* visual);

private:
    engine::Ref<engine::Transform> attachmentPoint_;
    bool firstPoint_ = false;
    engine::RoutineHandle joining_;
};

class Spring : public PairedEnd {
    RIGSMITH_COMPONENT(Spring)
public:
    static constexpr float kCompressedStrength = 101;  // one more than the settings can give (10 x 10)
    static constexpr float kCompressedDistance = 0.1f;

    engine::Ref<engine::Transform> spring;  // the coil visual stretched between the ends
    engine::Ref<engine::SpringJoint> sJoint;  // the pair joint (first end, in play)
    float curPowerSpring = 0;               // strength of the released spring
    float startMinDist = 0;                 // the released spring's length

    void Reflect(engine::Reflector& r) override;
    void Update() override;
    void OnDisable() override { DestSpringJoint(); }

    void CreateSpringJoint(float strength);
    void CompressSpring(bool compress);
    void DestSpringJoint();

protected:
    void MakePairJoint(engine::Rigidbody& own, engine::Rigidbody& other) override;

private:
    float strength_ = 0;
};

class Brace : public PairedEnd {
    RIGSMITH_COMPONENT(Brace)
public:
    engine::Ref<engine::Transform> line;     // the bar visual stretched between the ends
    engine::Ref<engine::FixedJoint> fJoint;  // the pair joint (first end, in play)
    float distTemp = 0;                      // distance last drawn

    void Reflect(engine::Reflector& r) override;
    void Update() override;
    void OnDisable() override { DestFixedJoint(); }

    void CreateFixedJoint() override;
    void DestFixedJoint() override;

protected:
    void MakePairJoint(engine::Rigidbody& own, engine::Rigidbody& other) override;
};

}  // namespace game
