#pragma once
// How explosions, projectiles and fire reach the map objects that take their own damage (walls, soldiers,
// birds), which live above this layer. The world sets the sinks at start-up; while none is set, nothing happens.
#include <functional>

namespace engine {
class GameObject;
}

namespace game {

struct MapObjectHits {
    // An explosion reached `target`: walls break at once, soldiers die, birds fall. True when it took the hit.
    static inline std::function<bool(engine::GameObject*)> explosion;
    // `damage` points from a bolt, a blade or fire. True when `target` took them.
    static inline std::function<bool(engine::GameObject*, int)> damage;

    // A fire on `target` burnt out: soldiers take 2, birds fall, walls break. True when `target` is one of them.
    static inline std::function<bool(engine::GameObject*)> burnOut;

    static bool BurnOut(engine::GameObject* target) { return target && burnOut && burnOut(target); }
    static bool Explode(engine::GameObject* target) { return target && explosion && explosion(target); }
    static bool Damage(engine::GameObject* target, int points) { return target && damage && damage(target, points); }
};

}  // namespace game
