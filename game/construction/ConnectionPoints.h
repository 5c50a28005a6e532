#pragma once
// The component on the root of every block, the core included: what the editor needs to place it (category,
// connection points, collision box, gizmo spot), what play needs to join it (mass, joint kind, health) and the
// joints it made.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/resources/Sprite.h"
#include "game/foundations/Enums.h"

namespace engine {
class Rigidbody;
class FixedJoint;
class HingeJoint;
class ConfigurableJoint;
class SpringJoint;
}  // namespace engine

namespace game {

class PointIndex;

class ConnectionPoints : public engine::Component {
    RIGSMITH_COMPONENT(ConnectionPoints)
public:
    static constexpr int kBlockLayer = 9;
    static constexpr float kNear = 0.1f;           // two points closer than this coincide
    static constexpr float kBreakForce = 1500.0f;  // N, for fixed and hinge joints

    BlockType typeBlock = BlockType::Blocks;
    bool createHingeJoint = false;
    bool createConfigurableJoint = false;
    bool createSpringJoint = false;
    engine::Vec3 hingleAxis{0, 0, 0};  // block's own frame
    bool onlyPointBlock = false;       // joins only by its body connection
    bool lockCreateLink = false;       // nobody may join towards this block
    bool lockCreateLinkBody = false;   // never makes a body connection
    std::shared_ptr<engine::Sprite> IconBlock;
    float Mass = 1;
    int32_t Health = 0;
    int32_t HealthTemp = 0;
    std::vector<engine::AudioClipPtr> sndWorkBlock;
    engine::Ref<engine::Transform> pointsConnect;
    engine::Ref<engine::Transform> boxRed;
    std::vector<engine::Ref<engine::FixedJoint>> listFixedJoints;
    std::vector<engine::Ref<engine::HingeJoint>> listHingeJoints;
    std::vector<engine::Ref<engine::ConfigurableJoint>> listConfigurableJoint;
    std::vector<engine::Ref<engine::SpringJoint>> listSpringJoint;
    engine::Vec3 sizeDraw{0.45f, 0.45f, 0.45f};  // half extents of the collision box
    engine::Ref<engine::Transform> correctPos;     // centre of the collision box
    engine::Ref<engine::Transform> PointerRot;     // where the gizmo goes
    std::vector<engine::Ref<engine::GameObject>> objectsList;
    bool disableObj = false;
    engine::Ref<engine::Transform> myTransform;

    static constexpr engine::Color kRed{1, 0, 0, 1};
    static constexpr engine::Color kGreen{0, 1, 0, 1};
    static constexpr engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};

    void Reflect(engine::Reflector& r) override;
    void Start() override;

    float GetHealth() const { return static_cast<float>(Health); }
    bool GetLockCreateLink() const { return lockCreateLink; }

    // Whether the block may not stand where it is now. The editor disables the block's collider first.
    bool CollisionCheck();
    void ChangeMaterial(engine::Color colorVal);
    void DefaultMaterial();
    engine::Routine DefMaterial(float timer);
    // Back to the editor state after play; positions are restored by the editor.
    void DefaultParameters();

    // Joins this block to its touching neighbours and starts its behaviour. With an index of every block's
    // points the neighbours are found without the full triple loop; the joints made are the same, in the same
    // order.
    void CheckConnect();
    void CheckConnect(const PointIndex* index);
    void CreateJoint(engine::Rigidbody* _rig, bool _bodyConnection);

    // A hit: `damage` off the health; at 0 or below the block breaks loose from its neighbours. Nothing once
    // broken loose.
    void DamageBlock(int32_t damage);
    // Removes, per joint list, the first joint of this block towards the block whose transform has this id.
    void DestWithObject(int32_t instanceId);
    // Every joint this block made goes, and each neighbour it was joined to loses its joint back.
    void BreakLoose();
    // Breaks loose and also drops every joint the rest of the machine holds towards this block, so nothing is
    // joined to it any more (before it turns kinematic).
    void DetachFromMachine();

    // The connection points, in index order.
    std::vector<engine::Transform*> Points() const;
    int PointCount() const;

private:
    void ActiveObjectList(bool active);
    void EnsureRigidbody();
    void CheckConnectPlain();
    void StartBehaviour();
};

}  // namespace game
