/*
 * Sets up a campaign level for a headless test, builds a car in it and drives that car by injected
 * input. A level folder can be prepared first, with files generated from object lists; the car is
 * then placed block by block through camera views and taps, and its wheels and hinge are bound to
 * keys. Driving is a closed loop: on each frame the car's position and heading are read, a point
 * further along the route is chosen and the arrow keys are pressed or released to turn towards it.
 * The wheels and hinge found while building stay in the fixture for later use.
 */
#include "tests/scenario/world/LevelFixture.h"


#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/TextMesh.h"
#include "game/world/TaskText.h"
#include "game/blocks/SteeringHinge.h"
#include "game/blocks/WheelControl.h"
#include "game/construction/Collaborators.h"

using namespace engine;
using namespace game;

Mission* LevelScene::mission() const { return building() ? dynamic_cast<Mission*>(building()->mission.Get()) : nullptr; }

// Counts from zero among the live objects of that name. The short-circuit matters: `nth` drops
// only on a match that is not marked for destruction, so dying objects do not shift the numbering.
// Null when fewer match.
GameObject* LevelScene::LevelObject(const std::string& name, int nth) const {
    Transform* parent = levelParent();
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        GameObject* go = parent->GetChild(i)->gameObject();
        if (go->name == name && !go->IsMarkedForDestroy() && nth-- == 0) return go;
    }
    return nullptr;
}

void LevelScene::WithLevels(const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    const fs::path real = RIGSMITH_RESOURCES_DIR;
    // The process id keeps test processes running at the same time out of each other's folders;
    // anything left under the same name is cleared first.
    const fs::path root = fs::temp_directory_path() / ("rigsmith_levels_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Levels");
    // Everything except Levels is only linked, which is quick. Levels is a real directory of
    // copies, so a level saved during a test lands there and not in the source resources.
    for (const auto& entry : fs::directory_iterator(real))
        if (entry.path().filename() != "Levels") fs::create_symlink(entry.path(), root / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(real / "Levels"))
        fs::copy_file(entry.path(), root / "Levels" / entry.path().filename());
    // Written after the copies, so a given level replaces a real one of the same name. The
    // temporary stream closes at the end of each statement, which flushes the file.
    for (const auto& [name, text] : files) std::ofstream(root / "Levels" / (name + ".json")) << text;
    resourcesDir = root.string();
    levelsDir = (root / "Levels").string();
}

void LevelScene::TearDown() {
    MapScene::TearDown();
    // `levelsDir` is set only by WithLevels, so other tests delete nothing. Its parent is the
    // whole temporary folder; remove_all deletes the links in it without following them to the
    // real resources.
    if (!levelsDir.empty()) std::filesystem::remove_all(std::filesystem::path(levelsDir).parent_path());
}

// A null object, a missing component and a missing caption all give an empty string, so a caller
// can compare texts without checking first.
std::string LevelScene::CaptionOf(GameObject* taskText) {
    auto* t = taskText ? taskText->GetComponent<TaskText>() : nullptr;
    return t && t->textTask ? t->textTask->text : std::string();
}

bool LevelScene::ResultsShown() const {
    GameObject* panel = ui()->PanelCompleteLevel.Get();
    return panel && panel->activeSelf();
}

namespace {
void Bind(BlockControl* c, TypeControl first, TypeControl second) {
    // Starts from the block's current settings so that only the two buttons change.
    NumParametersInput p = c->DescribeSettings();
    p.ButtonInput_1 = ToInt(first);
    p.ButtonInput_2 = ToInt(second);
    c->SetSettingBlock(p);
}
}  // namespace

