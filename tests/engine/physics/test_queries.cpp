// Raycasts, overlaps and box sweeps with layer masks, triggers and initial overlaps.
#include <algorithm>
#include <string>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

struct PhysicsQueries : PhysicsFixture {
    GameObject* near_ = nullptr;
    GameObject* far_ = nullptr;
    GameObject* zone_ = nullptr;
    void SetUp() override {
        PhysicsFixture::SetUp();
        // Along +z from the origin: a unit box at z=5 on layer 2, a body's box at z=10 on layer 9, and a trigger
        // sphere at z=15 on layer 0.
        near_ = GameObject::Create("Near");
        near_->SetLayer(2);
        near_->transform()->SetPosition({0, 0, 5});
        near_->AddComponent<BoxCollider>();
        far_ = GameObject::Create("Far");
        far_->SetLayer(9);
        far_->transform()->SetPosition({0, 0, 10});
        far_->AddComponent<BoxCollider>();
        far_->AddComponent<Rigidbody>()->isKinematic = true;
        zone_ = GameObject::Create("Zone");
        zone_->transform()->SetPosition({0, 0, 15});
        auto* s = zone_->AddComponent<SphereCollider>();
        s->radius = 1;
        s->isTrigger = true;
    }
    static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject()->name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(PhysicsQueries, RaycastFindsTheClosestHitInTheMask) {
    struct Case {
        int mask;
        bool triggers;
        const char* hit;
        float distance;
    };
    const Case cases[] = {
        {~0, true, "Near", 4.5f},
        {~(1 << 2), true, "Far", 9.5f},
        {1 << 0, true, "Zone", 14.0f},
        {1 << 0, false, nullptr, 0},
        {1 << 5, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        RaycastHit hit;
        const bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask, c.triggers);
        ASSERT_EQ(got, c.hit != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject()->name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
        EXPECT_EQ(hit.transform, hit.collider->transform());
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.0f));  // too short
    // The body's collider reports the body.
    ASSERT_TRUE(Physics::Raycast({0, 5, 10}, Vec::down, hit));
    EXPECT_EQ(hit.rigidbody, far_->GetComponent<Rigidbody>());
    // A ray that starts inside a collider passes out of it and hits the next one.
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), far_);
    const auto all = Physics::RaycastAll({0, 0, -1}, {0, 0, 1}, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_LT(all[0].distance, all[1].distance);
    EXPECT_LT(all[1].distance, all[2].distance);
}

TEST_F(PhysicsQueries, OverlapsReturnWhatTouchesOrLiesInside) {
    using Names_ = std::vector<std::string>;
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 7.5f}, 2.0f)), (Names_{"Far", "Near"}));  // touching both faces
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 7.5f}, 1.9f)), Names_{});
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 5}, 0.1f)), Names_{"Near"});  // inside
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 7.5f}, 3, 1 << 9)), Names_{"Far"});
    EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 12.5f}, {0.5f, 0.5f, 3})), (Names_{"Far", "Zone"}));
    EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 12.5f}, {0.5f, 0.5f, 3}, QuatIdentity(), ~0, false)), Names_{"Far"});
    // A thin box turned 90 degrees reaches sideways.
    EXPECT_EQ(Names(Physics::OverlapBox({2, 0, 5}, {0.1f, 0.1f, 2}, AngleAxis(90, Vec::up))), Names_{"Near"});
    EXPECT_EQ(Names(Physics::OverlapBox({2, 0, 5}, {0.1f, 0.1f, 2})), Names_{});
}

TEST_F(PhysicsQueries, BoxSweepsReportInitialOverlapsAtDistanceZero) {
    // Starting inside Near, sweeping forwards 20.
    auto hits = Physics::BoxCastAll({0, 0, 5}, Vec3(0.25f), {0, 0, 1}, QuatIdentity(), 20);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject(), near_);
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_EQ(hits[1].collider->gameObject(), far_);
    EXPECT_NEAR(hits[1].distance, 10 - 0.5f - 0.25f - 5, 1e-2f);
    EXPECT_EQ(hits[2].collider->gameObject(), zone_);
    // A sweep of length 0 is an overlap test with hit records.
    hits = Physics::BoxCastAll({0, 0, 5}, Vec3(0.25f), {0, 0, -1}, QuatIdentity(), 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider->gameObject(), near_);
    RaycastHit hit;
    ASSERT_TRUE(Physics::BoxCast({0, 0, 0}, Vec3(0.25f), {0, 0, 1}, hit, QuatIdentity(), 100, ~(1 << 2)));
    EXPECT_EQ(hit.collider->gameObject(), far_);
    EXPECT_NEAR(hit.distance, 9.25f, 1e-2f);
    EXPECT_FALSE(Physics::BoxCast({0, 0, 0}, Vec3(0.25f), {0, 0, 1}, hit, QuatIdentity(), 1));
}

