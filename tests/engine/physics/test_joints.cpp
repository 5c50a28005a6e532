// Joints: hinge motor, spring, limits and angle sign; spring joint range; configurable drive and round limits;
// breaking.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

using PhysicsJoints = PhysicsFixture;

class BreakCounter final : public Component {
    RIGSMITH_COMPONENT(BreakCounter)
public:
    int breaks = 0;
    float force = 0;
    void OnJointBreak(float f) override {
        ++breaks;
        force = f;
    }
};

// A unit box of mass 1 (inertia 1/6 about any axis) hinged to the world about x through its centre.
HingeJoint* WorldHinge(Rigidbody*& body, const Vec3& pos = Vec3(0, 5, 0)) {
    body = PhysicsFixture::CreateFreeBox(pos);
    auto* hinge = body->gameObject()->AddComponent<HingeJoint>();
    hinge->axis = {1, 0, 0};
    return hinge;
}

TEST_F(PhysicsJoints, HingeAngleReadsTheOwnBodysTurnAboutTheAxis) {
    Rigidbody* body;
    HingeJoint* hinge = WorldHinge(body);
    Step();
    ASSERT_TRUE(hinge->IsActive());
    EXPECT_NEAR(hinge->angle(), 0, 1e-4f);
    for (float a : {10.0f, -35.0f, 120.0f}) {
        body->transform()->SetRotation(AngleAxis(a, Vec::right));
        Physics::SyncTransforms();
        EXPECT_NEAR(hinge->angle(), a, 1e-2f);
    }
    body->transform()->SetRotation(QuatIdentity());
    body->SetAngularVelocity({1, 0, 0});
    EXPECT_NEAR(hinge->velocity(), Mathf::Rad2Deg, 1e-3f);
}

TEST_F(PhysicsJoints, HingeMotorAcceleratesAtItsTorqueThenHoldsTheTarget) {
    Rigidbody* body;
    HingeJoint* hinge = WorldHinge(body);
    hinge->useMotor = true;
    hinge->motor.targetVelocity = 90;  // deg/s
    hinge->motor.force = 0.1f;         // N*m: alpha = 0.1 / (1/6) = 0.6 rad/s^2
    Step(50);                          // one second, still below the target of pi/2 rad/s
    EXPECT_NEAR(body->angularVelocity().x, 0.6f, 0.02f);
    EXPECT_NEAR(hinge->velocity(), 0.6f * Mathf::Rad2Deg, 1.5f);
    Step(150);
    EXPECT_NEAR(hinge->velocity(), 90, 0.5f);
    EXPECT_GT(body->angularVelocity().x, 0);
    // A load below the motor's torque does not slow it.
    body->AddTorque({-0.05f, 0, 0});
    Step();
    EXPECT_NEAR(hinge->velocity(), 90, 0.5f);

    // Free spin lets a faster hinge run on; a plain motor brakes it to the target.
    body->SetAngularVelocity({5, 0, 0});
    hinge->motor.freeSpin = true;
    Step(10);
    EXPECT_NEAR(body->angularVelocity().x, 5, 1e-3f);
    hinge->motor.freeSpin = false;
    hinge->motor.force = 100;
    Step(5);
    EXPECT_NEAR(hinge->velocity(), 90, 0.5f);
}

TEST_F(PhysicsJoints, HingeSpringSettlesAtItsTargetWithTheRightSign) {
    for (float target : {30.0f, -60.0f}) {
        SCOPED_TRACE(target);
        Rigidbody* body;
        HingeJoint* hinge = WorldHinge(body, Vec3(target, 5, 0));
        hinge->useSpring = true;
        hinge->spring.spring = 5000;  // as stiff as the steering hinge: the step must stay stable
        hinge->spring.damper = 0;
        hinge->spring.targetPosition = target;
        Step(150);
        EXPECT_NEAR(hinge->angle(), target, 0.5f);
        EXPECT_NEAR(Angle(body->transform()->rotation(), AngleAxis(target, Vec::right)), 0, 0.5f);
        EXPECT_LT(std::fabs(hinge->velocity()), 5);
        // Soft spring with damping: the analytic static balance against a constant torque.
        hinge->spring.spring = 2;
        hinge->spring.damper = 1;
        hinge->spring.targetPosition = 0;
        for (int i = 0; i < 400; ++i) {
            body->AddTorque({0.5f, 0, 0});
            Step();
        }
        EXPECT_NEAR(hinge->angle() * Mathf::Deg2Rad, 0.5f / 2, 0.01f);
    }
}

TEST_F(PhysicsJoints, HingeLimitsStopTheMotor) {
    Rigidbody* body;
    HingeJoint* hinge = WorldHinge(body);
    hinge->useMotor = true;
    hinge->motor = {180, 5, false};
    hinge->useLimits = true;
    hinge->limits = {-20, 45, 0};
    Step(100);
    EXPECT_NEAR(hinge->angle(), 45, 2);
    hinge->motor.targetVelocity = -180;
    Step(100);
    EXPECT_NEAR(hinge->angle(), -20, 2);
}

