// The campaign's flight end, headless: the bird level finished by a crossbow car loaded through the save/load
// panel and fired with the on-screen button, and the flight hints the flight level opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/blocks/WeaponryControl.h"
#include "game/foundations/PlayerPrefsSafe.h"
#include "game/foundations/PrefKeys.h"
#include "game/input/ButtonControl.h"
#include "game/input/ButtonInput.h"
#include "game/persistence/SaveLoadData.h"
#include "game/world/Enemies.h"
#include "tests/scenario/world/LevelFixture.h"

using namespace game;
using namespace engine;

namespace {

const std::filesystem::path kMachines = RIGSMITH_TEST_MACHINES_DIR;

// The levels' own frame: +z along the level, turned 45 degrees to the left about the origin.
const Vec3 kAlong = Normalized(Vec3(-1, 0, 1));
const Vec3 kAcross = Normalized(Vec3(1, 0, 1));

class FlightCampaign : public LevelScene {
protected:
    GameObject* Under(GameObject* root, const std::string& path) const {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    void LoadMachine(const std::filesystem::path& file) { LoadMachineFile(file.string()); }
    void Hold(TypeControl t, bool down) {
        ButtonInput* b = ButtonControl::scr->ButtonUse[ToInt(t) - 1].Get();
        ASSERT_NE(b, nullptr);
        if (down) b->OnPointerDown();
        else b->OnPointerUp();
    }
    WeaponryControl* Crossbow() const {
        for (const auto& b : building()->listBlocks)
            if (b && b->gameObject()->name == "Crossbow") return b->GetComponent<WeaponryControl>();
        return nullptr;
    }
    float Along(const Vec3& p) const { return glm::dot(p, kAlong); }
    float Across(const Vec3& p) const { return glm::dot(p, kAcross); }

    // Forward on the arrow key until the core is `stopAt` along the level, steering onto the line `lane` across.
    void DriveTo(float stopAt, float lane, float timeout);
    // Waits for the bird to swing to where a bolt from the crossbow would meet it and presses fire; true once it
    // is down. At most `shots` bolts.
    bool ShootDown(AI_bird* bird, int shots);
};

void FlightCampaign::DriveTo(float stopAt, float lane, float timeout) {
    const double end = Time::time + timeout;
    bool up = false, l = false, r = false;
    auto hold = [](KeyCode k, bool& held, bool want) {
        if (held != want) Input::InjectKey(k, want);
        held = want;
    };
    auto heading = [this] {
        const Vec3 f = core()->transform()->forward();
        return std::atan2(Across(f), Along(f)) * Mathf::Rad2Deg;
    };
    float last = heading();
    // Let go a little early: the car rolls on before its brakes hold it.
    while (Time::time < end && Along(CorePos()) < stopAt - 1.0f) {
        // Pure pursuit of the lane 7 m ahead; the hinge swings slowly, so the turn already under way counts.
        const float now = heading();
        const float rate = Time::deltaTime > 0 ? Mathf::DeltaAngle(last, now) / Time::deltaTime : 0.0f;
        last = now;
        const float wanted = std::atan2(lane - Across(CorePos()), 7.0f) * Mathf::Rad2Deg;
        const float err = Mathf::DeltaAngle(now, wanted) - rate * 1.2f;
        const float duty = std::clamp((std::fabs(err) - 2.0f) / 30.0f, 0.0f, 1.0f);
        const bool steer = static_cast<float>(Time::frameCount % 8) < duty * 8.0f;
        // Slower over the last metres, so the car lines up and stops where it is let go.
        const float still = stopAt - 1.0f - Along(CorePos());
        hold(KeyCode::UpArrow, up, still > 6.0f || Time::frameCount % 4 == 0);
        hold(KeyCode::LeftArrow, l, steer && err < 0);
        hold(KeyCode::RightArrow, r, steer && err > 0);
        Frames(1);
    }
    ReleaseKeys();
    Seconds(1.5f);
}

bool FlightCampaign::ShootDown(AI_bird* bird, int shots) {
    WeaponryControl* bow = Crossbow();
    if (!bow || !bow->pointSpawnBullet) return false;
    constexpr float kBoltSpeed = 40;  // the crossbow's impulse on the bolt's mass
    constexpr float kGravity = 9.81f;
    // Where a bolt fired now crosses the bird's column, when, and how far to the right of its path the bird is.
    float t = 0, crossing = 0, miss = 0;
    auto aim = [&] {
        const Transform* muzzle = bow->pointSpawnBullet.Get();
        const Vec3 from = muzzle->position(), dir = muzzle->forward();
        const Vec3 to = bird->transform()->position();
        const float flat = std::max(std::hypot(dir.x, dir.z), 1e-3f);
        const float reach = std::hypot(to.x - from.x, to.z - from.z);
        t = reach / (kBoltSpeed * flat);
        crossing = from.y + kBoltSpeed * dir.y * t - 0.5f * kGravity * t * t;
        miss = glm::dot(Vec3(to.x - from.x, 0, to.z - from.z), Vec3(dir.z, 0, -dir.x) / flat);
    };
    auto tap = [&](KeyCode k, float seconds, KeyCode turn) {
        Input::InjectKey(k, true);
        if (turn != KeyCode::None) Input::InjectKey(turn, true);
        Seconds(seconds);
        Input::InjectKey(k, false);
        if (turn != KeyCode::None) Input::InjectKey(turn, false);
        Seconds(1.2f);  // rolled to a stop, the hinge centred again
    };
    // A player lines the bow up with the bird, then edges closer or backs off until its line crosses the bird's
    // swing: a bolt climbs as far as it flies, so from too far off it passes over the bird, too close under it.
    for (int nudge = 0; nudge < 12; ++nudge) {
        aim();
        const float off = crossing - bird->posY, within = bird->swingInHeight * 0.8f;
        if (std::fabs(miss) > 0.3f)
            tap(KeyCode::UpArrow, 0.3f, miss > 0 ? KeyCode::RightArrow : KeyCode::LeftArrow);
        else if (std::fabs(off) > within)
            tap(off > 0 ? KeyCode::UpArrow : KeyCode::DownArrow, std::clamp(std::fabs(off) * 0.25f, 0.1f, 0.5f),
                KeyCode::None);
        else
            break;
    }
    for (int shot = 0; shot < shots && !bird->shotDown; ++shot) {
        aim();
        // The bird swings about its height on a sine of the physics clock: fire when it will be there.
        bool fired = false;
        for (int wait = 0; wait < 900 && !fired; ++wait) {
            const float at = static_cast<float>(Time::fixedTime) + t + 0.05f;
            const float y = bird->posY + std::sin(at * bird->sppedHeight) * bird->swingInHeight;
            if (std::fabs(y - crossing) < 0.2f) {
                Hold(TypeControl::btnUse_1, true);
                Frames(2);
                Hold(TypeControl::btnUse_1, false);
                fired = true;
            } else {
                Frames(1);
            }
        }
        Seconds(1.1f);  // the bolt's flight, and the crossbow reloads
    }
    std::cout << "[ campaign ] bird at " << bird->posY << " m: " << (bird->shotDown ? "down" : "still flying")
              << ", the bolt's path " << miss << " m beside it, crossing " << crossing - bird->posY
              << " m from its middle height" << std::endl;
    return bird->shotDown;
}

}  // namespace

// Four birds hang over the meadow one behind another, each higher than a car; the crossbow car drives up to
// each, its bow turned up 45 degrees, and shoots it down; the last one ends the level.
TEST_F(FlightCampaign, Level18TheCrossbowCarShootsDownTheBirds) {
    StartMap("campaign", 18);
    Frames(2);
    ASSERT_NE(mission(), nullptr);
    ASSERT_EQ(mission()->GetBeamCount(), 4);
    EXPECT_EQ(CaptionOf(LevelObject("Task_text")), "Shoot down the birds!");
    LoadMachine(kMachines / "crossbow_car.json");
    ASSERT_NE(Crossbow(), nullptr);
    const int coins0 = PlayerPrefsSafe::GetInt(std::string(keys::plCoins));
    PressPlay();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("bird " + std::to_string(i));
        GameObject* go = LevelObject("Bird", i);
        ASSERT_NE(go, nullptr);
        auto* bird = go->GetComponent<AI_bird>();
        ASSERT_NE(bird, nullptr);
        // Close enough that the bow's 45 degrees meet the bird's height; the bow sits to the right of the cabin, so
        // the car keeps that much to the left of the bird.
        const Vec3 bow = Crossbow()->pointSpawnBullet->position();
        const float bowOff = glm::dot(bow - CorePos(), core()->transform()->right());
        const float rise = bird->posY - bow.y;
        DriveTo(Along(go->transform()->position()) - rise, Across(go->transform()->position()) - bowOff, 30);
        ASSERT_TRUE(ShootDown(bird, 3)) << "the car stands " << Along(go->transform()->position()) - Along(CorePos())
                                        << " m short of it, " << Across(CorePos()) << " m off the middle";
        EXPECT_EQ(mission()->GetBeamCountCur(), i + 1);
    }
    Seconds(0.5f);
    ASSERT_TRUE(ResultsShown());
    const float time = building()->GetTimeLevel();
    std::cout << "[ campaign ] level 18 finished in " << time << " s, " << Crossbow()->curShots << " bolts left"
              << std::endl;
    EXPECT_EQ(PlayerPrefsSafe::GetInt(keys::LvlComplete(18)), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(keys::TimeLvel(18)), time);
    EXPECT_EQ(PlayerPrefsSafe::GetInt(std::string(keys::plCoins)), coins0 + 10);
}

