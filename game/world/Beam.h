#pragma once
// A map object the machine can break or operate: a wall or tower that shatters into fragments when hit hard
// enough or blown up, a sword stuck in a stone, a stone box, and a wheel or screw that must be turned. A
// `MissionChecker` on the same object counts its breaking, pulling or turns.
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/world/MapObjectApis.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class Beam : public BeamApi {
    RIGSMITH_COMPONENT(Beam)
public:
    enum class SpecialObjects : int32_t { none = 0, sword = 1, stoneBox = 2, Rotate = 3 };

    static constexpr int kPulledLayer = 13;   // a pulled sword: soldiers take no damage from it
    static constexpr int kGrabbedLayer = 14;  // a sword in the stone, where the grabber can take it
    static constexpr float kPulledHeight = 16;
    static constexpr int kRotateStep = 13;         // whole degrees of turn per counted step
    static constexpr float kScrewSink = 0.035f;    // per counted step

    bool dontDisable = false;
    bool destroy = false;
    bool isKinematic = false;
    engine::Ref<engine::GameObject> fragments;
    int32_t Strength = 10;
    std::vector<engine::Ref<engine::GameObject>> objects;
    SpecialObjects specialObjects = SpecialObjects::none;
    engine::Vec3 statrPosFragments{0.0f};
    bool RotateOneDirection = false;
    bool screwing = false;
    float angle = 0;
    float startPosY = 0;
    int32_t lastAngle = 0;
    int32_t rotStep = 0;
    engine::Vec3 lastRot{0.0f};

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;

    void SetDestroy(bool value) { destroy = value; }
    // Breaks the object now, whatever its kind and `dontDestroy`; a second call before the reset does nothing.
    void DestroyBeam();
    void DefaultObject() override;
    bool IsBroken() const { return broken_; }

    // The turn check, once a frame while in play.
    void RotareOblect();

private:
    engine::Routine CleanUp();
    void Report();
    // A screw's moving part hangs on a hinge to the world; the hinge's world point goes down with the screw, or
    // the hinge would hold the part at its starting height while the rest of the screw sinks.
    void SinkScrewHinge();

    bool started_ = false;
    bool broken_ = false;
    // The sword's blade as it sat in the stone, restored by the reset so the pull can be replayed.
    bool bladeKinematic_ = true;
    bool bladeCollider_ = true;
    engine::Vec3 screwHingeStart_{0.0f};  // the world point of the screw part's hinge at start
    std::vector<engine::Ref<engine::MeshRenderer>> hidden_;
};

}  // namespace game
