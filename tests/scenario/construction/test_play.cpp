#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/construction/AdvertisingApi.h"
#include "tests/scenario/construction/MapFixture.h"

using namespace engine;
using game::ConnectionPoints;

namespace {
// Every joint a block carries, in the order it made them: kind and the block it is joined to.
std::vector<std::string> JointsOf(const ConnectionPoints* b) {
    std::vector<std::string> out;
    for (auto& c : b->gameObject()->components()) {
        auto* j = dynamic_cast<Joint*>(c.get());
        if (!j || j->IsMarkedForDestroy()) continue;
        Rigidbody* other = j->connectedBody.Get();
        out.push_back(std::string(j->TypeName()) + "->" + (other ? other->gameObject()->name : "world"));
    }
    return out;
}

// Counts the interstitials the game asks for.
class CountingAds final : public game::AdvertisingApi {
    RIGSMITH_COMPONENT(CountingAds)
public:
    int interstitials = 0, prepared = 0;
    void ShowInterstitial() override { ++interstitials; }
    void PrepareInterstitial() override { ++prepared; }
};
}  // namespace

struct PlayMap : MapScene {
    void SetUp() override { StartMap("campaign"); }

    // core, A on its +x face, B on its top, C on top of A: B and C share a face and two coinciding points.
    ConnectionPoints *a = nullptr, *b = nullptr, *c = nullptr;
    void BuildL() {
        a = PlaceBlock("Small_wooden_block", {0.49f, 0.0f, 0.0f});
        b = PlaceBlock("Small_wooden_block", {0.0f, 0.49f, 0.0f});
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->gameObject()->name = "A";
        b->gameObject()->name = "B";
        c = PlaceBlock("Small_wooden_block", {1.0f, 0.49f, 0.0f});
        ASSERT_NE(c, nullptr);
        c->gameObject()->name = "C";
        ASSERT_LT(Distance(c->transform()->position(), Vec3(1.0f, 0.5f, 0.0f)), 1e-4f);
    }
    void StartPlay() {
        PressSpace();
        Seconds(0.6f);
        ASSERT_TRUE(building()->checkBlocksConnect);
    }
};