// Builds four parallel arrays in which index i describes object i. For {"A", 2, 5} the name list
// gets "A" and the position list gets x 2.000000, y -0.5, z 5.000000; rotation is zero and scale
// one. Names go in unescaped, so they must not contain quotes or backslashes.
std::string LevelScene::LevelText(int target, const std::vector<std::tuple<std::string, float, float>>& objects,
                                  const std::string& lists) {
    std::string names, pos, rot, scale;
    for (const auto& [name, x, z] : objects) {
        // Taken before the name is appended, so only the first object goes without a comma, in all
        // four arrays.
        const std::string sep = names.empty() ? "" : ",";
        names += sep + "\"" + name + "\"";
        pos += sep + "{\"x\":" + std::to_string(x) + ",\"y\":-0.5,\"z\":" + std::to_string(z) + "}";
        rot += sep + "{\"x\":0,\"y\":0,\"z\":0}";
        scale += sep + "{\"x\":1,\"y\":1,\"z\":1}";
    }
    return "{\"totalBlock\":" + std::to_string(objects.size()) + ",\"targetMission\":" + std::to_string(target) +
           ",\"nameObj\":[" + names + "],\"pos\":[" + pos + "],\"rot\":[" + rot + "],\"scale\":[" + scale + "]" +
           lists + "}";
}

ConnectionPoints* LevelScene::Block(size_t i) const { return building()->listBlocks.at(i).Get(); }

Vec3 LevelScene::Centre(size_t i) const { return Block(i)->correctPos->position(); }

ConnectionPoints* LevelScene::On(const std::string& name, const Vec3& face, const Vec3& outward) {
    // An active orbit camera could move the view between LookFrom and the placement. It is
    // switched on again whether or not the block was placed.
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    LookFrom(face + outward * 6.0f + Vec3(0, 3, 0), face);
    ConnectionPoints* b = PlaceBlock(name, face);
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);
    return b;
}

// Needs `wheels` empty on entry, because the wheels are appended and the count must come to
// exactly four. A false return can leave the machine half built.
bool LevelScene::BuildCar(const std::string& wheel) {
    auto place = [&](const std::string& name, const Vec3& face, const Vec3& outward) -> ConnectionPoints* {
        LookFrom(face + outward * 6.0f + Vec3(0, 3, 0), face);
        ConnectionPoints* b = PlaceBlock(name, face);
        return b;
    };
    // Fixed views, one per face; the orbit camera follows the machine again in play.
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(false);
    // On the ground the wheels would stand in it: the machine is raised by one step first, as the player does with
    // the cabin's move arrows.
    LookFrom(CorePos() + Vec3(4, 6, -6), CorePos());
    // Taps just under the core's top face, half a unit up, to select it; without a selection there
    // is nothing for MoveBlock to raise.
    Tap(CorePos() + Vec3(0, 0.49f, 0));
    if (!building()->GetEditingBlock()) return false;
    building()->MoveBlock(2);
    Seconds(0.2f);
    building()->EditBlock(0);
    Frames(1);
    // Read again only now, since the raise has moved the core and every face below is measured
    // from it.
    const Vec3 c = CorePos();
    const Vec3 ahead(0, 0, 1), left(-1, 0, 0), right(1, 0, 0);
    ConnectionPoints* back = place("Small_wooden_block", c - ahead * 0.49f, -ahead);
    ConnectionPoints* h = place("Steering_hinge", c + ahead * 0.49f, ahead);
    if (!back || !h) return false;
    hinge = h->GetComponent<SteeringHinge>();
    ConnectionPoints* front = place("Small_wooden_block", c + ahead * 0.99f, ahead);
    if (!front || !hinge) return false;
    // Two blocks with two sides each give the four wheels, in the order back left, back right,
    // front left, front right.
    for (ConnectionPoints* b : {back, front})
        for (const Vec3& side : {left, right})
            if (ConnectionPoints* w = place(wheel, b->correctPos->position() + side * 0.49f, side))
                if (auto* wc = w->GetComponent<WheelControl>()) wheels.push_back(wc);
    if (wheels.size() != 4) return false;
    for (WheelControl* w : wheels) Bind(w, TypeControl::btnForward, TypeControl::btnBack);
    Bind(hinge, TypeControl::btnLeft, TypeControl::btnRight);
    hinge->autoLeveling = true;
    if (auto* orbit = building()->GetComponent<CameraOrbitApi>()) orbit->SetEnabled(true);
    return true;
}

void LevelScene::PressPlay() {
    PressSpace();
    Seconds(1.0f);  // assembled and landed
}

void LevelScene::ReleaseKeys() {
    // The down arrow is not among these, so code that holds it has to release it itself.
    for (KeyCode k : {KeyCode::UpArrow, KeyCode::LeftArrow, KeyCode::RightArrow}) Input::InjectKey(k, false);
    Frames(1);
}

