// Rigid bodies against the force laws: free fall, force modes, drag, the angular cap, explosions, sync.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using PhysicsBodies = PhysicsFixture;

TEST_F(PhysicsBodies, FallingBodyFollowsTheStepLaw) {
    Rigidbody* rb = CreateBox({0, 100, 0});
    rb->angularDrag = 0;
    const int n = 50;
    Step(n);
    // Velocity first, then position, each step: y_n = y0 - g dt^2 n(n+1)/2.
    const float g = 9.81f;
    EXPECT_NEAR(rb->velocity().y, -g * kDt * n, 1e-3f);
    EXPECT_NEAR(rb->transform()->position().y, 100.0f - g * kDt * kDt * n * (n + 1) / 2.0f, 1e-3f);
    EXPECT_NEAR(rb->transform()->position().x, 0.0f, 1e-6f);
}

TEST_F(PhysicsBodies, ForceModesChangeVelocityByTheirLaw) {
    struct Case {
        ForceMode mode;
        float dv;       // for a push of 2 on mass 4 along x
        float dw;       // for a twist of 2 about x on a unit box of mass 4 (inertia 4/6)
    };
    const float inertia = 4.0f / 6.0f;
    const Case cases[] = {
        {ForceMode::Force, 2 * kDt / 4, 2 * kDt / inertia},
        {ForceMode::Acceleration, 2 * kDt, 2 * kDt},
        {ForceMode::Impulse, 2.0f / 4, 2.0f / inertia},
        {ForceMode::VelocityChange, 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody* rb = CreateFreeBox({0, 10, 0}, 4);
        Step();
        rb->AddForce({2, 0, 0}, c.mode);
        rb->AddTorque({2, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.dv, 1e-4f * std::max(1.0f, c.dv));
        EXPECT_NEAR(rb->angularVelocity().x, c.dw, 1e-3f * std::max(1.0f, c.dw));
        EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
        // Forces last one step only.
        Step();
        EXPECT_NEAR(rb->velocity().x, c.dv, 1e-4f * std::max(1.0f, c.dv));
        Destroy(rb->gameObject());
        Step();
    }
}

TEST_F(PhysicsBodies, RelativeForcesTurnWithTheBodyAndForcesAtAPointTwist) {
    Rigidbody* rb = CreateFreeBox({0, 10, 0}, 2);
    rb->transform()->SetRotation(AngleAxis(90, Vec::up));
    Step();
    rb->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);   // forward turned right
    rb->AddRelativeTorque({0, 0, 1}, ForceMode::VelocityChange);
    Step();
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 0, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().x, 1, 1e-4f);

    Rigidbody* b = CreateFreeBox({5, 10, 0}, 2);
    Step();
    // A push up at +x from the centre: torque (1,0,0) x (0,3,0) = (0,0,3).
    b->AddForceAtPosition({0, 3, 0}, b->worldCenterOfMass() + Vec3(1, 0, 0), ForceMode::Impulse);
    Step();
    EXPECT_NEAR(b->velocity().y, 1.5f, 1e-4f);
    EXPECT_NEAR(b->angularVelocity().z, 3.0f / (2.0f / 6.0f), 1e-3f);
}

TEST_F(PhysicsBodies, DragAndAngularCapFollowTheLaw) {
    Rigidbody* rb = CreateFreeBox();
    rb->drag = 0.5f;
    rb->angularDrag = 2.0f;
    Step();
    rb->SetVelocity({10, 0, 0});
    rb->SetAngularVelocity({0, 3, 0});
    const int n = 25;
    Step(n);
    EXPECT_NEAR(rb->velocity().x, 10 * std::pow(1 - 0.5f * kDt, n), 1e-3f);
    EXPECT_NEAR(rb->angularVelocity().y, 3 * std::pow(1 - 2.0f * kDt, n), 1e-3f);

    // Drag multiplies after the step's forces: v = (v + dt*F/m) * (1 - drag*dt).
    rb->SetVelocity({0, 0, 0});
    rb->AddForce({0, 0, 100});
    Step();
    EXPECT_NEAR(rb->velocity().z, 100 * kDt * (1 - 0.5f * kDt), 1e-4f);

    Rigidbody* spin = CreateFreeBox({5, 10, 0});
    spin->maxAngularVelocity = 7;
    Step();
    spin->SetAngularVelocity({30, 40, 0});
    Step();
    EXPECT_NEAR(Magnitude(spin->angularVelocity()), 7, 1e-3f);
    EXPECT_NEAR(spin->angularVelocity().x / spin->angularVelocity().y, 0.75f, 1e-3f);
}

