// Bullet objects follow the components' lives exactly: destroy, deactivate, scene change, shutdown, copies.
#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using PhysicsLifecycle = PhysicsFixture;

// A machine of three blocks: two joined by a fixed joint and a hinge, plus a static floor.
GameObject* Machine() {
    // The root carries no collider or body, so it adds nothing to the Bullet counts; A and B add
    // one object each. Callers look up the blocks by the names "A" and "B".
    GameObject* root = GameObject::Create("Machine");
    GameObject* a = GameObject::Create("A", root->transform());
    a->transform()->SetLocalPosition({0, 2, 0});
    a->AddComponent<BoxCollider>();
    auto* ra = a->AddComponent<Rigidbody>();
    ra->mass = 3;
    // The copy test compares mass and drag with exact equality, which works because 3 and 0.25
    // have exact float values.
    ra->drag = 0.25f;
    GameObject* b = GameObject::Create("B", root->transform());
    b->transform()->SetLocalPosition({1, 2, 0});
    b->AddComponent<BoxCollider>();
    b->AddComponent<Rigidbody>();
    auto* fj = b->AddComponent<FixedJoint>();
    fj->connectedBody = ra;
    fj->breakForce = 1500;
    // This hinge names no connected body, so it ties A to the world. A thus takes part in both
    // joints: it owns this one and is the connected body of B's.
    auto* hj = a->AddComponent<HingeJoint>();
    hj->axis = {0, 0, 1};
    hj->useMotor = true;
    hj->motor = {45, 12, true};
    return root;
}

TEST_F(PhysicsLifecycle, DestroyDeactivateAndShutdownLeaveNoBulletObjects) {
    CreateFloor();
    GameObject* m = Machine();
    Step(2);
    // Three objects are A, B and the floor; two constraints are the fixed joint and the hinge.
    EXPECT_EQ(world->bulletObjectCount(), 3);
    EXPECT_EQ(world->bulletConstraintCount(), 2);
    // Deactivating a block frees its body and the joints that used it; reactivating brings them back.
    GameObject* a = m->transform()->Find("A")->gameObject();
    a->SetActive(false);
    // Checked before any step: the objects left are B and the floor. Both constraints are gone
    // although the fixed joint's own block is still active, because its connected body is A.
    EXPECT_EQ(world->bulletObjectCount(), 2);
    EXPECT_EQ(world->bulletConstraintCount(), 0);
    Step(2);
    a->SetActive(true);
    Step();
    EXPECT_EQ(world->bulletObjectCount(), 3);
    EXPECT_EQ(world->bulletConstraintCount(), 2);
    // Destroying the connected body: the fixed joint stays, holding nothing, and reads its body as null.
    Destroy(a);
    Step(2);
    EXPECT_EQ(world->bulletConstraintCount(), 0);
    auto* fj = m->transform()->Find("B")->gameObject()->GetComponent<FixedJoint>();
    ASSERT_NE(fj, nullptr);
    EXPECT_TRUE(fj->connectedBody == nullptr);
    EXPECT_FALSE(fj->IsActive());
    // A scene change and a shutdown take everything.
    Runtime::Get().ResetScene("Next");
    EXPECT_EQ(world->bulletObjectCount(), 0);
    // Counts cannot be negative, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(world->bodyCount() + world->colliderCount() + world->jointCount(), 0u);
    // The reset emptied the world, so a new machine is built and stepped to give the shutdown
    // bodies and constraints to free.
    Machine();
    Step();
    Runtime::Get().Shutdown();
    EXPECT_EQ(world->bulletObjectCount(), 0);
    EXPECT_EQ(world->bulletConstraintCount(), 0);
}

TEST_F(PhysicsLifecycle, AWorldThatGoesFirstReleasesItsComponents) {
    Machine();
    Step();
    world.reset();  // components still alive: they must not touch the freed world
    Runtime::Get().Shutdown();
    world = std::make_unique<PhysicsWorld>();
    Machine();
    Step();
    // Two, not four: only the second machine's joints are in the new world.
    EXPECT_EQ(world->bulletConstraintCount(), 2);
}

