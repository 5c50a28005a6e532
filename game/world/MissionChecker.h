#pragma once
// An objective point of a campaign level: a spot the machine must reach or drive through, a drop zone for ore,
// or an object that must be destroyed, blown up, turned or pulled out. Each event it reports counts once
// toward the level's total on the game screen.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace game {

// Kind of objective point; the level file stores the number.
enum class typePoint : int32_t { PointMove = 0, Destroy = 1, DischargePoint = 2, Rotate = 3 };

// What a map object reports about itself when the machine has done something to it.
enum class ObjectiveEvent : int32_t { Destroyed = 0, BlownUp = 1, Rotated = 2, Pulled = 3 };

class MissionChecker : public engine::Component {
    RIGSMITH_COMPONENT(MissionChecker)
public:
    static constexpr int kMachineLayer = 9;

    typePoint TypePoint = typePoint::PointMove;
    bool useMission = true;
    bool active = false;  // a PointMove point has been reached

    void Reflect(engine::Reflector& r) override;
    void OnTriggerEnter(engine::Collider* other) override;

    // One objective event of this point.
    void SetMission();
    // Reopens the point: shows its marker and puts back every object it took during the run.
    void SetActive(bool value);

    // The one entry point for destructible objects, enemies, bombs, rotary objects and swords: counts the event
    // when `source` carries a checker of the kind that takes it (destroyed, blown up and pulled go to Destroy
    // points, rotated to Rotate points). False when nothing counted.
    static bool Report(engine::GameObject* source, ObjectiveEvent event);

    // Names of the objects a drop zone takes (exactly, case and all).
    static bool IsDeliverable(const std::string& name);

private:
    // What a drop zone did to an object it took, so the level reset can undo it.
    struct Taken {
        engine::Ref<engine::GameObject> object;
        bool wasKinematic = false;
        bool colliderEnabled = true;
    };
    std::vector<Taken> taken_;
    void ShowMarker(bool visible);
};

}  // namespace game
