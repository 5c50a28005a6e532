// Springs and drives under load: a light jointed block carries a heavy load fixed to it, so the push on the
// load reaches the spring only through another joint. The spring must hold its law (deflection = load /
// stiffness) and stay stable at the game's stiffest gains: the steering hinge's 5000 and the piston's drive.
#include <cmath>
#include <iostream>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

struct PhysicsJointLoads : PhysicsFixture {
    void SetUp() override {
        PhysicsFixture::SetUp();
        world->solverIterations = 50;  // as the game runs it
    }

    // A 0.5 kg unit block jointed at its centre, and a 3 kg unit load fixed to it one metre behind (along z).
    template <class J>
    J* Loaded(Rigidbody*& block, Rigidbody*& load, bool withLoad = true) {
        block = CreateFreeBox({0, 5, 0}, 0.5f);
        auto* joint = block->gameObject()->AddComponent<J>();
        joint->axis = {1, 0, 0};
        load = nullptr;
        if (withLoad) {
            load = CreateFreeBox({0, 5, -1}, 3);
            load->gameObject()->AddComponent<FixedJoint>()->connectedBody = block;
        }
        return joint;
    }

    static ConfigurableJoint* MakePiston(ConfigurableJoint* cj) {
        using M = ConfigurableJointMotion;
        cj->xMotion = M::Limited;
        cj->yMotion = cj->zMotion = M::Locked;
        cj->angularXMotion = cj->angularYMotion = cj->angularZMotion = M::Locked;
        cj->linearLimit.limit = 1;
        cj->xDrive = {1000, 5, 10000};  // the piston's gains
        return cj;
    }

    // Pushes for two seconds, then returns the mean reading over one more.
    template <class Push, class Read>
    static float Settled(Push push, Read read) {
        for (int i = 0; i < 100; ++i) {
            push();
            Step();
        }
        float sum = 0;
        for (int i = 0; i < 50; ++i) {
            push();
            Step();
            sum += read();
        }
        return sum / 50;
    }
};

TEST_F(PhysicsJointLoads, HingeSpringDeflectsByTorqueOverSpringWhenTheLoadComesThroughAFixedJoint) {
    constexpr float kSpring = 5000;
    for (float torque : {5.0f, 20.0f, 50.0f, -20.0f}) {
        SCOPED_TRACE(torque);
        Rigidbody *block, *load;
        auto* hinge = Loaded<HingeJoint>(block, load);
        hinge->useSpring = true;
        hinge->spring = {kSpring, 0, 0};
        const float law = torque / kSpring * Mathf::Rad2Deg;
        const float deflection = Settled([&] { load->AddTorque({torque, 0, 0}); }, [&] { return hinge->angle(); });
        std::cout << "[ loads ] hinge spring " << kSpring << ", " << torque << " N*m: " << deflection
                  << " deg (law " << law << ")" << std::endl;
        EXPECT_GT(deflection / law, 0.8f);
        EXPECT_LT(deflection / law, 1.25f);
        EXPECT_LT(std::fabs(hinge->velocity()), 1.0f);
        DestroyImmediate(load->gameObject());
        DestroyImmediate(block->gameObject());
    }
}

TEST_F(PhysicsJointLoads, PistonDriveDeflectsByForceOverSpringWhenTheLoadComesThroughAFixedJoint) {
    for (float force : {50.0f, 200.0f, -500.0f}) {
        SCOPED_TRACE(force);
        Rigidbody *block, *load;
        auto* cj = MakePiston(Loaded<ConfigurableJoint>(block, load));
        const float law = force / cj->xDrive.positionSpring;
        const float offset = Settled([&] { load->AddForce({force, 0, 0}); }, [&] { return cj->currentOffset().x; });
        std::cout << "[ loads ] piston drive 1000, " << force << " N: " << offset << " m (law " << law << ")"
                  << std::endl;
        EXPECT_GT(offset / law, 0.8f);
        EXPECT_LT(offset / law, 1.25f);
        EXPECT_LT(std::fabs(block->velocity().x), 0.05f);
        DestroyImmediate(load->gameObject());
        DestroyImmediate(block->gameObject());
    }
}

TEST_F(PhysicsJointLoads, SpringJointStretchesByForceOverSpringWhenTheLoadComesThroughAFixedJoint) {
    for (float force : {100.0f, 400.0f}) {
        SCOPED_TRACE(force);
        Rigidbody *block, *load;
        auto* sj = Loaded<SpringJoint>(block, load);
        sj->spring = 1000;
        sj->damper = 5;
        sj->maxDistance = 0.1f;
        const float law = 0.1f + force / sj->spring;
        // Pulled away along the line from the block to the load, so the pair hangs straight and does not swing.
        const float d = Settled([&] { load->AddForce({0, 0, -force}); }, [&] { return sj->currentDistance(); });
        std::cout << "[ loads ] spring joint 1000, " << force << " N: " << d << " m (law " << law << ")" << std::endl;
        EXPECT_NEAR(d, law, 0.1f * (law - 0.1f));
        DestroyImmediate(load->gameObject());
        DestroyImmediate(block->gameObject());
    }
}

// The stiffest gains on the lightest block, with and without the load: every target is reached and held, and
// nothing gains energy on the way.
TEST_F(PhysicsJointLoads, StiffSpringsAndDrivesStayStable) {
    for (bool withLoad : {false, true}) {
        SCOPED_TRACE(withLoad ? "with the load" : "alone");
        Rigidbody *block, *load;
        auto* hinge = Loaded<HingeJoint>(block, load, withLoad);
        hinge->useSpring = true;
        hinge->spring = {5000, 0, 0};
        for (float target : {35.0f, -35.0f, 0.0f}) {
            hinge->spring.targetPosition = target;
            float peak = 0;
            for (int i = 0; i < 100; ++i) {
                Step();
                peak = std::max(peak, std::fabs(hinge->velocity()));
            }
            EXPECT_NEAR(hinge->angle(), target, 0.5f) << target;
            EXPECT_LT(std::fabs(hinge->velocity()), 2.0f) << target;
            EXPECT_TRUE(std::isfinite(peak));
            EXPECT_LT(peak, 5000.0f) << "no faster than the step it turns through";
        }
        if (load) DestroyImmediate(load->gameObject());
        DestroyImmediate(block->gameObject());

        auto* cj = MakePiston(Loaded<ConfigurableJoint>(block, load, withLoad));
        for (float target : {1.0f, 0.5f, 0.0f}) {
            cj->targetPosition = {target, 0, 0};
            Step(100);
            EXPECT_NEAR(cj->currentOffset().x, -target, 0.01f) << target;
            EXPECT_LT(Magnitude(block->velocity()), 0.05f) << target;
            EXPECT_NEAR(cj->currentOffset().y, 0, 1e-3f);
        }
        if (load) DestroyImmediate(load->gameObject());
        DestroyImmediate(block->gameObject());
    }
}

}  // namespace
}  // namespace physics_test