TEST_F(PlayMap, ACoreAloneMakesNoJointsAndIsReleased) {
    StartPlay();
    EXPECT_TRUE(building()->GetPlayGame());
    EXPECT_TRUE(JointsOf(core()).empty());
    EXPECT_FALSE(core()->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(ui()->PanelBlocks->activeSelf());
    EXPECT_TRUE(ui()->ControlButtons->activeSelf());
    EXPECT_FALSE(ui()->BoxLimiter->activeSelf());
}

TEST_F(PlayMap, ABlockOnTheCoreMakesOneBreakableBodyJoint) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", {0.49f, 0.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    PressSpace();
    Seconds(0.45f);
    EXPECT_TRUE(building()->GetPlayGame());
    EXPECT_FALSE(building()->checkBlocksConnect);  // still in the start window
    EXPECT_TRUE(JointsOf(a).empty());
    Seconds(0.15f);
    ASSERT_EQ(JointsOf(a), (std::vector<std::string>{"FixedJoint->Cabin"}));
    EXPECT_TRUE(JointsOf(core()).empty());
    ASSERT_EQ(a->listFixedJoints.size(), 1u);
    EXPECT_EQ(a->listFixedJoints[0]->breakForce, ConnectionPoints::kBreakForce);
    EXPECT_FALSE(a->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_EQ(building()->blocksPos.size(), 2u);
}

TEST_F(PlayMap, JointTableForPointBodyAndLockedBlocks) {
    struct Case {
        const char* name;
        bool onlyPoint, lock;
        std::vector<std::string> a, b, c;
    } cases[] = {
        {"plain", false, false, {"FixedJoint->Cabin"}, {"FixedJoint->Cabin", "FixedJoint->C"},
         {"FixedJoint->A", "FixedJoint->B"}},
        // C joins only by its origin; B still reaches it by the shared points.
        {"onlyPointBlock", true, false, {"FixedJoint->Cabin"}, {"FixedJoint->Cabin", "FixedJoint->C"},
         {"FixedJoint->A"}},
        // Nobody may join towards C; C joins itself to both neighbours.
        {"lockCreateLink", false, true, {"FixedJoint->Cabin"}, {"FixedJoint->Cabin"},
         {"FixedJoint->A", "FixedJoint->B"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BuildL();
        c->onlyPointBlock = k.onlyPoint;
        c->lockCreateLink = k.lock;
        StartPlay();
        EXPECT_TRUE(JointsOf(core()).empty());
        EXPECT_EQ(JointsOf(a), k.a);
        EXPECT_EQ(JointsOf(b), k.b);
        EXPECT_EQ(JointsOf(c), k.c);
        PressSpace();  // stop, and clear the machine for the next case
        building()->DeleteAllBlocks();
        Seconds(0.2f);
    }
}

TEST_F(PlayMap, HingeBlocksHingeOnlyTheirBodyConnection) {
    BuildL();
    c->createHingeJoint = true;
    c->hingleAxis = {0, 0, 1};
    StartPlay();
    // The body connection towards A is the hinge; the point connection towards B is a fixed joint.
    EXPECT_EQ(JointsOf(c), (std::vector<std::string>{"HingeJoint->A", "FixedJoint->B"}));
    ASSERT_EQ(c->listHingeJoints.size(), 1u);
    EXPECT_EQ(c->listHingeJoints[0]->axis, Vec3(0, 0, 1));
    EXPECT_EQ(c->listHingeJoints[0]->breakForce, ConnectionPoints::kBreakForce);
}

TEST_F(PlayMap, TheNeighbourIndexMakesTheSameJointsAsThePlainLoop) {
    BuildL();
    ASSERT_NE(PlaceBlock("Wooden_plate", {0.0f, 1.49f, 0.0f}), nullptr);  // on B
    ConnectionPoints* beam = PlaceBlock("Long_wooden_beam", {1.0f, 0.0f, -0.49f});  // on A's front
    // A hinge block with points (on B's front) and a wheel: a hinge without points nobody may join (on C's right).
    ConnectionPoints* hinge = PlaceBlock("Steering_block", {0.0f, 1.0f, -0.49f});
    ConnectionPoints* wheel = PlaceBlock("Motor_wheel", {1.49f, 1.0f, 0.0f});
    // Behind: F on the core and E on B, sharing a face and its points as B and C do.
    LookFrom({6.0f, 7.0f, 9.0f});
    ConnectionPoints* f = PlaceBlock("Small_wooden_block", {0.0f, 0.0f, 0.49f});
    ConnectionPoints* e = PlaceBlock("Small_wooden_block", {0.0f, 1.0f, 0.49f});
    ASSERT_TRUE(beam && hinge && wheel && e && f);
    ASSERT_TRUE(hinge->createHingeJoint && hinge->PointCount() > 0);
    ASSERT_TRUE(wheel->createHingeJoint && wheel->lockCreateLink && wheel->PointCount() == 0);
    beam->gameObject()->name = "beam";
    e->gameObject()->name = "E";
    f->gameObject()->name = "F";
    // Each rule where it changes the joints: nobody joins A, E joins only by its body, F makes no body connection.
    a->lockCreateLink = true;
    e->onlyPointBlock = true;
    f->lockCreateLinkBody = true;

    std::vector<std::vector<std::string>> fast, plain;
    for (bool index : {true, false}) {
        building()->neighbourIndex = index;
        building()->checkBlocksConnect = false;
        building()->CheckBlockConnectWithCabina();
        auto& out = index ? fast : plain;
        for (auto& r : building()->listBlocks) {
            out.push_back(JointsOf(r.Get()));
            r->DefaultParameters();
        }
        Frames(1);
    }
    EXPECT_EQ(fast, plain);
    auto jointsOf = [&](const ConnectionPoints* b) {
        for (size_t i = 0; i < building()->listBlocks.size(); ++i)
            if (building()->listBlocks[i].Get() == b) return fast[i];
        return std::vector<std::string>{};
    };
    using Joints = std::vector<std::string>;
    EXPECT_EQ(jointsOf(c), Joints{"FixedJoint->B"});
    EXPECT_EQ(jointsOf(beam), Joints{});
    EXPECT_EQ(jointsOf(hinge), Joints{"HingeJoint->B"});
    EXPECT_EQ(jointsOf(wheel), Joints{"HingeJoint->C"});
    EXPECT_EQ(jointsOf(e), Joints{"FixedJoint->B"});
    EXPECT_EQ(jointsOf(f), Joints{"FixedJoint->E"});
    building()->checkBlocksConnect = false;
}

TEST_F(PlayMap, StopPutsEveryBlockBackWithItsHealthAndNoJoints) {
    BuildL();
    std::vector<Vec3> pos;
    std::vector<Quat> rot;
    for (auto& r : building()->listBlocks) {
        pos.push_back(r->transform()->position());
        rot.push_back(r->transform()->rotation());
    }
    StartPlay();
    Seconds(1.0f);
    const float timer = building()->GetTimeLevel();
    EXPECT_GT(timer, 1.0f);
    EXPECT_EQ(ui()->TextTimeLevel->text, "00:01");
    b->Health = -3;  // damaged in play
    EXPECT_EQ(b->GetHealth(), -3.0f);
    c->transform()->SetPosition({5, 3, 5});  // knocked off

    PressSpace();
    EXPECT_FALSE(building()->GetPlayGame());
    EXPECT_FALSE(building()->checkBlocksConnect);
    for (size_t i = 0; i < pos.size(); ++i) {
        ConnectionPoints* blk = building()->listBlocks[i].Get();
        EXPECT_LT(Distance(blk->transform()->position(), pos[i]), 1e-4f) << i;
        EXPECT_TRUE(SameRotation(blk->transform()->rotation(), rot[i], 1e-4f)) << i;
        EXPECT_TRUE(blk->GetComponent<Rigidbody>()->isKinematic);
        EXPECT_TRUE(JointsOf(blk).empty());
        EXPECT_TRUE(blk->listFixedJoints.empty());
    }
    EXPECT_EQ(b->Health, b->HealthTemp);
    EXPECT_TRUE(building()->blocksPos.empty());
    EXPECT_GE(building()->GetTimeLevel(), timer);  // kept until the next play
    EXPECT_TRUE(ui()->PanelBlocks->activeSelf());
    EXPECT_FALSE(ui()->ControlButtons->activeSelf());
    Frames(1);
    EXPECT_TRUE(JointsOf(b).empty());
}

TEST_F(PlayMap, EveryThirdStopAsksForAnInterstitial) {
    auto* ads = building()->gameObject()->AddComponent<CountingAds>();
    game::AdvertisingApi::AdsBuild = ads;
    std::vector<int> seen;
    for (int round = 0; round < 6; ++round) {
        StartPlay();
        PressSpace();
        seen.push_back(ads->interstitials);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(ui()->GetReplaceGame(), 0);
    Seconds(3.2f);  // the advert check prepares the next one
    EXPECT_EQ(ads->prepared, 3);  // the game screen's check at start, then one after each interstitial
    game::AdvertisingApi::AdsBuild = nullptr;
}

TEST_F(PlayMap, StoppingInsideTheStartWindowStartsAgain) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", {0.49f, 0.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    PressSpace();
    Seconds(0.2f);
    PressSpace();  // not assembled yet: a second start
    EXPECT_TRUE(building()->GetPlayGame());
    Seconds(0.6f);
    EXPECT_TRUE(building()->checkBlocksConnect);
    EXPECT_EQ(JointsOf(a).size(), 1u);  // assembled once
    PressSpace();
    EXPECT_FALSE(building()->GetPlayGame());
    EXPECT_LT(Distance(a->transform()->position(), Vec3(0.5f, 0, 0)), 1e-3f);
}

TEST_F(PlayMap, AStopAfterAssemblyCancelsASecondStartStillWaiting) {
    ConnectionPoints* a = PlaceBlock("Small_wooden_block", {0.49f, 0.0f, 0.0f});
    ASSERT_NE(a, nullptr);
    PressSpace();
    Seconds(0.2f);
    PressSpace();  // a second start, waiting its own half second
    Seconds(0.35f);
    ASSERT_TRUE(building()->checkBlocksConnect);  // the first one has assembled
    PressSpace();  // stopped before the second one wakes
    ASSERT_FALSE(building()->GetPlayGame());
    Seconds(0.5f);
    // Back in the editor the machine stays as built: no joints, no dynamic bodies, nothing recorded.
    EXPECT_FALSE(building()->GetPlayGame());
    EXPECT_FALSE(building()->checkBlocksConnect);
    EXPECT_TRUE(JointsOf(a).empty());
    EXPECT_TRUE(a->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(core()->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(building()->blocksPos.empty());
    EXPECT_TRUE(ui()->PanelBlocks->activeSelf());
}

// Blocks of one kind share their draw calls: a longer row of them costs the frame no more calls, in the editor
// and in play, while drawn one by one each block adds its own.
struct DrawsMap : MapScene {
    void SetUp() override { StartMap("sandbox"); }
    int Draws() {
        Frames(1);
        return engine::Renderer::Get().drawCallsLastFrame;
    }
    void TearDown() override {
        engine::Renderer::Get().instancing = true;
        MapScene::TearDown();
    }
};

TEST_F(DrawsMap, AMachineCostsDrawCallsByMaterialNotByBlock) {
    engine::Renderer& r = engine::Renderer::Get();
    auto row = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            LookFrom({static_cast<float>(x) + 3.5f, 3.0f, -4.5f}, {static_cast<float>(x) + 0.49f, 0, 0});
            ASSERT_NE(PlaceBlock("Small_wooden_block", {static_cast<float>(x) + 0.49f, 0.0f, 0.0f}), nullptr) << x;
        }
        LookFrom({4, 7, -12}, {4, 0, 0});  // the whole row in view
    };
    LookFrom({4, 7, -12}, {4, 0, 0});
    const int coreAlone = Draws();
    row(0, 3);
    ASSERT_FALSE(HasFatalFailure());
    const int three = Draws();
    r.instancing = false;
    const int threeSingle = Draws();
    r.instancing = true;
    row(3, 8);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(building()->listBlocks.size(), 9u);
    EXPECT_EQ(Draws(), three);
    r.instancing = false;
    const int eightSingle = Draws();
    EXPECT_GE(eightSingle - threeSingle, 5 * 2) << "each block is drawn in the view and in the shadow pass";

    r.instancing = true;
    PressSpace();
    Seconds(0.6f);
    ASSERT_TRUE(building()->checkBlocksConnect);
    const int playing = Draws();
    r.instancing = false;
    EXPECT_GE(Draws(), playing + 8 * 2);
    EXPECT_LT(playing - coreAlone, 20) << "the machine's calls in play";
}