TEST_F(PhysicsBodies, ExplosionFallsOffLinearlyFromTheNearestColliderPoint) {
    // Unit spheres on the x axis; the explosion at the origin with radius 5, as an impulse of 10 on mass 1.
    struct Case {
        float centre;     // sphere centre on x
        float expected;   // dv along x
    };
    const Case cases[] = {{2.5f, 10 * (1 - 2.0f / 5)}, {4.5f, 10 * (1 - 4.0f / 5)}, {6.0f, 0}, {-3.5f, -10 * (1 - 3.0f / 5)}};
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("Ball");
        go->transform()->SetPosition({c.centre, 0, 20});
        go->AddComponent<SphereCollider>()->radius = 0.5f;
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        bodies.push_back(rb);
    }
    Step();
    for (Rigidbody* rb : bodies) rb->AddExplosionForce(10, {0, 0, 20}, 5, 0, ForceMode::Impulse);
    Step();
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-3f);
        EXPECT_NEAR(bodies[i]->velocity().y, 0, 1e-4f);
        // The push acts through the centre: no spin.
        EXPECT_NEAR(Magnitude(bodies[i]->angularVelocity()), 0, 1e-4f);
    }
    // Lowering the centre by `up` tilts the push upwards; the falloff still uses the true distance.
    Rigidbody* tilted = bodies[0];
    tilted->SetVelocity(Vec3(0));
    const float d = tilted->transform()->position().x - 0.5f;
    tilted->AddExplosionForce(10, {0, 0, 20}, 5, 2, ForceMode::Impulse);
    Step();
    const Vec3 dv = Normalized(Vec3(d, 2, 0)) * 10.0f * (1 - d / 5);
    EXPECT_NEAR(tilted->velocity().x, dv.x, 1e-3f);
    EXPECT_NEAR(tilted->velocity().y, dv.y, 1e-3f);
}

