#pragma once
// A campaign level in the "Map" scene, headless: the car of the first level built on the cabin with the real
// templates, driven by held keys along a list of waypoints.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/Math.h"
#include "game/world/Mission.h"
#include "tests/scenario/construction/MapFixture.h"

namespace game {
class SaveLoadData;
class SteeringHinge;
class WheelControl;
}  // namespace game

class LevelScene : public MapScene {
public:
    // Blocks in the order they were placed (BuildCar: core, back block, hinge, front block, then the wheels).
    game::ConnectionPoints* Block(size_t i) const;
    engine::Vec3 Centre(size_t i) const;
    // A block placed on the face of a placed one that looks along `outward`, seen from that side with the orbit
    // camera held still.
    game::ConnectionPoints* On(const std::string& name, const engine::Vec3& face, const engine::Vec3& outward);

protected:
    // A level file of `objects`, each {template, x, z} standing on the ground, with the lists (`lists`, a JSON
    // fragment starting with a comma) their templates need.
    static std::string LevelText(int target, const std::vector<std::tuple<std::string, float, float>>& objects,
                                 const std::string& lists);
    // The next StartMap reads a resource folder that is the real one plus these level files (name -> text).
    void WithLevels(const std::vector<std::pair<std::string, std::string>>& files);
    std::string levelsDir;  // that folder's Levels/, where a designer's save goes
    void TearDown() override;

    game::Mission* mission() const;
    engine::Transform* levelParent() const { return mission()->parentObject.Get(); }
    engine::GameObject* LevelObject(const std::string& name, int nth = 0) const;
    bool ResultsShown() const;
    static std::string CaptionOf(engine::GameObject* taskText);  // the text its caption shows

    // Cabin, a block behind, a steering hinge and a block in front, a wheel on each side of both blocks; wheels
    // forward/back on the arrow keys, steering left/right, self-centring.
    bool BuildCar(const std::string& wheel);
    void PressPlay();

    // Holds forward and steers with the left and right keys along the path through `route` (xz plane), aiming
    // `lookAhead` metres ahead of the car. Stops at the results panel, once `until` holds, or after `timeout`
    // seconds of driving.
    bool Drive(const std::vector<engine::Vec2>& route, float timeout, float lookAhead = 7.0f,
               const std::function<bool()>& until = {});
    void ReleaseKeys();

    // The shop's machine `name` (M_1 ...), saved as the player's machine "Mine" and loaded through the save/load
    // panel's real buttons and name field, as the player does.
    void LoadShopMachine(const std::string& name);
    // The machine file at `path` (the proving machines of tests/scenario/world/machines), the same way.
    void LoadMachineFile(const std::string& path);
    // Presses the Button on `go`, which must be shown.
    void Press(engine::GameObject* go);

    game::SaveLoadData* data() const;  // the building's save/load component
    engine::Vec3 CorePos() const { return core()->transform()->position(); }
    // The machine document `text` (named `what` in failures), checked against the templates, saved and loaded
    // through the panel as above.
    void LoadMachineText(const std::string& text, const std::string& what);
    // Rewrites the machine file `file` from the editor: the first level started, `build` puts the machine
    // together on the cabin through the palette, and its record is taken and checked as the save button does.
    void WriteBuiltMachine(const std::string& file, const std::function<bool()>& build);
    std::vector<game::WheelControl*> wheels;
    game::SteeringHinge* hinge = nullptr;
};
