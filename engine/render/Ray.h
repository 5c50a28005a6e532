#pragma once
// Camera rays are the rays the physics queries take: one type, defined by the physics layer.
#include "engine/physics/PhysicsTypes.h"