TEST_F(PhysicsBodies, KinematicAndSleepingBodiesFollowTheirTransforms) {
    CreateFloor();
    Rigidbody* kin = CreateBox({0, 3, 0});
    kin->isKinematic = true;
    Rigidbody* box = CreateBox({5, 0.5f, 0});
    Step(5);
    EXPECT_NEAR(kin->transform()->position().y, 3, 1e-6f);  // no gravity on a kinematic body
    kin->transform()->SetPosition({20, 3, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({20, 10, 0}, Vec::down, hit));
    EXPECT_EQ(hit.rigidbody, kin);

    box->Sleep();
    EXPECT_TRUE(box->IsSleeping());
    Step();
    EXPECT_TRUE(box->IsSleeping());
    box->transform()->SetPosition({-20, 0.5f, 0});
    ASSERT_TRUE(Physics::Raycast({-20, 10, 0}, Vec::down, hit));
    EXPECT_EQ(hit.rigidbody, box);
    box->WakeUp();
    EXPECT_FALSE(box->IsSleeping());
}

TEST_F(PhysicsBodies, KinematicMovePushesAndTurningDynamicDropsVelocity) {
    CreateFloor();
    Rigidbody* pusher = CreateBox({0, 0.5f, 0});
    pusher->isKinematic = true;
    Rigidbody* box = CreateBox({1.05f, 0.5f, 0});
    Step(3);
    for (int i = 0; i < 10; ++i) {
        pusher->MovePosition(pusher->position() + Vec3(0.05f, 0, 0));
        Step();
    }
    EXPECT_NEAR(pusher->transform()->position().x, 0.5f, 1e-4f);
    EXPECT_GT(box->transform()->position().x, 1.4f);
    pusher->isKinematic = false;
    Step();
    EXPECT_LT(Magnitude(pusher->velocity()), 0.2f);
}

TEST_F(PhysicsBodies, ChildCollidersShapeTheirNearestBody) {
    GameObject* root = GameObject::Create("Machine");
    root->transform()->SetPosition({0, 10, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    rb->useGravity = false;
    for (float x : {-1.0f, 3.0f}) {
        GameObject* part = GameObject::Create("Part", root->transform());
        part->transform()->SetLocalPosition({x, 0, 0});
        part->AddComponent<BoxCollider>();
    }
    // A nested body keeps its own colliders.
    GameObject* wheel = GameObject::Create("Wheel", root->transform());
    wheel->transform()->SetLocalPosition({0, -3, 0});
    wheel->AddComponent<SphereCollider>();
    auto* wheelBody = wheel->AddComponent<Rigidbody>();
    wheelBody->useGravity = false;
    Step();
    EXPECT_NEAR(rb->worldCenterOfMass().x, 1, 1e-4f);
    EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-4f);
    EXPECT_EQ(rb->attachedColliders().size(), 2u);
    EXPECT_EQ(wheel->GetComponent<Collider>()->attachedRigidbody(), wheelBody);
    // Inertia of two unit boxes of half the mass each, 2 m either side of the centre, about y.
    EXPECT_NEAR(rb->inertiaTensor().y, 1.0f / 6 + 4, 1e-3f);
    // A push at the centre of mass moves without turning, and the pivot keeps its offset from it.
    rb->AddForceAtPosition({0, 0, 2}, rb->worldCenterOfMass(), ForceMode::VelocityChange);
    Step(10);
    EXPECT_NEAR(Magnitude(rb->angularVelocity()), 0, 1e-4f);
    EXPECT_NEAR(root->transform()->position().z, 2 * kDt * 10, 1e-3f);
    EXPECT_NEAR(root->transform()->position().x, 0, 1e-4f);

    // Removing the nested body hands its collider to the parent body.
    DestroyImmediate(wheelBody);
    EXPECT_EQ(wheel->GetComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_EQ(rb->attachedColliders().size(), 3u);
}

TEST_F(PhysicsBodies, InterpolationOnlyChangesWhatIsShown) {
    Rigidbody* a = CreateFreeBox({0, 0, 0});
    Rigidbody* b = CreateFreeBox({0, 0, 5});
    a->interpolation = RigidbodyInterpolation::Interpolate;
    a->SetVelocity({1, 0, 0});
    b->SetVelocity({1, 0, 0});
    for (int i = 0; i < 7; ++i) Runtime::Get().Frame(1.0f / 60);
    // Seven frames of 1/60 s hold five steps; the shown pose lags between the last two.
    EXPECT_NEAR(b->transform()->position().x, 5 * kDt, 1e-4f);
    const float shown = a->transform()->position().x;
    EXPECT_GT(shown, 4 * kDt);
    EXPECT_LT(shown, 5 * kDt);
    EXPECT_NEAR(a->position().x, 5 * kDt, 1e-4f);
    for (int i = 0; i < 30; ++i) Runtime::Get().Frame(1.0f / 60);
    EXPECT_NEAR(a->velocity().x, 1, 1e-5f);
    EXPECT_NEAR(a->position().x, b->transform()->position().x, 1e-4f);
}


TEST_F(PhysicsBodies, ContinuousBodiesStopAtAWallThatDiscreteOnesTunnelThrough) {
    // A 0.25 m ball at 125 m/s moves 2.5 m a step: a discrete body is in front of a 1 m wall at one step and
    // behind it at the next. Set per body, so the same shot with and without the sweep.
    struct Case {
        CollisionDetectionMode mode;
        bool stopped;
    } cases[] = {{CollisionDetectionMode::Discrete, false}, {CollisionDetectionMode::Continuous, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        GameObject* wall = GameObject::Create("Wall");
        wall->transform()->SetPosition({0, 0, 10});
        wall->AddComponent<BoxCollider>()->size = Vec3(4, 4, 1);
        GameObject* ball = GameObject::Create("Ball");
        ball->transform()->SetPosition({0, 0, 1.3f});  // the wall's face at 9.5 lies between two steps' poses
        ball->AddComponent<SphereCollider>()->radius = 0.125f;
        auto* rb = ball->AddComponent<Rigidbody>();
        rb->mass = 0.5f;
        rb->useGravity = false;
        rb->collisionDetectionMode = k.mode;
        rb->SetVelocity({0, 0, 125});
        Step(8);
        const float z = ball->transform()->position().z;
        if (k.stopped) EXPECT_LT(z, 9.5f);
        else EXPECT_GT(z, 10.5f);
        DestroyImmediate(wall);
        DestroyImmediate(ball);
    }
    // Off by default.
    EXPECT_EQ(Rigidbody().collisionDetectionMode, CollisionDetectionMode::Discrete);
}

}  // namespace
}  // namespace physics_test
