#pragma once
// What the editor asks of the orbit camera that shares the root object with it: the point it looks after and
// whether panning is allowed. CameraOrbit (game/input) implements it.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

class CameraOrbitApi : public engine::Component {
public:
    engine::Ref<engine::Transform> pointTarget;
    bool cameraMove = true;
};

}  // namespace game
