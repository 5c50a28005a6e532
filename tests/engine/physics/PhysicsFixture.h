#pragma once
// A small world for physics tests: a fresh PhysicsWorld per test, a floor, boxes and n fixed steps.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

constexpr float kDt = 0.02f;

struct PhysicsFixture : ::testing::Test {
    std::unique_ptr<PhysicsWorld> world;

    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        Time::fixedDeltaTime = kDt;
        world = std::make_unique<PhysicsWorld>();
    }
    void TearDown() override {
        Runtime::Get().Shutdown();
        world.reset();
    }
    // One frame of exactly one fixed step, n times.
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) Runtime::Get().Frame(kDt);
    }
    // A static slab whose top face is at height y.
    static GameObject* CreateFloor(float y = 0, int layer = 0) {
        GameObject* go = GameObject::Create("Floor");
        go->SetLayer(layer);
        go->transform()->SetPosition({0, y - 0.5f, 0});
        go->AddComponent<BoxCollider>()->size = Vec3(100, 1, 100);
        return go;
    }
    static Rigidbody* CreateBox(const Vec3& pos, const Vec3& size = Vec3(1), float mass = 1, bool gravity = true) {
        GameObject* go = GameObject::Create("Box");
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        return rb;
    }
    // A free body with no drag of any kind, for the force laws.
    static Rigidbody* CreateFreeBox(const Vec3& pos = Vec3(0, 10, 0), float mass = 1) {
        Rigidbody* rb = CreateBox(pos, Vec3(1), mass, false);
        rb->angularDrag = 0;
        rb->maxAngularVelocity = 1000;
        rb->sleepThreshold = 0;
        return rb;
    }
};

}  // namespace physics_test
