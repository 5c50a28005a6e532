/*
 * Lets the weapon tests act as a player does: turn the view, place blocks, toggle play with space,
 * hold on-screen buttons and shoot bolts. StartPlay points the global report sink at this
 * fixture's counter. TearDown clears it before the base class runs, since the lambda captures
 * this. The counter adds up over plays until a test sets it back to 0.
 */
#include "tests/scenario/weapons/WeaponsFixture.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "game/construction/Collaborators.h"
#include "game/construction/ObjectiveReport.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"

using namespace engine;

void WeaponsScene::TearDown() {
    game::ObjectiveReport::sink = nullptr;
    MapScene::TearDown();
}

game::ConnectionPoints* WeaponsScene::Place(const std::string& name, const Vec3& face, const Vec3& outward) {
    LookFrom(face + outward * 6.0f + Vec3(0, 3, 0), face);
    game::ConnectionPoints* b = PlaceBlock(name, face);
    EXPECT_NE(b, nullptr) << name << " at " << face.x << "," << face.y << "," << face.z;
    return b;
}

void WeaponsScene::StartPlay() {
    game::ObjectiveReport::sink = [this](GameObject*) { ++objectiveReports; };
    PressSpace();
    Seconds(0.6f);
    ASSERT_TRUE(building()->checkBlocksConnect);
}

void WeaponsScene::StopPlay() {
    PressSpace();
    Frames(2);
    ASSERT_FALSE(building()->GetPlayGame());
}

void WeaponsScene::Hold(game::TypeControl t, bool down) {
    game::ButtonControl* ctrl = game::ButtonControl::scr.Get();
    ASSERT_NE(ctrl, nullptr);
    // Control values start at 1 and the array at 0, so a control of value 1 uses entry 0.
    game::ButtonInput* b = ctrl->ButtonUse[game::ToInt(t) - 1].Get();
    ASSERT_NE(b, nullptr);
    if (down) b->OnPointerDown();
    else b->OnPointerUp();
}

GameObject* WeaponsScene::Spawn(const std::string& path, const Vec3& pos, const Quat& rot) {
    GameObject* templ = Resources::Load(path);
    EXPECT_NE(templ, nullptr) << path;
    return templ ? Instantiate(templ, pos, rot) : nullptr;
}

GameObject* WeaponsScene::FireBolt(const Vec3& from, const Vec3& to, float speed) {
    const Vec3 dir = Normalized(to - from);
    GameObject* bolt = Spawn("Bullets/crossbowBolt", from, LookRotation(dir));
    if (!bolt) return nullptr;
    auto* rb = bolt->GetComponent<Rigidbody>();
    EXPECT_NE(rb, nullptr);
    // An impulse changes velocity by impulse / mass, so multiplying by the mass makes the bolt
    // leave at `speed` whatever it weighs.
    if (rb) rb->AddForce(dir * (speed * rb->mass), ForceMode::Impulse);
    return bolt;
}