TEST_F(PhysicsJoints, SpringJointPullsOnlyOutsideItsRange) {
    // Anchored to the world at the origin; the body's own anchor is its centre.
    struct Case {
        float start;     // distance along x
        float sign;      // expected direction of the pull on the body (-1 towards the anchor)
    };
    const Case cases[] = {{1.5f, 0}, {3.0f, -1}, {0.5f, +1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Rigidbody* body = CreateFreeBox({c.start, 0, 0}, 2);
        auto* sj = body->gameObject()->AddComponent<SpringJoint>();
        sj->autoConfigureConnectedAnchor = false;
        sj->connectedAnchor = Vec3(0);
        sj->spring = 10;
        sj->damper = 0;
        sj->minDistance = 1;
        sj->maxDistance = 2;
        Step();
        const float e = c.start > 2 ? c.start - 2 : c.start < 1 ? c.start - 1 : 0;
        // The force k*e over one step on mass 2 (the implicit step differs by k*dt^2/m = 0.2%).
        EXPECT_NEAR(body->velocity().x, c.sign * 10 * std::fabs(e) * kDt / 2, 1e-3f);
        EXPECT_NEAR(sj->currentDistance(), c.start, 0.01f);
        EXPECT_NEAR(body->velocity().y, 0, 1e-6f);
        Destroy(body->gameObject());
        Step();
    }
    // Hanging under gravity it settles where the spring carries the weight: d = max + m*g/k.
    Rigidbody* weight = CreateBox({0, -2, 0}, Vec3(1), 2);
    weight->sleepThreshold = 0;
    auto* sj = weight->gameObject()->AddComponent<SpringJoint>();
    sj->autoConfigureConnectedAnchor = false;
    sj->connectedAnchor = Vec3(0);
    sj->spring = 100;
    sj->damper = 5;
    sj->maxDistance = 2;
    Step(500);
    EXPECT_NEAR(sj->currentDistance(), 2 + 2 * 9.81f / 100, 2e-3f);
}

TEST_F(PhysicsJoints, ConfigurableDriveSettlesTheOwnBodyAtMinusTheTarget) {
    Rigidbody* body = CreateFreeBox({0, 5, 0});
    auto* cj = body->gameObject()->AddComponent<ConfigurableJoint>();
    cj->axis = {0, 0, 1};  // the joint's x is world z here
    cj->xMotion = ConfigurableJointMotion::Limited;
    cj->linearLimit.limit = 1;
    cj->yMotion = cj->zMotion = ConfigurableJointMotion::Locked;
    cj->angularXMotion = cj->angularYMotion = cj->angularZMotion = ConfigurableJointMotion::Locked;
    cj->xDrive = {100, 20, Mathf::Infinity};
    cj->targetPosition = {0.5f, 0, 0};
    Step(200);
    EXPECT_NEAR(cj->currentOffset().x, -0.5f, 1e-3f);
    EXPECT_NEAR(body->transform()->position().z, -0.5f, 1e-3f);
    EXPECT_NEAR(body->transform()->position().x, 0, 1e-3f);
    // The limit holds the body at 1 whatever the drive asks for.
    cj->targetPosition = {-3, 0, 0};
    Step(200);
    EXPECT_NEAR(body->transform()->position().z, 1, 0.02f);
    // A capped drive pushes with at most its maximum force.
    cj->targetPosition = {0, 0, 0};
    cj->xDrive.maximumForce = 2;
    Step();
    body->SetVelocity(Vec3(0));
    Step();
    EXPECT_NEAR(body->velocity().z, -2 * kDt, 1e-3f);
}

// With several limited axes the linear limit is a distance: a body pulled across the corner stops on the circle
// (two axes) or the sphere (three), at limit and not at the corner limit*sqrt(2) or limit*sqrt(3).
TEST_F(PhysicsJoints, ConfigurableLinearLimitOnSeveralAxesIsADistance) {
    using M = ConfigurableJointMotion;
    struct Case {
        const char* name;
        M x, y, z;
    };
    const Case cases[] = {
        {"x and y: a circle, z free", M::Limited, M::Limited, M::Free},
        {"y and z: a circle, x locked", M::Locked, M::Limited, M::Limited},
        {"all three: a sphere", M::Limited, M::Limited, M::Limited},
    };
    const Vec3 start(0, 5, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* body = CreateFreeBox(start);
        auto* cj = body->gameObject()->AddComponent<ConfigurableJoint>();
        cj->xMotion = c.x;
        cj->yMotion = c.y;
        cj->zMotion = c.z;
        cj->angularXMotion = cj->angularYMotion = cj->angularZMotion = M::Locked;
        cj->linearLimit.limit = 0.8f;
        for (int i = 0; i < 150; ++i) {
            body->AddForce(Vec3(10, 10, 10));
            Step();
        }
        const Vec3 offset = body->transform()->position() - start;
        const M motion[3] = {c.x, c.y, c.z};
        Vec3 limited(0.0f);
        for (int i = 0; i < 3; ++i) {
            if (motion[i] == M::Limited) limited[i] = offset[i];
            if (motion[i] == M::Locked) {
                EXPECT_NEAR(offset[i], 0, 1e-3f);
            }
            if (motion[i] == M::Free) {
                EXPECT_GT(offset[i], 10.0f);  // 150 steps of 10 m/s^2 unhindered
            }
        }
        EXPECT_NEAR(Magnitude(limited), 0.8f, 0.01f);
        // Pulled evenly, it rests on the diagonal.
        for (int i = 0; i < 3; ++i)
            if (motion[i] == M::Limited) {
                EXPECT_NEAR(limited[i], limited[c.x == M::Limited ? 0 : 1], 0.01f);
            }
        EXPECT_NEAR(glm::dot(body->velocity(), Normalized(limited)), 0, 0.02f);
        DestroyImmediate(body->gameObject());
    }
}

// A body thrown across the round limit stops on it, or comes back with the bounciness's share of its speed.
TEST_F(PhysicsJoints, ConfigurableRoundLimitStopsOrBouncesByItsBounciness) {
    for (float bounciness : {0.0f, 0.5f}) {
        SCOPED_TRACE(bounciness);
        const Vec3 start(0, 5, 0);
        Rigidbody* body = CreateFreeBox(start);
        auto* cj = body->gameObject()->AddComponent<ConfigurableJoint>();
        cj->xMotion = cj->yMotion = ConfigurableJointMotion::Limited;
        cj->zMotion = ConfigurableJointMotion::Locked;
        cj->angularXMotion = cj->angularYMotion = cj->angularZMotion = ConfigurableJointMotion::Locked;
        cj->linearLimit = {1, bounciness, 0};
        const Vec3 dir = Normalized(Vec3(1, 1, 0));
        Step();
        body->SetVelocity(dir * 2.0f);  // reaches the limit after 0.5 s
        Step(40);
        const Vec3 offset = body->transform()->position() - start;
        EXPECT_LE(Magnitude(offset), 1.0f + 0.01f);
        EXPECT_NEAR(glm::dot(body->velocity(), dir), -2.0f * bounciness, 0.05f);
        if (bounciness == 0) {
            EXPECT_NEAR(Magnitude(offset), 1.0f, 0.01f);
        } else {
            EXPECT_LT(Magnitude(offset), 0.9f);
        }
        DestroyImmediate(body->gameObject());
    }
}

TEST_F(PhysicsJoints, FixedJointHoldsBelowItsBreakForceAndBreaksAbove) {
    struct Case {
        float breakForce;
        bool breaks;
    };
    // A 10 kg box hanging from the world pulls with m*g = 98.1 N.
    for (const Case& c : {Case{120, false}, Case{80, true}}) {
        SCOPED_TRACE(c.breakForce);
        Rigidbody* body = CreateBox({0, 10, 0}, Vec3(1), 10);
        body->sleepThreshold = 0;
        auto* counter = body->gameObject()->AddComponent<BreakCounter>();
        auto* fixed = body->gameObject()->AddComponent<FixedJoint>();
        fixed->breakForce = c.breakForce;
        Ref<FixedJoint> ref(fixed);
        Step(20);
        if (c.breaks) {
            EXPECT_TRUE(ref == nullptr);
            EXPECT_EQ(counter->breaks, 1);
            EXPECT_EQ(counter->force, c.breakForce);
            EXPECT_EQ(body->GetComponent<Joint>(), nullptr);
            EXPECT_LT(body->transform()->position().y, 9.9f);
        } else {
            ASSERT_FALSE(ref == nullptr);
            EXPECT_NEAR(ref->currentForce().y, 98.1f, 1.0f);
            EXPECT_EQ(counter->breaks, 0);
            EXPECT_NEAR(body->transform()->position().y, 10, 1e-3f);
        }
        Destroy(body->gameObject());
        Step();
    }
}

TEST_F(PhysicsJoints, FixedJointBetweenBodiesLocksTheirPoseAndSkipsTheirContacts) {
    CreateFloor();
    Rigidbody* a = CreateBox({0, 0.5f, 0});
    Rigidbody* b = CreateBox({0.9f, 0.5f, 0});  // overlapping: without the joint they would fly apart
    b->transform()->SetRotation(AngleAxis(20, Vec::up));
    auto* j = b->gameObject()->AddComponent<FixedJoint>();
    j->connectedBody = a;
    Step(50);
    const Vec3 rel = glm::conjugate(a->transform()->rotation()) * (b->transform()->position() - a->transform()->position());
    EXPECT_NEAR(rel.x, 0.9f, 1e-2f);
    EXPECT_NEAR(Angle(glm::conjugate(a->transform()->rotation()) * b->transform()->rotation(), AngleAxis(20, Vec::up)), 0, 0.5f);
    EXPECT_LT(Magnitude(a->velocity()), 0.05f);
}

}  // namespace
}  // namespace physics_test