TEST_F(PhysicsLifecycle, InstantiateCopiesEveryReflectedSettingAndRemapsTheConnectedBody) {
    GameObject* src = Machine();
    auto* hinge = src->transform()->Find("A")->gameObject()->GetComponent<HingeJoint>();
    // Changed after Machine() built the hinge, so the copy must take the values as they stand when
    // Instantiate runs.
    hinge->useLimits = true;
    hinge->limits = {-10, 20, 0.5f};
    hinge->breakTorque = Mathf::Infinity;
    GameObject* copy = Instantiate(src);
    // Puts the copy's blocks at x = 10 and 11, clear of the source's at 0 and 1, so the machines
    // do not collide in the steps below.
    copy->transform()->SetPosition({10, 0, 0});
    Step(2);
    auto* ca = copy->transform()->Find("A")->gameObject();
    auto* cb = copy->transform()->Find("B")->gameObject();
    EXPECT_EQ(ca->GetComponent<Rigidbody>()->mass, 3);
    EXPECT_EQ(ca->GetComponent<Rigidbody>()->drag, 0.25f);
    auto* ch = ca->GetComponent<HingeJoint>();
    EXPECT_EQ(ch->motor.force, 12);
    EXPECT_TRUE(ch->motor.freeSpin);
    EXPECT_EQ(ch->limits.max, 20);
    EXPECT_TRUE(std::isinf(ch->breakTorque));
    auto* cfj = cb->GetComponent<FixedJoint>();
    EXPECT_EQ(cfj->breakForce, 1500);
    // The copied joint must hold the copy's own A. A plain copy of the reference would tie the new
    // B to the source's A, ten metres away.
    EXPECT_TRUE(cfj->connectedBody == ca->GetComponent<Rigidbody>());
    EXPECT_TRUE(cfj->IsActive());
    // Two joints for each of the two machines.
    EXPECT_EQ(world->bulletConstraintCount(), 4);
}

TEST_F(PhysicsLifecycle, TemplatesSetEveryJointSettingByName) {
    GameObject* go = GameObject::Create("Piston");
    auto* cj = go->AddComponent<ConfigurableJoint>();
    // JSON has no number for infinity, so the break force is given as a string, while the motions
    // are given as the enum's integers, 1 being Limited.
    const Json fields = Json::parse(R"({
        "axis": [0, 1, 0], "breakForce": "Infinity", "breakTorque": 250,
        "xMotion": 1, "yMotion": 0, "zMotion": 0, "angularXMotion": 0,
        "linearLimit": {"limit": 1, "bounciness": 0, "contactDistance": 0},
        "xDrive": {"positionSpring": 1000, "positionDamper": 5, "maximumForce": 10000},
        "targetPosition": [0.5, 0, 0], "enableCollision": true })");
    std::vector<std::string> problems;
    // Problems are gathered as "field: problem", so a failure below can print the first one.
    LoadFields(*cj, fields, nullptr, [&](const std::string& f, const std::string& p) { problems.push_back(f + ": " + p); });
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    EXPECT_TRUE(std::isinf(cj->breakForce));
    EXPECT_EQ(cj->breakTorque, 250);
    EXPECT_EQ(cj->xMotion, ConfigurableJointMotion::Limited);
    EXPECT_EQ(cj->xDrive.positionSpring, 1000);
    EXPECT_EQ(cj->xDrive.maximumForce, 10000);
    EXPECT_TRUE(cj->enableCollision);
    // And a save writes infinity so that it loads back.
    const Json saved = SaveFields(*cj);
    // Written as a plain number, infinity would come out of the JSON library's text as null and
    // the setting would be lost.
    EXPECT_EQ(saved["breakForce"], "Infinity");
}

TEST_F(PhysicsLifecycle, AJointAddsTheBodyItNeeds) {
    GameObject* go = GameObject::Create("Lonely");
    go->AddComponent<SpringJoint>();
    // The body is there as soon as AddComponent returns, but the joint is checked for being active
    // only after a step. The object has no collider and the joint no connected body; neither is
    // needed.
    EXPECT_NE(go->GetComponent<Rigidbody>(), nullptr);
    Step();
    EXPECT_TRUE(go->GetComponent<SpringJoint>()->IsActive());
}

}  // namespace
}  // namespace physics_test
