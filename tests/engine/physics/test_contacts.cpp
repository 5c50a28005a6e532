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
    void OnCollisionExit(const Collision& c) override {
        ++exits;
        exitOther = c.collider;
    }
    void OnTriggerEnter(Collider* other) override {
        ++triggerEnters;
        gLog.push_back(tag + ".trigger:" + other->gameObject()->name);
    }
    void OnTriggerExit(Collider* other) override {
        ++triggerExits;
        exitOther = other;
    }
    Collider* exitOther = nullptr;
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
    // A collider switched off leaves with one exit to its still-enabled neighbours and comes back with an enter.
    box->GetComponent<Collider>()->SetEnabled(false);
    Step(3);
    EXPECT_EQ(on->exits, 1);
    EXPECT_EQ(off->exits, 0);
    box->GetComponent<Collider>()->SetEnabled(true);
    box->transform()->SetPosition({0, 0.5f, 0});
    Step(3);
    EXPECT_EQ(on->enters, 2);
}

// A touching pair that ends because one side goes away still ends with an exit, once, after the next step, to
// every listener left alive and enabled on either side.
TEST_F(PhysicsContacts, ASideThatGoesAwayEndsThePairWithOneExit) {
    enum class Away { DisableCollider, DeactivateObject, DestroyObject, DestroyColliderNow };
    struct Case {
        const char* name;
        bool trigger;
        Away away;
        int boxExits;          // the leaving side's listener, on the same object
        bool otherStillThere;  // whether the staying side is told which collider left
    };
    const Case cases[] = {
        {"collision, collider off", false, Away::DisableCollider, 1, true},
        {"collision, object inactive", false, Away::DeactivateObject, 0, true},
        {"collision, object destroyed", false, Away::DestroyObject, 0, false},
        {"collision, collider destroyed", false, Away::DestroyColliderNow, 1, false},
        {"trigger, collider off", true, Away::DisableCollider, 1, true},
        {"trigger, object inactive", true, Away::DeactivateObject, 0, true},
        {"trigger, object destroyed", true, Away::DestroyObject, 0, false},
        {"trigger, collider destroyed", true, Away::DestroyColliderNow, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The staying side: a floor the box rests on, or a trigger zone the box floats in.
        GameObject* stay = c.trigger ? GameObject::Create("Zone") : CreateFloor();
        if (c.trigger) stay->AddComponent<BoxCollider>()->isTrigger = true;
        Listener* stayEar = Listen(stay, "stay");
        Rigidbody* box = CreateBox(c.trigger ? Vec3(0) : Vec3(0, 0.5f, 0), Vec3(1), 1, !c.trigger);
        Listener* boxEar = Listen(box->gameObject(), "box");
        Ref<Listener> boxRef(boxEar);
        Step(3);
        auto enters = [](const Listener* l, bool trigger) { return trigger ? l->triggerEnters : l->enters; };
        auto exits = [](const Listener* l, bool trigger) { return trigger ? l->triggerExits : l->exits; };
        ASSERT_EQ(enters(stayEar, c.trigger), 1);
        ASSERT_EQ(enters(boxEar, c.trigger), 1);
        Collider* leaving = box->GetComponent<Collider>();
        switch (c.away) {
            case Away::DisableCollider: leaving->SetEnabled(false); break;
            case Away::DeactivateObject: box->gameObject()->SetActive(false); break;
            case Away::DestroyObject: Destroy(box->gameObject()); break;
            case Away::DestroyColliderNow: DestroyImmediate(leaving); break;
        }
        // Destroy() takes the object at the end of the frame, after that frame's step.
        if (c.away == Away::DestroyObject) Step(1);
        EXPECT_EQ(exits(stayEar, c.trigger), 0);  // nothing before the step
        Step(1);
        EXPECT_EQ(exits(stayEar, c.trigger), 1);
        EXPECT_EQ(stayEar->exitOther, c.otherStillThere ? leaving : nullptr);
        Step(3);
        EXPECT_EQ(exits(stayEar, c.trigger), 1);
        EXPECT_EQ(exits(stayEar, !c.trigger), 0);  // the other kind of exit never comes
        if (Listener* l = boxRef.Get()) {
            EXPECT_EQ(exits(l, c.trigger), c.boxExits);
            if (c.boxExits) {
                EXPECT_EQ(l->exitOther, stay->GetComponent<Collider>());
            }
        } else {
            EXPECT_EQ(c.boxExits, 0);
        }
    }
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