// The flight level opens the flight page a second after it starts, in the player's language; the pause panel's
// flight button opens it again after it was closed.
TEST_F(FlightCampaign, Level17OpensTheFlightHints) {
    struct Row {
        const char* lang;
        const char* word;  // in that language's flight page
    };
    for (const Row& r : {Row{"en", "Rotor"}, Row{"ru", "Ротор"}, Row{"pt", "rotor"}, Row{"ja", "ローター"},
                         Row{"fr", "rotor"}}) {
        SCOPED_TRACE(r.lang);
        StartMap("campaign", 17, r.lang);
        GameObject* training = ui()->PanelTraining.Get();
        ASSERT_NE(training, nullptr);
        Seconds(0.5f);
        EXPECT_FALSE(training->activeSelf()) << "not before a second has passed";
        Seconds(0.7f);
        ASSERT_TRUE(training->activeSelf());
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(training->transform()->GetChild(2 + page)->gameObject()->activeSelf(), page == 2) << page;
        const Text* text = ui()->hintPages.at(2).Get();
        ASSERT_NE(text, nullptr);
        EXPECT_NE(text->text.find(r.word), std::string::npos) << text->text;
        Press(Under(training, "ButtonClose"));
        EXPECT_FALSE(training->activeSelf());
        Press(Under(GameObject::Find("GameRoot"), "Canvas/ButtonPause"));
        Press(Under(ui()->panelPaused.Get(), "ButtonFlight"));
        EXPECT_TRUE(training->activeSelf());
        EXPECT_TRUE(training->transform()->GetChild(4)->gameObject()->activeSelf());
        TearDown();
    }
}

