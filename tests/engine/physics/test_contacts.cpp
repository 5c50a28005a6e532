// Contact and trigger callbacks: the impulse of an impact, the pair rules, order, and who is told.
#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

std::vector<std::string> gLog;

class Listener final : public Component {
    RIGSMITH_COMPONENT(Listener)
public:
    std::string tag;
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    Collision first;
    Vec3 velocityBefore{0.0f};
    void OnCollisionEnter(const Collision& c) override {
        if (enters++ == 0) first = c;
        gLog.push_back(tag + ".collision:" + c.gameObject->name);
    }
    void OnCollisionStay(const Collision&) override { ++stays; }
    void OnCollisionExit(const Collision&) override { ++exits; }
    void OnTriggerEnter(Collider* other) override {
        ++triggerEnters;
        gLog.push_back(tag + ".trigger:" + other->gameObject()->name);
    }
    void OnTriggerExit(Collider*) override { ++triggerExits; }
    void FixedUpdate() override {
        if (auto* rb = GetComponent<Rigidbody>()) velocityBefore = rb->velocity();
    }
};

class Killer final : public Component {
    RIGSMITH_COMPONENT(Killer)
public:
    Ref<Component> victim;
    void OnCollisionEnter(const Collision&) override {
        if (Component* v = victim.Get()) DestroyImmediate(v);
    }
};

struct PhysicsContacts : PhysicsFixture {
    void SetUp() override {
        PhysicsFixture::SetUp();
        gLog.clear();
    }
    static Listener* Listen(GameObject* go, const std::string& tag) {
        auto* l = go->AddComponent<Listener>();
        l->tag = tag;
        return l;
    }
};

TEST_F(PhysicsContacts, DroppedBoxReportsTheImpulseThatStoppedIt) {
    GameObject* floor = CreateFloor();
    Listener* floorEar = Listen(floor, "floor");
    Rigidbody* box = CreateBox({0, 2.5f, 0}, Vec3(1), 3);
    box->gameObject()->name = "Crate";
    Listener* ear = Listen(box->gameObject(), "box");
    float before = 0, after = 0;
    for (int i = 0; i < 100 && ear->enters == 0; ++i) {
        before = box->velocity().y;
        Step();
        after = box->velocity().y;
    }
    ASSERT_EQ(ear->enters, 1);
    // J = m * (change of velocity in the step + the gravity the contact also cancelled).
    const float expected = 3 * (after - before + 9.81f * kDt);
    EXPECT_GT(expected, 3 * 2.0f);  // the box arrived at about 6 m/s
    EXPECT_NEAR(ear->first.impulse.y, expected, 0.02f * expected);
    EXPECT_NEAR(floorEar->first.impulse.y, -expected, 0.02f * expected);
    // Seen from the box, the floor approaches from below at the box's speed before the contact.
    EXPECT_NEAR(ear->first.relativeVelocity.y, -(before - 9.81f * kDt), 0.05f);
    EXPECT_EQ(ear->first.gameObject, floor);
    EXPECT_EQ(ear->first.rigidbody, nullptr);
    EXPECT_EQ(floorEar->first.rigidbody, box);
    EXPECT_EQ(floorEar->first.transform, box->transform());
    ASSERT_GT(ear->first.contactCount(), 0);
    EXPECT_NEAR(ear->first.contacts[0].normal.y, 1, 1e-3f);
    EXPECT_NEAR(ear->first.contacts[0].point.y, 0, 0.05f);
    Step(10);
    EXPECT_EQ(ear->enters, 1);
    EXPECT_GE(ear->stays, 9);
    // Lifted away: one exit.
    box->transform()->SetPosition({0, 5, 0});
    Step(2);
    EXPECT_EQ(ear->exits, 1);
}

TEST_F(PhysicsContacts, PairRulesDecideWhichEventsAreSent) {
    enum Kind { Static, Kinematic, Dynamic };
    struct Case {
        Kind a;
        bool aTrigger;
        Kind b;
        bool bTrigger;
        bool collision;
        bool trigger;
    };
    const Case cases[] = {
        {Static, true, Dynamic, false, false, true},
        {Static, true, Kinematic, false, false, true},
        {Static, true, Static, false, false, false},
        {Static, true, Static, true, false, false},
        {Dynamic, true, Static, false, false, true},
        {Kinematic, false, Static, false, false, false},
        {Kinematic, false, Dynamic, false, true, false},
        {Kinematic, false, Kinematic, false, false, false},
        {Dynamic, false, Dynamic, false, true, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        const float z = 10.0f * row++;
        auto make = [&](Kind kind, bool trigger, float x, const char* name) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetPosition({x, 3, z});
            go->AddComponent<BoxCollider>()->isTrigger = trigger;
            if (kind != Static) {
                auto* rb = go->AddComponent<Rigidbody>();
                rb->useGravity = false;
                rb->isKinematic = kind == Kinematic;
            }
            return Listen(go, name);
        };
        Listener* a = make(c.a, c.aTrigger, 0, "A");
        Listener* b = make(c.b, c.bTrigger, 0.8f, "B");  // overlapping by 0.2
        Step(2);
        EXPECT_EQ(a->enters > 0, c.collision);
        EXPECT_EQ(b->enters > 0, c.collision);
        EXPECT_EQ(a->triggerEnters, c.trigger ? 1 : 0);
        EXPECT_EQ(b->triggerEnters, c.trigger ? 1 : 0);
    }
}