// Returns true only if the results panel is up; stopping through `until` or the timeout gives
// false. The route needs at least one point, because the car's own position is put in front of it
// to form the first segment.
bool LevelScene::Drive(const std::vector<Vec2>& route, float timeout, float lookAhead,
                       const std::function<bool()>& until) {
    const double end = Time::time + timeout;
    std::vector<Vec2> path{Vec2(CorePos().x, CorePos().z)};
    path.insert(path.end(), route.begin(), route.end());
    size_t seg = 0;  // the segment the car is along; never goes back
    bool up = false, l = false, r = false;
    constexpr float kLead = 1.2f;  // seconds: the steering takes a while to swing back
    // Zero degrees along +z and 90 along +x, hence x as the first argument of atan2.
    auto headingOf = [this] {
        const Vec3 f = core()->transform()->forward();
        return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    };
    float lastHeading = headingOf();
    // Injects a key event only when the wanted state changes, so a held key is not pressed anew
    // each frame.
    auto hold = [](KeyCode k, bool& held, bool want) {
        if (held != want) Input::InjectKey(k, want);
        held = want;
    };
    auto closest = [&](size_t i, const Vec2& at, float& t) {
        const Vec2 a = path[i], d = path[i + 1] - path[i];
        // Projects the car onto the segment and clamps to its ends. The small floor avoids
        // dividing by zero when two waypoints coincide.
        t = std::clamp(glm::dot(at - a, d) / std::max(glm::dot(d, d), 1e-6f), 0.0f, 1.0f);
        return glm::length(a + d * t - at);
    };
    while (Time::time < end && !ResultsShown() && !(until && until())) {
        const Vec3 p = CorePos();
        const Vec2 at(p.x, p.z);
        // Pure pursuit: aim at the point `lookAhead` metres further along the path than the car.
        float t = 0;
        float here = closest(seg, at, t);
        // Looks only a little way ahead, so a route that passes close to itself does not make the
        // car skip a stretch. A nearer segment becomes the current one and moves the window on
        // with it.
        for (size_t k = seg + 1; k + 1 < path.size() && k <= seg + 2; ++k) {
            float tk = 0;
            const float dk = closest(k, at, tk);
            if (dk < here) {
                here = dk;
                seg = k;
                t = tk;
            }
        }
        Vec2 aim = path[seg] + (path[seg + 1] - path[seg]) * t;
        float left = lookAhead;
        // Spends the look-ahead distance along the path: with 7 m to go and 3 m to the next
        // waypoint, the aim lands 4 m into the following segment. If the path runs out first, the
        // aim stays on the last waypoint.
        for (size_t k = seg; k + 1 < path.size() && left > 0; ++k) {
            const Vec2 to = path[k + 1] - aim;
            const float len = glm::length(to);
            if (len >= left) {
                aim += to * (left / len);
                left = 0;
            } else {
                aim = path[k + 1];
                left -= len;
            }
        }
        const float heading = headingOf();
        const float rate = Time::deltaTime > 0 ? Mathf::DeltaAngle(lastHeading, heading) / Time::deltaTime : 0.0f;
        lastHeading = heading;
        const Vec2 to = aim - at;
        const float wanted = std::atan2(to.x, to.y) * Mathf::Rad2Deg;
        // Subtracts the turn expected over the lead time, so steering eases off before the heading
        // is reached: 20 degrees off while turning towards it at 10 degrees a second counts as 20
        // - 12 = 8.
        const float err = Mathf::DeltaAngle(heading, wanted) - rate * kLead;
        hold(KeyCode::UpArrow, up, true);
        // Taps as long as the error is large: short presses turn the hinge a little, a held key all the way.
        const float duty = std::clamp((std::fabs(err) - 3.0f) / 30.0f, 0.0f, 1.0f);
        const bool steer = static_cast<float>(Time::frameCount % 8) < duty * 8.0f;
        hold(KeyCode::LeftArrow, l, steer && err < 0);
        hold(KeyCode::RightArrow, r, steer && err > 0);
        app->Frame();
    }
    ReleaseKeys();
    return ResultsShown();
}