// Rebuilds the crossbow car: the campaign's small-wheeled car with a block on the cabin and a crossbow on that
// block's right, turned up 45 degrees about its mounting face with the editor's rotate button, taken as the save
// button takes it. Turned about any other axis it would leave its mounting point and be joined to nothing.
TEST_F(FlightCampaign, DISABLED_WriteTheCrossbowCar) {
    StartMap("campaign", 1);
    ASSERT_TRUE(BuildCar("Motor_wheel_half"));
    const Vec3 top = core()->transform()->position() + Vec3(0, 0.49f, 0);
    LookFrom(top + Vec3(0.3f, 6, -1), top);
    ConnectionPoints* riser = PlaceBlock("Small_wooden_block", top);
    ASSERT_NE(riser, nullptr);
    // Its right face, clear of the wheels.
    const Vec3 side = riser->correctPos->position() + Vec3(0.49f, 0, 0);
    LookFrom(side + Vec3(6, 3, 0.3f), side);
    ConnectionPoints* bow = PlaceBlock("Crossbow", side);
    ASSERT_NE(bow, nullptr);
    Tap(bow->correctPos->position() + Vec3(0.1f, 0.2f, 0));
    ASSERT_EQ(building()->cpScript.Get(), bow);
    const Transform* muzzle = bow->GetComponent<WeaponryControl>()->pointSpawnBullet.Get();
    // Turned about the face it sits on, eighth by eighth, until it aims ahead and up.
    for (int i = 0; i < 8 && !(muzzle->forward().y > 0.6f && muzzle->forward().z > 0.6f); ++i)
        building()->RotationBlock(0);
    building()->EditBlock(0);
    const Vec3 aim = muzzle->forward();
    ASSERT_GT(aim.y, 0.6f);
    ASSERT_GT(aim.z, 0.6f);
    const SaveArrVehicle record = data()->BuildRecord();
    ASSERT_FALSE(CheckMachine(record, &SaveLoadData::TemplateInfo));
    std::filesystem::create_directories(kMachines);
    std::ofstream(kMachines / "crossbow_car.json", std::ios::binary) << record.ToJson();
    std::cout << (kMachines / "crossbow_car.json").string() << ": " << record.totalBlock << " blocks, aiming " << aim.x
              << ", " << aim.y << ", " << aim.z << std::endl;
}
