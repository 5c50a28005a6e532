/*
 * Checks when coroutines started on a component run, nest and stop. Owner's callbacks and routines
 * append labels such as "woke@6" to the shared log, the number being the frame or fixed-step
 * counter at that moment. Tests start routines, step the runtime by hand where time matters, then
 * look at labels, their neighbours in the log, or tick counts. The fixture resets runtime, clock
 * and log first, since all three outlive a single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
std::vector<std::string> gLog;

class Owner final : public Component {
    RIGSMITH_COMPONENT(Owner)
public:
    void Update() override { gLog.push_back("Update@" + std::to_string(Time::frameCount)); }
    void LateUpdate() override { gLog.push_back("Late@" + std::to_string(Time::frameCount)); }

    Routine AtOnce() {
        gLog.push_back("at once@" + std::to_string(Time::frameCount));
        co_return;
    }

    Routine Seconds(float s) {
        gLog.push_back("begin@" + std::to_string(Time::frameCount));
        co_await Wait(s);
        gLog.push_back("woke@" + std::to_string(Time::frameCount));
    }
    Routine Frames() {
        co_await NextFrame();
        gLog.push_back("next@" + std::to_string(Time::frameCount));
        co_await EndOfFrame();
        gLog.push_back("end@" + std::to_string(Time::frameCount));
        co_await WaitForFixedStep();
        gLog.push_back("fixed@" + std::to_string(Time::fixedStepCount));
    }
    Routine Inner() {
        co_await NextFrame();
        gLog.push_back("inner@" + std::to_string(Time::frameCount));
    }
    Routine Outer() {
        co_await Inner();
        gLog.push_back("outer@" + std::to_string(Time::frameCount));
    }
    int ticks = 0;
    // Counts before it waits, so the start itself adds one tick and each later resumption adds
    // another.
    Routine Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
};

struct Routines : ::testing::Test {
    Owner* owner = nullptr;
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        gLog.clear();
        owner = GameObject::Create("o")->AddComponent<Owner>();
    }
    void TearDown() override { Runtime::Get().Shutdown(); }
    static void Frame(float dt = 0.02f) { Runtime::Get().Frame(dt); }
    static bool Has(const std::string& s) { return std::find(gLog.begin(), gLog.end(), s) != gLog.end(); }
};
}  // namespace

TEST_F(Routines, WaitSecondsWakesOnTheRightFrameAfterUpdate) {
    Frame();  // frame 1, t = 0.02
    gLog.clear();
    owner->StartRoutine(owner->Seconds(0.1f));  // due at t = 0.12, frame 6
    EXPECT_EQ(gLog, (std::vector<std::string>{"begin@1"})) << "runs at once up to its first wait";
    // Four frames lead from frame 1 to frame 5, where t = 0.10 is still short of 0.12.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(Has("woke@5"));
    Frame();
    auto woke = std::find(gLog.begin(), gLog.end(), "woke@6");
    ASSERT_NE(woke, gLog.end());
    // The neighbours in the log prove the phase: the routine resumes after Update and before
    // LateUpdate of the same frame.
    EXPECT_EQ(*(woke - 1), "Update@6");
    EXPECT_EQ(*(woke + 1), "Late@6");
}

TEST_F(Routines, FramePhases) {
    Frame();
    owner->StartRoutine(owner->Frames());
    Frame();  // frame 2: next frame, then end of frame in the same frame
    EXPECT_TRUE(Has("next@2"));
    EXPECT_TRUE(Has("end@2"));
    // Read after frame 2, so the expected label does not depend on how many fixed steps the
    // earlier frames ran.
    const uint64_t fixedBefore = Time::fixedStepCount;
    Frame();
    EXPECT_TRUE(Has("fixed@" + std::to_string(fixedBefore + 1)));
}

TEST_F(Routines, NestedRoutineRunsToItsEndFirst) {
    Frame();
    owner->StartRoutine(owner->Outer());
    Frame();
    auto inner = std::find(gLog.begin(), gLog.end(), "inner@2");
    ASSERT_NE(inner, gLog.end());
    // Adjacent entries matter here: if the outer routine resumed in a later phase, "Late@2" would
    // stand between them.
    EXPECT_EQ(*(inner + 1), "outer@2") << "the outer routine goes on as soon as the inner one ends";
}

// A routine that ends before its first wait is swept at once; its handle (made before the sweep, which read the
// deleted entry under AddressSanitizer) says it is not running.
TEST_F(Routines, ARoutineEndingAtOnceGivesAnEmptyHandle) {
    const RoutineHandle h = owner->StartRoutine(owner->AtOnce());
    EXPECT_FALSE(h);
    EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
    ASSERT_FALSE(gLog.empty());
    EXPECT_EQ(gLog.back(), "at once@" + std::to_string(Time::frameCount));
    // Forever is suspended at its first wait, so this handle, unlike the one above, refers to a
    // running routine.
    EXPECT_TRUE(owner->StartRoutine(owner->Forever()));
}

TEST_F(Routines, StopWithOwner) {
    auto* second = GameObject::Create("p")->AddComponent<Owner>();
    owner->StartRoutine(owner->Forever());
    second->StartRoutine(second->Forever());
    owner->StartRoutine(owner->Forever());
    EXPECT_EQ(RoutineScheduler::Get().Count(), 3u);
    Frame();
    EXPECT_EQ(owner->ticks, 4);  // two routines, each once at start and once this frame
    owner->gameObject()->SetActive(false);
    EXPECT_EQ(RoutineScheduler::Get().Count(), 1u) << "deactivation stops the object's routines";
    owner->gameObject()->SetActive(true);
    Frame();
    // Activating the object again does not revive its stopped routines, so the count stays at 4.
    EXPECT_EQ(owner->ticks, 4);
    DestroyImmediate(second->gameObject());
    EXPECT_EQ(RoutineScheduler::Get().Count(), 0u);
    // A disabled component keeps its routines running.
    owner->StartRoutine(owner->Forever());
    owner->SetEnabled(false);
    Frame();
    // 4 so far, plus one tick at the start and one in the frame run while disabled.
    EXPECT_EQ(owner->ticks, 6);
}

TEST_F(Routines, InactiveObjectCannotStartRoutines) {
    owner->gameObject()->SetActive(false);
    EXPECT_FALSE(owner->StartRoutine(owner->Forever()));
    // Calling Forever() only creates the coroutine; as the start is refused, its body never
    // reaches the first increment.
    EXPECT_EQ(owner->ticks, 0);
}
