#pragma once
// Where a map object reports its objective event (a bomb blown up, a prop burnt away). The level's objective
// counter sets the sink; while none is set, nothing counts. Each reporter guards itself so it counts once per
// play.
#include <functional>

namespace engine {
class GameObject;
}

namespace game {

struct ObjectiveReport {
    static inline std::function<void(engine::GameObject*)> sink;
    static void Send(engine::GameObject* source) {
        if (sink) sink(source);
    }
};

}  // namespace game