TEST_F(PhysicsQueries, QueriesSeeTransformsMovedByCodeAtOnce) {
    near_->transform()->SetPosition({0, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    near_->GetComponent<BoxCollider>()->size = Vec3(2);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    near_->GetComponent<Collider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), far_);
    near_->SetActive(false);
    near_->SetActive(true);
    EXPECT_FALSE(near_->GetComponent<Collider>()->enabled());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 2}, 0.1f).size(), 0u);
    // Bounds and nearest points of a collider.
    Collider* farCollider = far_->GetComponent<Collider>();
    EXPECT_NEAR(farCollider->bounds().extents.x, 0.5f, 1e-4f);
    EXPECT_NEAR(farCollider->ClosestPoint({0, 0, 0}).z, 9.5f, 1e-4f);
    EXPECT_TRUE(farCollider->ContainsPoint({0.2f, 0.2f, 10.2f}));
}

TEST_F(PhysicsQueries, ShrunkBoxesOfBlocksFaceToFaceFindOnlyWhatReachesIntoThem) {
    // Three kinematic blocks in a row, faces 0.04 apart, each with a child marking its centre, moved together by
    // code; a trigger button on layer 11 sits in the last block's space.
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 3; ++i) {
        GameObject* go = GameObject::Create("Block" + std::to_string(i));
        go->SetLayer(9);
        go->transform()->SetPosition({20.0f + i, 0, 0});
        go->AddComponent<BoxCollider>()->size = Vec3(0.96f);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject* centre = GameObject::Create("centre");
        centre->transform()->SetParent(go->transform(), false);
        blocks.push_back(go);
    }
    GameObject* button = GameObject::Create("Button");
    button->SetLayer(11);
    button->transform()->SetPosition({22.3f, 0, 0.5f});
    auto* trigger = button->AddComponent<BoxCollider>();
    trigger->size = Vec3(0.3f);
    trigger->isTrigger = true;
    Step(2);
    auto test = [&](int i, int mask) {
        Collider* own = blocks[static_cast<size_t>(i)]->GetComponent<Collider>();
        own->SetEnabled(false);
        Transform* t = blocks[static_cast<size_t>(i)]->transform();
        auto names = Names(Physics::OverlapBox(t->GetChild(0)->position(), Vec3(0.45f), t->rotation(), mask));
        own->SetEnabled(true);
        return names;
    };
    using Names_ = std::vector<std::string>;
    // Before, right after everything is moved by code (turned a quarter about the row, the button with it),
    // and after the next step.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(test(0, ~0), Names_{});
        EXPECT_EQ(test(1, ~0), Names_{});
        EXPECT_EQ(test(2, ~0), Names_{"Button"});
        EXPECT_EQ(test(2, ~(1 << 11)), Names_{});
        if (round == 0) {
            for (GameObject* go : blocks) {
                const Vec3 p = go->transform()->position();
                go->transform()->SetPositionAndRotation(p + Vec3(0, 0, 0.5f), AngleAxis(90, Vec::right));
            }
            button->transform()->SetPosition({22.3f, -0.5f, 0.5f});
        }
        if (round == 1) Step();
    }
}

// Layers from files are checked where they are read; a layer out of range in code is a mistake and stops the run.
TEST_F(PhysicsQueries, LayersOutOfRangeInCodeStopTheRun) {
#if !RIGSMITH_ASSERTS
    GTEST_SKIP() << "asserts are off in this build";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Physics::IgnoreLayerCollision(9, 32), "IgnoreLayerCollision\\(9, 32\\); layers are 0..31");
    EXPECT_DEATH((void)Physics::GetIgnoreLayerCollision(-1, 9), "layers are 0..31");
    EXPECT_DEATH((void)world->CollisionMask(40), "layer 40; layers are 0..31");
    Physics::IgnoreLayerCollision(9, 31);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(31, 9));
    Physics::IgnoreLayerCollision(9, 31, false);
}

}  // namespace
}  // namespace physics_test