TEST_F(PhysicsContacts, TriggersComeFirstAndReachTheBodysObjectToo) {
    CreateFloor();
    GameObject* zone = GameObject::Create("Zone");
    zone->transform()->SetPosition({0, 0.5f, 0});
    zone->AddComponent<BoxCollider>()->isTrigger = true;
    // The falling body's collider sits on a child; the body's own object hears too.
    GameObject* root = GameObject::Create("Body");
    root->transform()->SetPosition({0, 0.5f, 0});  // resting on the floor and inside the zone from the start
    root->AddComponent<Rigidbody>();
    GameObject* part = GameObject::Create("Part", root->transform());
    part->AddComponent<BoxCollider>();
    Listen(part, "part");
    Listen(root, "root");
    Step(1);
    ASSERT_GE(gLog.size(), 4u);
    EXPECT_EQ(gLog[0], "part.trigger:Zone");
    EXPECT_EQ(gLog[1], "root.trigger:Zone");
    EXPECT_EQ(gLog[2], "part.collision:Floor");
    EXPECT_EQ(gLog[3], "root.collision:Floor");
}

TEST_F(PhysicsContacts, NoCallbackReachesADisabledOrDestroyedComponent) {
    CreateFloor();
    Rigidbody* box = CreateBox({0, 0.5f, 0});
    Listener* off = Listen(box->gameObject(), "off");
    auto* killer = box->gameObject()->AddComponent<Killer>();
    Listener* gone = Listen(box->gameObject(), "gone");
    Listener* on = Listen(box->gameObject(), "on");
    killer->victim = gone;
    off->SetEnabled(false);
    Ref<Listener> goneRef(gone);
    // A listener that destroys its neighbour in its own callback: the neighbour hears nothing after.
    Step(3);
    EXPECT_EQ(off->enters, 0);
    EXPECT_TRUE(goneRef == nullptr);
    EXPECT_EQ(on->enters, 1);
    // A collider switched off leaves without an exit and comes back with an enter.
    box->GetComponent<Collider>()->SetEnabled(false);
    Step(3);
    box->GetComponent<Collider>()->SetEnabled(true);
    box->transform()->SetPosition({0, 0.5f, 0});
    Step(3);
    EXPECT_EQ(on->enters, 2);
}

TEST_F(PhysicsContacts, AColliderMadeInAFreedSlotIsANewPair) {
    GameObject* floor = CreateFloor();
    floor->name = "Floor";
    Rigidbody* box = CreateBox({0, 0.5f, 0});
    Listener* ear = Listen(box->gameObject(), "box");
    Step(3);
    ASSERT_EQ(ear->enters, 1);
    // The floor's collider is swapped for a fresh one between two steps; the fresh one takes the freed slot, so
    // only the generation tells the two pairs apart.
    Collider* old = floor->GetComponent<Collider>();
    const ObjectId oldId = old->GetId();
    DestroyImmediate(old);
    auto* fresh = floor->AddComponent<BoxCollider>();
    fresh->size = Vec3(100, 1, 100);
    ASSERT_EQ(fresh->GetId().index, oldId.index);
    gLog.clear();
    Step();
    EXPECT_EQ(gLog, std::vector<std::string>{"box.collision:Floor"});
    EXPECT_EQ(ear->enters, 2);
    gLog.clear();
    Step();
    EXPECT_TRUE(gLog.empty());  // resting on the fresh collider is a stay
}

TEST_F(PhysicsContacts, LayerMatrixLetsLayersPassThroughEachOther) {
    CreateFloor(0, 3);
    Rigidbody* box = CreateBox({0, 1, 0});
    box->gameObject()->SetLayer(9);
    Physics::IgnoreLayerCollision(3, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 3));
    Step(50);
    EXPECT_LT(box->transform()->position().y, -1);
    Physics::IgnoreLayerCollision(3, 9, false);
    Rigidbody* other = CreateBox({3, 1, 0});
    other->gameObject()->SetLayer(9);
    Step(50);
    EXPECT_NEAR(other->transform()->position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace physics_test
