#pragma once
// The "Map" scene in play with weapon blocks, projectiles and map objects spawned from their real templates.
#include <string>

#include "engine/math/Math.h"
#include "game/blocks/WeaponryControl.h"
#include "game/construction/Bomb.h"
#include "game/construction/Burning.h"
#include "game/foundations/Enums.h"
#include "tests/scenario/construction/MapFixture.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine

class WeaponsScene : public MapScene {
protected:
    void TearDown() override;

    // Turns the view to the face first, so the pointer ray meets that face.
    game::ConnectionPoints* Place(const std::string& name, const engine::Vec3& face, const engine::Vec3& outward);
    // Play, with the joints made and the bodies released.
    void StartPlay();
    void StopPlay();
    // Holds or lets go of the on-screen button bound to `t`, as a finger does.
    void Hold(game::TypeControl t, bool down);
    // A copy of a template of the resource folder.
    engine::GameObject* Spawn(const std::string& path, const engine::Vec3& pos,
                              const engine::Quat& rot = engine::QuatIdentity());
    // A crossbow bolt from `from` towards `to`, as an enemy's crossbow fires it.
    engine::GameObject* FireBolt(const engine::Vec3& from, const engine::Vec3& to, float speed);
    // Frames until `done` holds or `seconds` ran out; whether it held.
    template <class F>
    bool Until(F done, float seconds);

    int objectiveReports = 0;
};

#include "engine/core/Time.h"

template <class F>
bool WeaponsScene::Until(F done, float seconds) {
    const double end = engine::Time::time + seconds;
    while (engine::Time::time < end) {
        if (done()) return true;
        Frames(1);
    }
    return done();
}

